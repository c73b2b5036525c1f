// The Store of the real program against local HTTPS stand-ins of the web site, with a cacert.pem
// in the data folder: one that doesn't vouch for the site has the missing catalog's line say so
// (the site asked nothing), and a bundle as users keep one, which holds the site's certificate
// among many, brings the catalog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "tests/support/local_https.h"
#include "tests/support/screen_probes.h"
#include "tests/support/store_sources.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/software_screen.h"
#include "ui/media/theme.h"

namespace {

using qxtest::Rgb;
using qxtest::Screenshot;
using qxtest::UiDriver;

// Where the Store draws the line under "The Store catalog is missing": centred at x 640 from
// y 365 in the body font; the band holds it and no other text.
constexpr int kLineTop = 362;
constexpr int kLineBottom = 400;

int strongestChannelDifference(Rgb a, Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The Store with the site's stand-ins, the data folder's cacert.pem being the test's to write;
// the words the program should draw are drawn by the test too, with the same fonts.
class StoreTrustEndToEnd : public qxtest::DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        ASSERT_TRUE(app_.applyTheme(ui::builtInTheme()));
        certificate_ = webtest::makeCertificate(certificates_.path(), "site");
        sources_ = std::make_unique<storetest::StoreSources>(certificate_);
        sources_->onSite("/store-pc.ini",
                         {200, "[qxmgba]\nname=mGBA\nkind=libretro\nsystems=Game Boy Advance\n"});
        driver_.writeSettings();
    }
    std::map<std::string, std::string> environment() const {
        return {{"QUORVEX_SITE", sources_->site()},
                {"XDG_DATA_HOME", certificates_.path() + "/xdg"},
                // A sanitized program reports what libraries unloaded at exit leave as leaks.
                {"ASAN_OPTIONS", "detect_leaks=0"}};
    }
    void trustOnly(const std::string& bundle) {
        driver_.writeAppFile("config/quorvex/cacert.pem", bundle);
    }
    // Whether the screenshot's line band shows exactly the words: the pixels that stand out
    // from the band's background (each row's colour at its left end) are those that the words
    // light when the test draws them over black, but for a few along the glyphs' soft edges.
    bool showsLine(const Screenshot& shot, const std::string& words) {
        screen_.clear();
        app_.drawText(0, words, 640, 365, app_.theme.textDim, 1);
        int ink = 0;
        int mismatched = 0;
        for (int y = kLineTop; y < kLineBottom; ++y) {
            const Rgb background = shot.at(2, y);
            for (int x = 0; x < 1280; ++x) {
                const uint32_t drawn = screen_.at(x, y);
                const Rgb expected{static_cast<uint8_t>(drawn & 0xFF),
                                   static_cast<uint8_t>((drawn >> 8) & 0xFF),
                                   static_cast<uint8_t>((drawn >> 16) & 0xFF)};
                const bool lit = strongestChannelDifference(expected, Rgb{}) > 40;
                const bool shown = strongestChannelDifference(shot.at(x, y), background) > 35;
                ink += lit;
                mismatched += lit != shown;
            }
        }
        return ink > 200 && mismatched * 10 < ink;
    }
    // The first row of the list: its name in the row's box, where the missing catalog's view
    // draws nothing.
    static bool showsFirstRow(const Screenshot& shot) {
        return qxtest::showsColourIn(shot, 52, 110, 300, 28, Rgb{244, 238, 255}, 40);
    }

    qxtest::TempFolder certificates_;
    webtest::Certificate certificate_;
    std::unique_ptr<storetest::StoreSources> sources_;
    UiDriver driver_;
};

TEST_F(StoreTrustEndToEnd, TheMissingCatalogSaysTheSiteIsntTrustedAndAUsersBundleBringsIt) {
    const webtest::Certificate stranger = webtest::makeCertificate(certificates_.path(), "other");
    trustOnly(qxtest::readFile(stranger.cert));
    ASSERT_TRUE(driver_.start(environment()));
    ASSERT_TRUE(driver_.waitForLog("main loop starting")) << driver_.log();
    driver_.pressKey("x");
    const std::string told =
        "Couldn't get the list of emulators: the server's certificate isn't trusted by "
        "cacert.pem.";
    const Screenshot refused = qxtest::screenShowing(
        driver_, "1-untrusted", [&](const Screenshot& shot) { return showsLine(shot, told); }, 120);
    EXPECT_TRUE(showsLine(refused, told)) << refused.path;
    // The comparison tells the words apart from the line shown while offline.
    EXPECT_FALSE(showsLine(
        refused, "Connect to the internet and open the Store again to get the list of emulators."));
    EXPECT_EQ(sources_->siteHits("/store-pc.ini"), 0);

    // Titles, comments, CRLF line ends, a byte-order mark and a blank after a BEGIN line, the
    // site's certificate after those of others.
    std::string bundle = "\xEF\xBB\xBF##\n## Bundle of CA Root Certificates\n##\n";
    for (int i = 0; i < 8; ++i) {
        const webtest::Certificate other =
            webtest::makeCertificate(certificates_.path(), "ca" + std::to_string(i));
        bundle += "\nCertificate authority " + std::to_string(i) + "\n=====\n" +
                  qxtest::readFile(other.cert);
    }
    bundle += "\nThe site\n========\n" + qxtest::readFile(certificate_.cert);
    bundle.replace(bundle.find("-----BEGIN CERTIFICATE-----") + 27, 0, " ");
    std::string kept;
    for (char c : bundle) kept += c == '\n' ? std::string("\r\n") : std::string(1, c);
    trustOnly(kept);
    driver_.pressKey("Escape");
    driver_.pressKey("x");
    const Screenshot listed = qxtest::screenShowing(driver_, "2-listed", showsFirstRow, 120);
    EXPECT_TRUE(showsFirstRow(listed)) << listed.path;
    EXPECT_EQ(sources_->siteHits("/store-pc.ini"), 1);
    EXPECT_EQ(driver_.stop(), 0);
}

}  // namespace
