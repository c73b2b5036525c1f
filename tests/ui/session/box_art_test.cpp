// The box-art download in the frame loop: the result of an ended run, the pictures asked for
// anew while it goes on, and its progress line.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/software_screen.h"
#include "ui/session/box_art.h"

namespace {

using namespace ui;

// No download runs in these tests: they set the scraper's counters and flags by hand, then call
// the frame loop's functions on them.
class BoxArtInTheLoop : public qxtest::DrawTest {
protected:
    // A test may have set running with no run behind it, so the flag is taken back. The cached
    // textures are released before the base class takes down the drawing setup.
    void TearDown() override {
        app_.scraper.running = false;
        app_.clearPictureCache();
        qxtest::DrawTest::TearDown();
    }
    SDL_Texture* texture() {
        return SDL_CreateTexture(app_.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 2,
                                 2);
    }
};

TEST_F(BoxArtInTheLoop, AnEndedRunReadsThePicturesAnewAndSaysWhatItFoundOnce) {
    // A run the user started reports even 0 of 0 and its failures. An automatic one mentions only
    // what it found, so with 0 found and 4 failed it stays silent.
    const struct {
        bool automatic;
        int32_t found, total, failed;
        const char* toast;
    } cases[] = {
        {false, 3, 5, 2,
         "Box art done: found 3 of 5. 2 couldn't be reached (check Wi-Fi); Quorvex tries again "
         "later"},
        {false, 0, 0, 0, "Box art done: found 0 of 0"},
        {true, 1, 4, 3, "Downloaded box art for 1 game"},
        {true, 0, 4, 4, ""},
    };
    for (const auto& c : cases) {
        app_.toastText = "";
        // One entry holds a texture and one a null, which stands for a picture looked for and not
        // found. The end of a run drops both kinds.
        app_.pictureCache["sdmc:/roms/gba/covers/Old"] = {texture(), 0};
        app_.pictureCache["sdmc:/roms/gba/covers/Missing"] = {nullptr, 0};
        tools::Scraper& scraper = app_.scraper;
        scraper.automatic = c.automatic;
        scraper.found = c.found;
        scraper.total = c.total;
        scraper.failed = c.failed;
        // Each of them out of reach.
        for (std::atomic<int32_t>& count : scraper.misses) count = 0;
        scraper.misses[static_cast<size_t>(tools::PictureMiss::unreachable)] = c.failed;
        scraper.finished = true;
        collectBoxArtResult(app_);
        EXPECT_FALSE(scraper.finished);
        EXPECT_TRUE(app_.pictureCache.empty()) << c.toast;
        EXPECT_EQ(app_.toastText, c.toast);

        // With finished now false, a second call must leave the emptied toast alone.
        app_.toastText = "";
        collectBoxArtResult(app_);
        EXPECT_EQ(app_.toastText, "") << "taken once";
    }
}

TEST_F(BoxArtInTheLoop, EachSavedPictureHasTheMissingOnesAskedForAgain) {
    tools::Scraper& scraper = app_.scraper;
    scraper.running = true;
    scraper.found = 0;
    app_.pictureCache["shown"] = {texture(), 0};
    app_.pictureCache["missing"] = {nullptr, 0};
    collectBoxArtResult(app_);
    EXPECT_EQ(app_.pictureCache.size(), 2u);

    // The count going from 0 to 1 means a new file was saved, which may be the one a null entry
    // stands for. Only null entries go; loaded textures stay.
    scraper.found = 1;
    collectBoxArtResult(app_);
    EXPECT_EQ(app_.pictureCache.count("shown"), 1u);
    EXPECT_EQ(app_.pictureCache.count("missing"), 0u);

    // Nothing more saved: a picture found missing again stays remembered.
    app_.pictureCache["missing"] = {nullptr, 0};
    // The count is still 1, as at the last call, so the null entry is kept and the picture isn't
    // looked for again in each frame.
    collectBoxArtResult(app_);
    EXPECT_EQ(app_.pictureCache.count("missing"), 1u);
}

TEST_F(BoxArtInTheLoop, ProgressLineCountsAndStaysWithin127Bytes) {
    tools::Scraper& scraper = app_.scraper;
    scraper.label = "Game Boy Advance";
    scraper.processed = 2;
    scraper.total = 6;
    scraper.found = 1;
    EXPECT_EQ(boxArtProgressLine(app_), "Box art \xC2\xB7 Game Boy Advance  2/6  (1 found)");
    // The bar follows the games processed, 2 of 6, not the 1 found.
    EXPECT_FLOAT_EQ(boxArtProgressFill(app_), 2.0f / 6.0f);

    scraper.label.clear();
    // 100 letters of two bytes make 200 bytes, so the label alone overruns the line and the counts
    // after it are cut off.
    for (int i = 0; i < 100; ++i) scraper.label += "\xC3\xA9";
    const std::string line = boxArtProgressLine(app_);
    EXPECT_EQ(line.size(), 127u);  // "Box art · " is 11 bytes, then 58 whole two-byte letters
    EXPECT_EQ(line.substr(line.size() - 2), "\xC3\xA9");
}

}  // namespace
