/*
 * Tests which pictures a box art run asks for, how a run starts and stops, and the texts shown for
 * it. The fixture builds three systems and a collection whose games point back at them by index;
 * place puts picture files where the planner looks, so a test chooses what is missing and then
 * compares the planned jobs, label and toast. Site addresses and scrape caches are shared by the
 * whole process, so the fixture sets them up before each of its tests and clears them after. One
 * test runs a real Scraper on its own thread.
 */
#include "tools/box_art_requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "online/github_bases.h"
#include "online/net_session.h"
#include "online/web_service.h"
#include "platform/platform_names.h"
#include "tests/support/local_https.h"
#include "tests/support/test_folders.h"
#include "tools/scrape_caches.h"
#include "tools/scraper.h"

using namespace tools;

namespace {

// system is an index into systems(): 0 is gb_, 1 is md_ and 2 is homebrew_. Games in a collection
// carry it too, which is how they find their own system.
library::Game game(const std::string& title, int32_t system) {
    return {title + ".gb", title, system};
}

class BoxArtRequestsTest : public qxtest::FoldersTest {
protected:
    static void SetUpTestSuite() { online::netInit(); }
    static void TearDownTestSuite() { online::netShutdown(); }
    void SetUp() override {
        qxtest::FoldersTest::SetUp();
        // A miss remembered from an earlier test would make an automatic run leave out its
        // picture.
        tools::forgetScrapeCaches();
        // A run started here must reach nothing beyond this machine.
        const std::string dead = "https://127.0.0.1:" + std::to_string(webtest::deadPort());
        online::setSiteBase(dead);
        online::setGithubApiBase(dead);
        online::setGithubRawBase(dead);
        gb_.name = "Game Boy";
        gb_.romFolder = "sdmc:/roms/gb";
        gb_.artName = "Nintendo - Game Boy";
        gb_.games = {game("Alpha", 0), game("Beta", 0)};
        md_.name = "Mega Drive";
        md_.romFolder = "sdmc:/roms/md";
        md_.artName = "Sega - Mega Drive - Genesis";
        md_.games = {game("Sonic", 1)};
        homebrew_.name = "Homebrew";
        homebrew_.romFolder = "sdmc:/roms/homebrew";
        homebrew_.games = {game("Demo", 2)};
        // Not part of systems(). Its order, Sonic, Demo, Alpha, differs from the order of the
        // systems, so a test can tell which one the jobs follow.
        favourites_.name = "Favourites";
        favourites_.isCollection = true;
        favourites_.games = {game("Sonic", 1), game("Demo", 2), game("Alpha", 0)};
    }
    void TearDown() override {
        online::setSiteBase("");
        online::setGithubApiBase("");
        online::setGithubRawBase("");
        tools::forgetScrapeCaches();
        qxtest::FoldersTest::TearDown();
    }
    // The order gives each game's system index its meaning. The systems are copied, so a test's
    // change to gb_ counts from the next call.
    std::vector<library::System> systems() const { return {gb_, md_, homebrew_}; }
    void place(const std::string& relative) { qxtest::writeFile(data() + "/" + relative, "x"); }
    static std::vector<std::string> paths(const std::vector<tools::ScrapeJob>& jobs) {
        std::vector<std::string> out;
        for (const ScrapeJob& job : jobs) out.push_back(job.path);
        return out;
    }

    library::System gb_, md_, homebrew_, favourites_;
};

}  // namespace

TEST_F(BoxArtRequestsTest, KindCountFollowsTheSettings) {
    // The rule behind the table: the cover always counts; a screenshot counts with background art,
    // or with media in a manual run; a title screen counts with media in a manual run. Media alone
    // thus gives 3 by hand and 1 automatically.
    struct Case {
        bool media, backgroundArt, automatic;
        int kinds;
    };
    const Case cases[] = {
        {true, true, false, 3},   {true, false, false, 3}, {false, true, false, 2},
        {false, false, false, 1}, {true, true, true, 2},   {true, false, true, 1},
        {false, true, true, 2},   {false, false, true, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tools::boxArtKindCount({c.media, c.backgroundArt}, c.automatic), c.kinds)
            << c.media << c.backgroundArt << c.automatic;
    }
}

TEST_F(BoxArtRequestsTest, JobsForEveryMissingPictureInOrder) {
    place("roms/gb/covers/Alpha.jpg");  // a JPEG counts as present
    place("roms/gb/snaps/Beta.png");
    // The null system means all of them, and the settings are media, then background art. Three
    // games with a source and three kinds make 9 pictures; the two placed above leave 7 jobs.
    const BoxArtRequest request = planBoxArt(systems(), nullptr, false, {true, true}, false);
    EXPECT_FALSE(request.stopRun);
    EXPECT_EQ(request.label, "All systems");
    EXPECT_EQ(request.toast, "");
    // The order is by system, then game, then cover, screenshot and title screen.
    const std::vector<tools::ScrapeJob> expected = {
        {"Nintendo - Game Boy", "Alpha", "sdmc:/roms/gb/snaps/Alpha.png", "Named_Snaps"},
        {"Nintendo - Game Boy", "Alpha", "sdmc:/roms/gb/titles/Alpha.png", "Named_Titles"},
        {"Nintendo - Game Boy", "Beta", "sdmc:/roms/gb/covers/Beta.png", "Named_Boxarts"},
        {"Nintendo - Game Boy", "Beta", "sdmc:/roms/gb/titles/Beta.png", "Named_Titles"},
        {"Sega - Mega Drive - Genesis", "Sonic", "sdmc:/roms/md/covers/Sonic.png", "Named_Boxarts"},
        {"Sega - Mega Drive - Genesis", "Sonic", "sdmc:/roms/md/snaps/Sonic.png", "Named_Snaps"},
        {"Sega - Mega Drive - Genesis", "Sonic", "sdmc:/roms/md/titles/Sonic.png", "Named_Titles"},
    };
    EXPECT_EQ(request.jobs, expected);  // the system without an art name adds nothing
}

// A picture stands under any ending that this edition's picture loader looks for, and a game
// that has one is not asked for again.
TEST_F(BoxArtRequestsTest, APictureUnderAnEndingThatIsShownCountsAsPresent) {
#ifdef _WIN32
    // Its picture library reads no WebP.
    const std::vector<std::string> shown = {".png", ".jpg", ".bmp"};
#else
    const std::vector<std::string> shown = {".png", ".jpg", ".webp", ".bmp"};
#endif
    EXPECT_EQ(std::vector<std::string>(platform::kPictureFileEndings.begin(),
                                       platform::kPictureFileEndings.end()),
              shown);
    // .gif and .jpeg are in neither list, so a cover under them is still asked for, as is .webp on
    // Windows.
    for (const std::string ending : {".png", ".jpg", ".webp", ".bmp", ".gif", ".jpeg"}) {
        SCOPED_TRACE(ending);
        // A cover left from the turn before would count as present and hide the result of this
        // one.
        std::filesystem::remove_all(data() + "/roms/gb/covers");
        place("roms/gb/covers/Alpha" + ending);
        std::vector<ScrapeJob> jobs;
        // One kind means the cover alone, so the game adds one job or none.
        collectMissingArt(systems(), gb_.games[0], 1, {}, jobs);
        const bool looked = std::find(shown.begin(), shown.end(), ending) != shown.end();
        EXPECT_EQ(jobs.size(), looked ? 0u : 1u);
    }
}

// The art name names the thumbnail list's cache file: one that would lead out of the cache
// folder gives no jobs at all.
TEST_F(BoxArtRequestsTest, AnArtNameThatIsNoFileNameAsksForNothing) {
    // One name climbs out of the folder, one holds a separator, one is the parent folder itself.
    // With three kinds and no pictures placed, a usable name would give Alpha three jobs.
    for (const char* artName : {"../../../../escape", "Nintendo/Game Boy", ".."}) {
        gb_.artName = artName;
        std::vector<ScrapeJob> jobs;
        collectMissingArt(systems(), gb_.games[0], 3, {}, jobs);
        EXPECT_TRUE(jobs.empty()) << artName;
    }
}

TEST_F(BoxArtRequestsTest, OutcomesByEntryAndRunKind) {
    // shown is the entry the run is asked for, null for all systems. In these cases the label is
    // empty wherever there are no jobs.
    struct Case {
        const char* what;
        const library::System* shown;
        bool automatic;
        BoxArtSettings settings;
        bool running;
        std::vector<std::string> paths;
        std::string label;
        std::string toast;
        bool stop;
    };
    // No pictures are placed, so the paths show the choice alone. The collection has 3 games and 2
    // kinds but 4 paths, because Demo's system has no art name; the automatic run with background
    // art has 6. With a run under way the jobs stay empty although pictures are missing: a manual
    // request then means stop, an automatic one means nothing.
    const Case cases[] = {
        {"one system, covers only",
         &gb_,
         false,
         {false, false},
         false,
         {"sdmc:/roms/gb/covers/Alpha.png", "sdmc:/roms/gb/covers/Beta.png"},
         "Game Boy",
         "",
         false},
        {"a collection: each game's own system",
         &favourites_,
         false,
         {false, true},
         false,
         {"sdmc:/roms/md/covers/Sonic.png", "sdmc:/roms/md/snaps/Sonic.png",
          "sdmc:/roms/gb/covers/Alpha.png", "sdmc:/roms/gb/snaps/Alpha.png"},
         "Favourites",
         "",
         false},
        {"a system without an art name",
         &homebrew_,
         false,
         {true, true},
         false,
         {},
         "",
         "No box art source for Homebrew",
         false},
        {"automatic: no title screens",
         nullptr,
         true,
         {true, true},
         false,
         {"sdmc:/roms/gb/covers/Alpha.png", "sdmc:/roms/gb/snaps/Alpha.png",
          "sdmc:/roms/gb/covers/Beta.png", "sdmc:/roms/gb/snaps/Beta.png",
          "sdmc:/roms/md/covers/Sonic.png", "sdmc:/roms/md/snaps/Sonic.png"},
         "New games",
         "",
         false},
        {"automatic without background art",
         nullptr,
         true,
         {true, false},
         false,
         {"sdmc:/roms/gb/covers/Alpha.png", "sdmc:/roms/gb/covers/Beta.png",
          "sdmc:/roms/md/covers/Sonic.png"},
         "New games",
         "",
         false},
        {"manual while running stops",
         &gb_,
         false,
         {true, true},
         true,
         {},
         "",
         "Stopping box art download...",
         true},
        {"all systems while running stops",
         nullptr,
         false,
         {true, true},
         true,
         {},
         "",
         "Stopping box art download...",
         true},
        {"automatic while running does nothing",
         nullptr,
         true,
         {true, true},
         true,
         {},
         "",
         "",
         false},
    };
    for (const Case& c : cases) {
        const BoxArtRequest request =
            planBoxArt(systems(), c.shown, c.automatic, c.settings, c.running);
        EXPECT_EQ(paths(request.jobs), c.paths) << c.what;
        EXPECT_EQ(request.label, c.label) << c.what;
        EXPECT_EQ(request.toast, c.toast) << c.what;
        EXPECT_EQ(request.stopRun, c.stop) << c.what;
    }
}

TEST_F(BoxArtRequestsTest, NothingMissing) {
    // Mixed endings fill all three kinds for the games with a source. Demo gets no picture and
    // still doesn't count as missing.
    for (const char* folder : {"covers", "snaps", "titles"}) {
        place(std::string("roms/gb/") + folder + "/Alpha.png");
        place(std::string("roms/gb/") + folder + "/Beta.jpg");
        place(std::string("roms/md/") + folder + "/Sonic.png");
    }
    struct Case {
        const char* what;
        const library::System* shown;
        bool automatic;
        bool media;
        std::string toast;
    };
    const Case cases[] = {
        {"manual, media on", nullptr, false, true,
         "Every game here already has box art and screenshots"},
        {"manual, media off", &gb_, false, false, "Every game here already has box art"},
        {"a collection", &favourites_, false, false, "Every game here already has box art"},
        {"automatic: no toast", nullptr, true, true, ""},
    };
    // Background art is on in each case, yet the toast names screenshots only with media on.
    for (const Case& c : cases) {
        const BoxArtRequest request =
            planBoxArt(systems(), c.shown, c.automatic, {c.media, true}, false);
        EXPECT_TRUE(request.jobs.empty()) << c.what;
        EXPECT_EQ(request.label, "") << c.what;
        EXPECT_EQ(request.toast, c.toast) << c.what;
    }
}

TEST_F(BoxArtRequestsTest, AutomaticRunsLeaveOutRecentMissesAndFailures) {
    const int32_t now = static_cast<int32_t>(std::time(nullptr));
    {
        // The braces end the lock before the planning, which consults these same caches.
        std::lock_guard<std::mutex> lock(tools::scrapeCacheMutex);
        // The path is empty, yet the entry has to match the planned job, so the key must come from
        // the other fields. 86400 seconds is one day: a miss or failure that old still counts as
        // recent.
        tools::loadMissingCache()[tools::scrapeCacheKey(
            {"Nintendo - Game Boy", "Alpha", "", "Named_Boxarts"})] = now - 86400;
        tools::loadRetryCache()[tools::scrapeCacheKey(
            {"Sega - Mega Drive - Genesis", "Sonic", "", "Named_Boxarts"})] = now - 86400;
    }
    // Covers alone: Alpha is left out by the missing cache and Sonic by the retry cache, which
    // leaves Beta.
    const BoxArtRequest automatic = planBoxArt(systems(), nullptr, true, {false, false}, false);
    EXPECT_EQ(paths(automatic.jobs), std::vector<std::string>{"sdmc:/roms/gb/covers/Beta.png"});
    // A manual run asks again.
    const BoxArtRequest manual = planBoxArt(systems(), nullptr, false, {false, false}, false);
    EXPECT_EQ(manual.jobs.size(), 3u);
}

TEST_F(BoxArtRequestsTest, DownloadBoxArtStartsAndStopsTheScraper) {
    tools::Scraper scraper;
    bool held = false;
    std::mutex mutex;
    std::condition_variable changed;
    // Called on the scraper's thread. It reports the first job as begun and holds it there until a
    // stop is requested, so the run can't end before the test has made its other calls. The wait
    // releases the mutex, which lets the test go on.
    scraper.onJobStart = [&](const ScrapeJob&) {
        std::unique_lock<std::mutex> lock(mutex);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return scraper.stopRequested.load(); });
    };
    // The sources are dead ports: the job under way lists nothing and, stopped, guesses nothing.
    EXPECT_EQ(tools::downloadBoxArt(scraper, systems(), &gb_, false, {false, false}), "");
    EXPECT_TRUE(scraper.running);
    EXPECT_EQ(scraper.label, "Game Boy");
    EXPECT_EQ(scraper.total, 2);
    {
        // Without this wait the stop could come before the first job, and processed would not be
        // 1.
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return held; });
    }
    // An automatic request during a run changes nothing: no toast, and the label stays that of the
    // first run.
    EXPECT_EQ(tools::downloadBoxArt(scraper, systems(), nullptr, true, {true, true}), "");
    EXPECT_EQ(scraper.label, "Game Boy");
    {
        // The flag is set under the mutex so that it can't change between the hook's check of it
        // and its going to sleep; the notification would then be lost and the join would hang.
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(tools::downloadBoxArt(scraper, systems(), &gb_, false, {true, true}),
                  "Stopping box art download...");
        EXPECT_TRUE(scraper.stopRequested);
    }
    changed.notify_all();
    // The hook refers to locals of this test, so the thread must end before they do.
    scraper.join();
    EXPECT_TRUE(scraper.finished);
    // The held job is counted; the second one was never begun.
    EXPECT_EQ(scraper.processed, 1);
}

TEST(BoxArtMessages, ProgressAndDoneTexts) {
    EXPECT_EQ(tools::boxArtProgressText("New games", 3, 10, 2),
              "Box art \xC2\xB7 New games  3/10  (2 found)");
    EXPECT_FLOAT_EQ(tools::boxArtProgressFraction(3, 12), 0.25f);
    // A run without jobs gives 0, not a division by zero.
    EXPECT_FLOAT_EQ(tools::boxArtProgressFraction(0, 0), 0.0f);
    using tools::ScrapeCut;
    // The jobs in the retry cache by what they met: stopped, unreachable, untrusted, a
    // connection that failed, no usable picture, a file that couldn't be made.
    using Misses = tools::PictureMisses;
    // misses takes its counts in the order listed above, and counts left out are 0. refusedWrite
    // is an errno value that matters when cut is refusedWrite.
    struct Case {
        int32_t found, total;
        Misses misses;
        bool automatic;
        ScrapeCut cut;
        int refusedWrite;
        std::string text;
    };
    const std::string offline =
        "Box art stopped: the picture servers couldn't be reached (check Wi-Fi)";
    // A manual run lists the reasons whose count isn't 0, joined by commas: {0, 3} gives "3
    // couldn't be reached". Stopped jobs are left out of the text. An automatic run keeps quiet
    // about misses and gives an empty text when it found nothing, unless it was cut. ENOSPC and
    // EFBIG share one text.
    const Case cases[] = {
        {0, 0, {}, false, ScrapeCut::none, 0, "Box art done: found 0 of 0"},
        {5, 9, {}, false, ScrapeCut::none, 0, "Box art done: found 5 of 9"},
        {5,
         9,
         {0, 3},
         false,
         ScrapeCut::none,
         0,
         "Box art done: found 5 of 9. 3 couldn't be reached (check Wi-Fi); Quorvex tries again "
         "later"},
        // An answer that brought no picture is no matter of Wi-Fi.
        {0,
         9,
         {0, 0, 0, 0, 9},
         false,
         ScrapeCut::none,
         0,
         "Box art done: found 0 of 9. The picture server sent no usable picture for 9; Quorvex "
         "tries again later"},
        {1,
         9,
         {1, 2, 1, 1, 3, 1},
         false,
         ScrapeCut::none,
         0,
         "Box art done: found 1 of 9. 2 couldn't be reached (check Wi-Fi), the server's "
         "certificate isn't trusted for 1, the connection to the server failed for 1, the "
         "picture server sent no usable picture for 3, 1 couldn't be saved; Quorvex tries again "
         "later"},
        {0,
         2,
         {0, 0, 0, 1},
         false,
         ScrapeCut::none,
         0,
         "Box art done: found 0 of 2. The connection to the server failed for 1; Quorvex tries "
         "again later"},
        // A job that a stop ended met nothing of the servers.
        {0, 3, {1}, false, ScrapeCut::none, 0, "Box art done: found 0 of 3"},
        {0, 4, {0, 4}, true, ScrapeCut::none, 0, ""},
        {1, 4, {}, true, ScrapeCut::none, 0, "Downloaded box art for 1 game"},
        {2, 4, {0, 1}, true, ScrapeCut::none, 0, "Downloaded box art for 2 games"},
        // A cut run says why, whether the user asked for it or not.
        {0, 9, {}, false, ScrapeCut::offline, 0, offline},
        {0, 9, {}, true, ScrapeCut::offline, 0, offline},
        {2, 9, {}, false, ScrapeCut::refusedWrite, ENOSPC, "Box art stopped: the disk is full"},
        {2, 9, {}, true, ScrapeCut::refusedWrite, EFBIG, "Box art stopped: the disk is full"},
        {0,
         9,
         {},
         false,
         ScrapeCut::refusedWrite,
         EROFS,
         "Box art stopped: the data folder is read-only"},
        {0, 9, {}, true, ScrapeCut::refusedWrite, EACCES, "Box art stopped: permission denied"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tools::boxArtDoneMessage(c.found, c.total, c.misses, c.automatic, c.cut,
                                           c.refusedWrite),
                  c.text);
    }
    EXPECT_EQ(tools::boxArtActionLabel(false), "Download box art now");
    EXPECT_EQ(tools::boxArtActionLabel(true), "Stop box art download");
}
