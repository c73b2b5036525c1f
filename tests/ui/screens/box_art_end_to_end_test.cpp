// Box art in the running launcher on a private X display: X on a system's games fetches the
// covers from a local HTTPS server playing the thumbnail proxy, the GitHub API and the raw file
// host, the progress line counts, the covers appear on the cards, X again stops; the next
// start fetches only the new games' covers; a failing server leaves the caches as they must be;
// sources that refuse every connection end the run at once, and the sessions after a game leave
// it be.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/declared_pictures.h"
#include "tests/support/local_https.h"
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/thumb_server.h"
#include "tests/support/ui_driver.h"
#include "tests/support/waits.h"
#include "tests/ui/game_launch_steps.h"

namespace {

namespace fs = std::filesystem;
using qxtest::Rgb;
using qxtest::Screenshot;
using qxtest::UiDriver;

const Rgb kCoverColour{20, 230, 60};
const Rgb kAccent{204, 119, 255};
// The middle of the selected card in the Vexa view.
constexpr int kCardX = 640, kCardY = 340;
// The progress line's bar in the Vexa view, along the bottom of its panel in the header,
// which ends at x 980: somewhere from x 380 on this row.
constexpr int kBarLeft = 380, kBarRight = 980, kBarY = 61;
// What the waits ask for, a screenshot or a file, is asked for five times a second.
constexpr std::chrono::milliseconds kAskPause{200};

// Sanitized builds report blocks of a library unloaded before exit as leaks; see the other
// end-to-end tests.
const std::map<std::string, std::string> kChildEnvironment = {{"ASAN_OPTIONS", "detect_leaks=0"}};

using thumbtest::Reply;

std::string rawPath(const std::string& repo, const std::string& name) {
    return "/libretro-thumbnails/" + repo + "/master/Named_Boxarts/" + name + ".png";
}
std::string proxyPicturePath(const std::string& repo, const std::string& name) {
    return "/api/thumbs/img/" + repo + "/Named_Boxarts/" + name + ".png";
}
std::string proxyListPath(const std::string& repo) {
    return "/api/thumbs/list/" + repo;
}
std::string treePath(const std::string& repo) {
    return "/repos/libretro-thumbnails/" + repo + "/git/trees/master";
}

// GitHub's recursive tree listing, compact as GitHub sends it.
std::string treeListing(const std::vector<std::string>& files) {
    std::string body = R"({"sha":"0123","tree":[)";
    for (const char* folder : {"Named_Boxarts", "Named_Snaps", "Named_Titles"}) {
        body += std::string(R"({"path":")") + folder + R"(","type":"tree","sha":")" +
                std::string(40, 'a') + R"("},)";
    }
    for (size_t i = 0; i < files.size(); ++i) {
        body += (i ? "," : "") + std::string(R"({"path":")") + files[i] + R"(","type":"blob"})";
    }
    return body + R"(],"truncated":false})";
}

std::string settingsWith(bool autoBoxArt) {
    std::string settings = qxtest::kQuietSettings;
    const std::string off = "auto_boxart=false";
    if (autoBoxArt) settings.replace(settings.find(off), off.size(), "auto_boxart=true");
    return settings + "media=false\n";  // covers only
}

class BoxArtEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        certificate_ = webtest::makeCertificate(folder_.path(), "host");
        host_ =
            std::make_unique<thumbtest::ThumbServer>(certificate_, std::map<std::string, Reply>{});
        const std::string png = folder_.path() + "/cover.png";
        const qxtest::ChildResult made =
            qxtest::runChild({"/usr/bin/convert", "-size", "60x80", "xc:#14E63C", png});
        ASSERT_TRUE(made.exited && made.exitCode == 0) << made.output;
        cover_ = qxtest::readFile(png);
        driver_.writeAppFile("config/quorvex/cacert.pem", qxtest::readFile(certificate_.cert));
    }

    void addGames(const std::string& folder, const std::vector<std::string>& titles,
                  const std::string& extension) {
        for (const std::string& title : titles) {
            driver_.writeAppFile("roms/" + folder + "/" + title + "." + extension, "rom");
        }
    }
    // The three sources on `base`: the host's unless given.
    bool start(bool autoBoxArt, const std::string& base = "") {
        driver_.writeSettings(settingsWith(autoBoxArt));
        std::map<std::string, std::string> environment = kChildEnvironment;
        for (const char* service : {"QUORVEX_SITE", "QUORVEX_GITHUB_API", "QUORVEX_GITHUB_RAW"}) {
            environment[service] = base.empty() ? host_->base() : base;
        }
        return driver_.start(environment) && driver_.waitForLog("first frame shown");
    }
    // From the home screen's only system into its games.
    Screenshot openGames() {
        const Screenshot home = driver_.screenshot("home");
        driver_.pressKey("Return");
        return driver_.screenshotChangedIn("games", home, 300, 150, 680, 400);
    }
    std::string cover(const std::string& folder, const std::string& title) const {
        return driver_.app() + "/roms/" + folder + "/covers/" + title + ".png";
    }
    // Files in a system's covers folder that are not whole pictures of the host's.
    std::vector<std::string> strayFiles(const std::string& folder) const {
        std::vector<std::string> stray;
        std::error_code ignored;
        for (const auto& file :
             fs::directory_iterator(driver_.app() + "/roms/" + folder + "/covers", ignored)) {
            if (qxtest::readFile(file.path().string()) != cover_) {
                stray.push_back(file.path().filename().string());
            }
        }
        return stray;
    }
    // Every file in a system's covers folder, by name.
    std::vector<std::string> coverFiles(const std::string& folder) const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& file :
             fs::directory_iterator(driver_.app() + "/roms/" + folder + "/covers", ignored)) {
            names.push_back(file.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // One system whose proxy list names every title, each title's pictures the reply given for
    // it on both the raw host and the proxy; X on its games, then the words of the run's end.
    bool runOverReplies(const std::map<std::string, Reply>& replies, const std::string& told) {
        const std::string repo = "Nintendo_-_Game_Boy";
        driver_.writeSystems("Game Boy | sdmc:/roms/gb | /bin/true | gb | rom | #3050A0\n");
        std::string list;
        for (const auto& [title, reply] : replies) {
            addGames("gb", {title}, "gb");
            list += "Named_Boxarts/" + title + "\n";
            host_->script(rawPath(repo, title), reply);
            host_->script(proxyPicturePath(repo, title), reply);
        }
        host_->script(proxyListPath(repo), {200, "text/plain", list});
        if (!start(false) || !openGames().ok()) return false;
        driver_.pressKey("x");
        return driver_.waitForLog("on screen: " + told);
    }
    std::string cacheFile(const std::string& name) const {
        const std::string path = driver_.configFolder() + "/cache/" + name;
        return qxtest::pathExists(path) ? qxtest::readFile(path) : std::string();
    }
    // Waits for the box-art run to end: the progress bar's row is free of the bar.
    bool waitForRunEnd() {
        return qxtest::waitUntil(
            [&] {
                const Screenshot shot = driver_.screenshot("waiting");
                return shot.ok() && barWidth(shot) == 0;
            },
            qxtest::kWaitLimit, kAskPause);
    }
    // Waits for the selected card to show the host's cover.
    bool waitForCoverOnCard() {
        return qxtest::waitUntil(
            [&] {
                const Screenshot shot = driver_.screenshot("cover");
                return shot.ok() && qxtest::near(shot.at(kCardX, kCardY), kCoverColour);
            },
            qxtest::kWaitLimit, kAskPause);
    }
    static int barWidth(const Screenshot& shot) {
        int width = 0;
        for (int x = kBarLeft; x < kBarRight; ++x) {
            width += qxtest::near(shot.at(x, kBarY), kAccent, 30);
        }
        return width;
    }
    qxtest::TempFolder folder_;
    webtest::Certificate certificate_;
    std::unique_ptr<thumbtest::ThumbServer> host_;
    std::string cover_;
    UiDriver driver_;
};

// The tree listing with raw files; the server holds each picture until the test lets it
// through, so the run can be watched one cover at a time and X lands while the third is asked.
TEST_F(BoxArtEndToEnd, XFetchesCoversThatShowAsTheyArriveWhileTheLineCountsAndXStops) {
    const std::string repo = "Nintendo_-_Game_Boy_Advance";
    const std::vector<std::string> titles = {"Alpha Quest (USA)",   "Beta Racer (Europe)",
                                             "Gamma Force (Japan)", "Delta Zone (USA)",
                                             "Epsilon (World)",     "Zeta Park (USA)"};
    driver_.writeSystems("Game Boy Advance | sdmc:/roms/gba | /bin/true | gba | rom | #3050A0\n");
    addGames("gba", titles, "gba");
    std::vector<std::string> listed;
    for (const std::string& title : titles) {
        listed.push_back("Named_Boxarts/" + title + ".png");
        Reply held = thumbtest::picture(cover_);
        held.held = true;
        host_->script(rawPath(repo, title), held);
    }
    host_->script(treePath(repo), {200, "application/json", treeListing(listed)});
    ASSERT_TRUE(start(false));
    const Screenshot games = openGames();
    ASSERT_TRUE(games.ok());
    EXPECT_FALSE(qxtest::near(games.at(kCardX, kCardY), kCoverColour));

    driver_.pressKey("x");
    // The first cover: the line counts one and the selected card shows it while the run goes on.
    ASSERT_TRUE(host_->waitForHeld(1));
    host_->letThrough();
    const Screenshot first = qxtest::screenShowing(
        driver_, "first",
        [](const Screenshot& shot) {
            return barWidth(shot) > 0 && qxtest::near(shot.at(kCardX, kCardY), kCoverColour);
        },
        300);
    ASSERT_GT(barWidth(first), 0) << "the line counts the first picture";
    EXPECT_TRUE(qxtest::near(first.at(kCardX, kCardY), kCoverColour))
        << "the first cover shows on its card during the run";
    // The second: the line grows.
    ASSERT_TRUE(host_->waitForHeld(1));
    host_->letThrough();
    const Screenshot second = qxtest::screenShowing(
        driver_, "second", [&](const Screenshot& shot) { return barWidth(shot) > barWidth(first); },
        300);
    EXPECT_GT(barWidth(second), barWidth(first)) << "the line counts on";
    // Two of six, about twice the one of six.
    EXPECT_LT(barWidth(second), 3 * barWidth(first));
    EXPECT_FALSE(qxtest::toastShown(second));

    // X while the third picture waits at the server; the toast says it landed, and only then
    // does the picture come.
    ASSERT_TRUE(host_->waitForHeld(1));
    driver_.pressKey("x");
    EXPECT_TRUE(
        qxtest::toastShown(qxtest::screenShowing(driver_, "stopping", qxtest::toastShown, 300)));
    host_->letThrough();
    ASSERT_TRUE(waitForRunEnd());
    const Screenshot stopped = driver_.screenshot("stopped");
    EXPECT_TRUE(qxtest::toastShown(stopped));
    EXPECT_TRUE(qxtest::near(stopped.at(kCardX, kCardY), kCoverColour));

    // The stop reaches the transfer under way, so the picture that waited at the server when X
    // landed is cut short and leaves nothing behind; no other was asked for.
    int saved = 0;
    for (const std::string& title : titles) saved += qxtest::pathExists(cover("gba", title));
    EXPECT_EQ(saved, 2) << "X stopped the run";
    EXPECT_EQ(host_->passed(), 3u);
    EXPECT_TRUE(strayFiles("gba").empty());
    EXPECT_EQ(host_->pathHits(proxyListPath(repo)), 1u);
    EXPECT_EQ(host_->pathHits(treePath(repo)), 1u);
    EXPECT_EQ(driver_.stop(), 0);
}

// The proxy for the list and, when the raw host fails, for the pictures; then the next starts.
TEST_F(BoxArtEndToEnd, ProxyServesTheRunAndTheNextStartFetchesOnlyNewGamesWhenAutomatic) {
    const std::string repo = "Nintendo_-_Game_Boy";
    const std::string art = "Nintendo - Game Boy";
    driver_.writeSystems("Game Boy | sdmc:/roms/gb | /bin/true | gb | rom | #3050A0\n");
    addGames("gb", {"Pocket Hero (USA)", "River Town (Japan)", "Unlisted Game (USA)"}, "gb");
    std::string list;
    for (const char* kind : {"Named_Boxarts", "Named_Snaps", "Named_Titles"}) {
        for (const char* title : {"Pocket Hero (USA)", "River Town (Japan)", "Later Game (USA)"}) {
            list += std::string(kind) + "/" + title + "\n";
        }
    }
    host_->script(proxyListPath(repo), {200, "text/plain", list});
    for (const char* title :
         {"Pocket Hero (USA)", "River Town (Japan)", "Later Game (USA)", "Last One (USA)"}) {
        host_->script(rawPath(repo, title), {500, "text/plain", "busy"});
        host_->script(proxyPicturePath(repo, title), {200, "image/png", cover_});
    }

    ASSERT_TRUE(start(false));
    ASSERT_TRUE(openGames().ok());
    driver_.pressKey("x");
    qxtest::waitUntil([&] { return qxtest::pathExists(cover("gb", "River Town (Japan)")); },
                      qxtest::kWaitLimit, kAskPause);
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_TRUE(qxtest::toastShown(driver_.screenshot("done")));
    EXPECT_TRUE(waitForCoverOnCard());
    EXPECT_EQ(driver_.stop(), 0);

    EXPECT_TRUE(qxtest::pathExists(cover("gb", "Pocket Hero (USA)")));
    EXPECT_TRUE(qxtest::pathExists(cover("gb", "River Town (Japan)")));
    EXPECT_FALSE(qxtest::pathExists(cover("gb", "Unlisted Game (USA)")));
    EXPECT_TRUE(strayFiles("gb").empty());
    EXPECT_EQ(host_->pathHits(proxyListPath(repo)), 1u);
    EXPECT_EQ(host_->pathHits(treePath(repo)), 0u);
    for (const char* title : {"Pocket Hero (USA)", "River Town (Japan)"}) {
        EXPECT_EQ(host_->pathHits(rawPath(repo, title)), 2u) << title;
        EXPECT_EQ(host_->pathHits(proxyPicturePath(repo, title)), 1u) << title;
    }
    // The list knows no such game: it waits in the missing cache and was never asked for.
    EXPECT_NE(
        cacheFile("boxart-missing-v4.tsv").find(art + "\tNamed_Boxarts\tUnlisted Game (USA)\t"),
        std::string::npos);
    EXPECT_EQ(cacheFile("boxart-retry.tsv"), "");

    // A new game, and box art for new games on: only its cover is fetched, the list comes from
    // its cache and the unlisted game is left out for now.
    addGames("gb", {"Later Game (USA)"}, "gb");
    size_t before = host_->paths().size();
    ASSERT_TRUE(start(true));
    qxtest::waitUntil([&] { return qxtest::pathExists(cover("gb", "Later Game (USA)")); },
                      qxtest::kWaitLimit, kAskPause);
    EXPECT_TRUE(qxtest::pathExists(cover("gb", "Later Game (USA)")));
    EXPECT_EQ(driver_.stop(), 0);
    std::vector<std::string> asked = host_->paths();
    asked.erase(asked.begin(), asked.begin() + static_cast<long>(before));
    EXPECT_EQ(asked, (std::vector<std::string>{rawPath(repo, "Later Game (USA)"),
                                               rawPath(repo, "Later Game (USA)"),
                                               proxyPicturePath(repo, "Later Game (USA)")}));

    // Off: another new game gets nothing.
    addGames("gb", {"Last One (USA)"}, "gb");
    before = host_->paths().size();
    ASSERT_TRUE(start(false));
    ASSERT_TRUE(openGames().ok());
    EXPECT_EQ(driver_.stop(), 0);
    EXPECT_EQ(host_->paths().size(), before);
    EXPECT_FALSE(qxtest::pathExists(cover("gb", "Last One (USA)")));
}

// Lists that fail or make no sense, pictures that are not pictures or end half-way.
TEST_F(BoxArtEndToEnd, AFailingOrGarbledServerLeavesTheRetryCacheOneToastAndNoPicture) {
    const std::string repo = "Nintendo_-_Game_Boy_Advance";
    const std::string art = "Nintendo - Game Boy Advance";
    driver_.writeSystems("Game Boy Advance | sdmc:/roms/gba | /bin/true | gba | rom | #3050A0\n");
    addGames("gba", {"Broken Picture (USA)", "Cut Short (USA)"}, "gba");
    host_->script(proxyListPath(repo), {500, "text/plain", "down"});
    host_->script(treePath(repo), {200, "text/html", "<html>Service unavailable</html>"});
    for (const std::string& path :
         {rawPath(repo, "Broken Picture (USA)"), proxyPicturePath(repo, "Broken Picture (USA)")}) {
        host_->script(path, {200, "image/png", "<html>not a picture</html>"});
    }
    for (const std::string& path :
         {rawPath(repo, "Cut Short (USA)"), proxyPicturePath(repo, "Cut Short (USA)")}) {
        host_->script(path, {200, "image/png", cover_, 0, true});
    }

    ASSERT_TRUE(start(false));
    ASSERT_TRUE(openGames().ok());
    driver_.pressKey("x");
    qxtest::waitUntil(
        [&] { return host_->pathHits(proxyPicturePath(repo, "Cut Short (USA)")) > 0; },
        qxtest::kWaitLimit, kAskPause);
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_TRUE(qxtest::toastShown(driver_.screenshot("done")));
    EXPECT_EQ(driver_.stop(), 0);

    EXPECT_FALSE(qxtest::pathExists(cover("gba", "Broken Picture (USA)")));
    EXPECT_FALSE(qxtest::pathExists(cover("gba", "Cut Short (USA)")));
    EXPECT_TRUE(strayFiles("gba").empty()) << "no half-written picture, no .part file";
    const std::string retry = cacheFile("boxart-retry.tsv");
    for (const char* title : {"Broken Picture (USA)", "Cut Short (USA)"}) {
        EXPECT_NE(retry.find(art + "\tNamed_Boxarts\t" + title + "\t"), std::string::npos) << title;
        EXPECT_EQ(host_->pathHits(rawPath(repo, title)), 2u) << title;
        EXPECT_EQ(host_->pathHits(proxyPicturePath(repo, title)), 1u) << title;
    }
    EXPECT_EQ(cacheFile("boxart-missing-v4.tsv"), "");

    // Box art for new games leaves recent failures out: the next start asks for nothing.
    const size_t before = host_->paths().size();
    ASSERT_TRUE(start(true));
    ASSERT_TRUE(openGames().ok());
    EXPECT_EQ(driver_.stop(), 0);
    EXPECT_EQ(host_->paths().size(), before);
}

// Box art for new games with every source on a port that refuses: the run ends on its first
// requests with its own summary, and the session after a game doesn't start it again.
TEST_F(BoxArtEndToEnd, UnreachableSourcesEndTheAutomaticRunAtOnceAndAGameDoesNotStartItAgain) {
    driver_.writeSystems("Game Boy | sdmc:/roms/gb | " + qxtest::testProgram("quick_emulator") +
                         " | gb | rom | #3050A0\n");
    addGames("gb", {"Alpha (USA)", "Beta (USA)", "Gamma (USA)"}, "gb");
    ASSERT_TRUE(start(true, "https://127.0.0.1:" + std::to_string(webtest::deadPort())));
    ASSERT_TRUE(driver_.waitForLog("box art: New games, 3 pictures to fetch")) << driver_.log();
    ASSERT_TRUE(driver_.waitForLog(
        "box art: no picture server could be reached; the run ends after 0 of 3"))
        << driver_.log();
    // The summary shows and the progress line is gone, so X reads "Box art" again.
    const Screenshot ended = qxtest::screenShowing(
        driver_, "ended",
        [](const Screenshot& shot) { return qxtest::toastShown(shot) && barWidth(shot) == 0; },
        300);
    EXPECT_TRUE(qxtest::toastShown(ended));
    EXPECT_EQ(barWidth(ended), 0);

    // The session after the game has started its background jobs before its frame loop.
    qxtest::launchFirstSystemsGame(driver_, 1, "game");
    const std::string log = driver_.log();
    EXPECT_EQ(qxtest::occurrences(log, "box art: New games, "), 1) << log;
    EXPECT_NE(log.find("box art for new games waits "), std::string::npos) << log;
    EXPECT_EQ(driver_.stop(), 0);
}

// Answers that hold no picture: a redirect that goes round, one to plain HTTP or to a file, a
// body past what a picture can be and a gzip bomb. The server answered each: the words say so,
// not that it couldn't be reached.
TEST_F(BoxArtEndToEnd, AnswersWithoutAPictureAreToldAsSuchNotAsAServerOutOfReach) {
    using thumbtest::redirectTo;
    const std::map<std::string, Reply> replies = {
        {"Bomb (USA)", thumbtest::gzipBomb()},
        {"File (USA)", redirectTo("file:///etc/passwd")},
        {"Huge (USA)", thumbtest::picture(cover_ + std::string(size_t{21} << 20, '\0'))},
        // Back to itself, as the program asks for it.
        {"Loop (USA)", redirectTo(rawPath("Nintendo_-_Game_Boy", "Loop%20%28USA%29"))},
        {"Plain (USA)", redirectTo("http://127.0.0.1:1/Plain.png")},
    };
    ASSERT_TRUE(runOverReplies(replies,
                               "Box art done: found 0 of 5. The picture server sent no usable "
                               "picture for 5; Quorvex tries again later"))
        << driver_.log();
    EXPECT_EQ(driver_.log().find("check Wi-Fi"), std::string::npos);
    EXPECT_EQ(driver_.stop(), 0);
    EXPECT_TRUE(coverFiles("gb").empty());
    const std::string retry = cacheFile("boxart-retry.tsv");
    for (const auto& [title, reply] : replies) {
        EXPECT_NE(retry.find("Nintendo - Game Boy\tNamed_Boxarts\t" + title + "\t"),
                  std::string::npos)
            << title;
    }
}

// Replies that pass for pictures but that the picture loader won't show: one cut at a lying
// length, and headers declaring 50000 x 50000 (PNG) and 65500 x 65500 (JPEG). None is kept or
// counted as found; the good one beside them is.
TEST_F(BoxArtEndToEnd, PicturesThatCantBeShownAreNeitherKeptNorCountedAsFound) {
    const std::map<std::string, Reply> replies = {
        {"Cut (USA)", thumbtest::picture(cover_.substr(0, 10))},
        {"Good (USA)", thumbtest::picture(cover_)},
        {"Tall (USA)", {200, "image/jpeg", qxtest::jpegDeclaring(65500, 65500)}},
        {"Wide (USA)", thumbtest::picture(qxtest::pngDeclaring(50000, 50000))},
    };
    ASSERT_TRUE(runOverReplies(replies,
                               "Box art done: found 1 of 4. The picture server sent no usable "
                               "picture for 3; Quorvex tries again later"))
        << driver_.log();
    EXPECT_EQ(driver_.stop(), 0);
    EXPECT_EQ(coverFiles("gb"), std::vector<std::string>{"Good (USA).png"});
    EXPECT_EQ(qxtest::readFile(cover("gb", "Good (USA)")), cover_);
    // Left for a later run, not kept as the games' art.
    const std::string retry = cacheFile("boxart-retry.tsv");
    for (const char* title : {"Cut (USA)", "Tall (USA)", "Wide (USA)"}) {
        EXPECT_NE(retry.find(std::string("Nintendo - Game Boy\tNamed_Boxarts\t") + title + "\t"),
                  std::string::npos)
            << title;
    }
}

}  // namespace
