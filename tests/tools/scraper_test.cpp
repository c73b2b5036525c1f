/*
 * Runs the Scraper against local servers whose replies are scripted by request target, and checks
 * counters, requests, saved pictures and cache files. A job's title is looked up in a list of
 * names, from the proxy or else from GitHub; the picture found is saved under the job's path, and
 * a job without one may be noted in the missing or the retry cache. Counters are compared after
 * join(). The caches and the offline pause are shared by the whole process and outlive a Scraper,
 * so tests reset them explicitly where an earlier state would matter. The last tests call the
 * cache and naming functions directly.
 */
#include "tools/scraper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <thread>

#include "tests/support/declared_pictures.h"
#include "tests/support/thumb_server.h"
#include "tools/box_art_requests.h"
#include "tools/offline_pause.h"
#include "tools/scrape_caches.h"

using namespace tools;

using thumbtest::artName;
using thumbtest::picture;
using thumbtest::proxyListTarget;
using thumbtest::proxyTarget;
using thumbtest::rawTarget;
using thumbtest::Reply;
using thumbtest::treeTarget;
using tools::ScrapeCut;

namespace {

// The kind selects the folder, as in sdmc:/roms/gb/covers/Tetris.png for the default one; anything
// but box art and snaps goes to titles. The title enters the path as it is, so it must be usable
// as a file name.
ScrapeJob jobFor(const std::string& title, const std::string& kind = "Named_Boxarts") {
    const std::string folder = kind == "Named_Boxarts" ? "covers"
                               : kind == "Named_Snaps" ? "snaps"
                                                       : "titles";
    return {artName, title, "sdmc:/roms/gb/" + folder + "/" + title + ".png", kind};
}

// The proxy's list is plain text with one `kind/name` per line and no .png. One answer can hold
// names of several kinds.
Reply proxyList(const std::string& lines) {
    return {200, "text/plain", lines};
}

class ScraperTest : public thumbtest::ThumbTest {
protected:
    // Creates the system's folder but not covers/, which the run has to make itself. The pause
    // between attempts is cut to 1 ms to keep the failure tests short.
    void SetUp() override {
        ThumbTest::SetUp();
        std::filesystem::create_directories(data() + "/roms/gb");
        scraper_.retryPauseMs = 1;
    }
    // Runs the jobs to their end on the worker. Taking `finished` back to false lets a second call
    // in the same test prove that its own run set it. The counters stay readable afterwards.
    void runToEnd(std::vector<tools::ScrapeJob> jobs, const std::string& label = "Game Boy",
                  bool automatic = false) {
        scraper_.start(std::move(jobs), label, automatic);
        scraper_.join();
        EXPECT_FALSE(scraper_.running);
        EXPECT_TRUE(scraper_.finished.exchange(false));
    }
    // A copy of the counters that can be compared in one go. A title that a known list doesn't
    // hold is processed but not failed, {1, 1, 0, 0}; `failed` counts jobs that are to be tried
    // again.
    struct Counts {
        int32_t processed, total, found, failed;
        bool operator==(const Counts&) const = default;
    };
    Counts counts() const {
        return {scraper_.processed, scraper_.total, scraper_.found, scraper_.failed};
    }
    std::string missingFile() const {
        return qxtest::readFile(data() + "/config/quorvex/cache/boxart-missing-v4.tsv");
    }
    std::string retryFile() const {
        return qxtest::readFile(data() + "/config/quorvex/cache/boxart-retry.tsv");
    }
    // Asks whether the files exist, not what they hold, since an empty file would show that
    // something was written too.
    bool cacheFilesWritten() const {
        return qxtest::pathExists(data() + "/config/quorvex/cache/boxart-missing-v4.tsv") ||
               qxtest::pathExists(data() + "/config/quorvex/cache/boxart-retry.tsv");
    }
    // One cache line as the program writes it: the key, a TAB, the time, a line break. The key has
    // TABs of its own between art name, kind and title.
    static std::string line(const ScrapeJob& job, int32_t time) {
        return tools::scrapeCacheKey(job) + "\t" + std::to_string(time) + "\n";
    }
    // Allows ten minutes between the run and the check. The subtraction is done in 64 bits.
    static bool recent(int32_t time) {
        return std::abs(static_cast<int64_t>(std::time(nullptr)) - time) < 600;
    }

    Scraper scraper_;
};

}  // namespace

// "Tetris" has to pick "Tetris (World) (Rev 1)" and pass over "Tetris 2 (World)". The file is
// named after the job's title, not after the name on the server.
TEST_F(ScraperTest, MatchedTitleIsDownloadedUnderTheJobsPath) {
    const std::string raw = rawTarget("Named_Boxarts", "Tetris%20%28World%29%20%28Rev%201%29");
    auto server = serve({{proxyListTarget, proxyList("Named_Boxarts/Tetris (World) (Rev 1)\n"
                                                     "Named_Boxarts/Tetris 2 (World)\n")},
                         {raw, picture(pngBytes_)}});
    runToEnd({jobFor("Tetris")});
    EXPECT_EQ(counts(), (Counts{1, 1, 1, 0}));
    EXPECT_EQ(qxtest::readFile(data() + "/roms/gb/covers/Tetris.png"), pngBytes_);
    // The exact sequence matters: with the proxy's list in hand, GitHub's tree is not requested.
    EXPECT_EQ(server->targets(), (std::vector<std::string>{proxyListTarget, raw}));
    EXPECT_FALSE(cacheFilesWritten());  // nothing changed in the caches
}

// Box art is listed, but not for this game, so the name is looked up among the title screens. The
// picture still lands in covers/, because the job asked for box art.
TEST_F(ScraperTest, TitleScreenStandsInForAMissingBoxArt) {
    const std::string raw = rawTarget("Named_Titles", "Tetris%20%28World%29");
    auto server = serve({{proxyListTarget, proxyList("Named_Boxarts/Other Game (USA)\n"
                                                     "Named_Titles/Tetris (World)\n")},
                         {raw, picture(pngBytes_)}});
    runToEnd({jobFor("Tetris")});
    EXPECT_EQ(counts(), (Counts{1, 1, 1, 0}));
    EXPECT_EQ(qxtest::readFile(data() + "/roms/gb/covers/Tetris.png"), pngBytes_);
    EXPECT_EQ(server->hits(proxyListTarget), 1u);  // the titles came from the fresh cache
}

TEST_F(ScraperTest, NoMatchInAKnownListGoesToTheMissingCache) {
    auto server = serve({{proxyListTarget, proxyList("Named_Boxarts/Other Game (USA)\n")}});
    // A TAB in the title is the hard case for a file that separates its fields by TABs.
    const ScrapeJob job = jobFor("Tab\tTitle");
    runToEnd({job});
    EXPECT_EQ(counts(), (Counts{1, 1, 0, 0}));
    EXPECT_FALSE(qxtest::pathExists(local(job.path)));
    const std::string written = missingFile();
    const std::string prefix = artName + "\tNamed_Boxarts\tTab\tTitle\t";
    ASSERT_EQ(written.compare(0, prefix.size(), prefix), 0) << written;
    // stoi reads the digits and stops at the line break that ends the entry.
    EXPECT_TRUE(recent(std::stoi(written.substr(prefix.size()))));
    EXPECT_EQ(written.back(), '\n');
    EXPECT_EQ(retryFile(), "");
    EXPECT_FALSE(qxtest::pathExists(data() + "/config/quorvex/cache/boxart-missing-v4.tsv.part"));

    // Read back in a new process: the time is split off at the last TAB.
    tools::forgetScrapeCaches();
    // loadMissingCache() gives access to the shared map, so the mutex is held for as long as the
    // map is used.
    std::lock_guard<std::mutex> lock(tools::scrapeCacheMutex);
    ASSERT_EQ(tools::loadMissingCache().count(tools::scrapeCacheKey(job)), 1u);
}

// Both list sources answer 500, so the scraper tries likely names in order: the bare title first,
// which has no picture, then "Tetris (USA)", which does. Each list is requested once.
TEST_F(ScraperTest, UnknownListsFallBackToGuessedNames) {
    const std::string tetris = rawTarget("Named_Boxarts", "Tetris");
    const std::string usa = rawTarget("Named_Boxarts", "Tetris%20%28USA%29");
    auto server = serve({{proxyListTarget, {500, "text/plain", ""}},
                         {treeTarget, {500, "application/json", ""}},
                         {usa, picture(pngBytes_)}});
    runToEnd({jobFor("Tetris")});
    EXPECT_EQ(counts(), (Counts{1, 1, 1, 0}));
    EXPECT_EQ(server->targets(),
              (std::vector<std::string>{proxyListTarget, treeTarget, tetris, usa}));
    EXPECT_EQ(qxtest::readFile(data() + "/roms/gb/covers/Tetris.png"), pngBytes_);
}

// Sources that refuse every connection end the run on its first requests, unbooked, and hold
// box art for new games off; a source that answers, even with errors, keeps the run going as
// before: its jobs wait in the retry cache.
TEST_F(ScraperTest, NoSourceReachedEndsTheRunAtOnceAndOneThatAnswersKeepsItGoing) {
    // Bit flags, so that one number describes which sources are dead: api | raw is 6.
    enum Dead { site = 1, api = 2, raw = 4 };
    struct Case {
        const char* what;
        int dead;         // the sources on a port that refuses
        bool listCached;  // a fresh list cache, so that the first request is a picture's
        ScrapeCut cut;
        Counts counts;
    };
    // In the offline rows `processed` stays 0, since a job cut off by the dead connection isn't
    // counted. In the last row the proxy does answer, so the run goes through both jobs and books
    // them as failed.
    const Case cases[] = {
        {"every source refuses", site | api | raw, false, ScrapeCut::offline, {0, 2, 0, 0}},
        {"every source refuses a picture",
         site | api | raw,
         true,
         ScrapeCut::offline,
         {0, 2, 0, 0}},
        {"the proxy refuses, GitHub lists and serves", site, false, ScrapeCut::none, {2, 2, 2, 0}},
        {"GitHub refuses, the proxy lists and serves",
         api | raw,
         false,
         ScrapeCut::none,
         {2, 2, 2, 0}},
        {"GitHub refuses, the proxy answers 404", api | raw, false, ScrapeCut::none, {2, 2, 0, 2}},
    };
    const std::vector<ScrapeJob> jobs = {jobFor("Tetris"), jobFor("Other")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // List files, pictures and the caches in memory all go, or the outcome of one row would
        // decide the next.
        std::filesystem::remove_all(data() + "/config/quorvex/cache");
        std::filesystem::remove_all(data() + "/roms/gb/covers");
        tools::forgetScrapeCaches();
        // Rows four and five have the same dead sources; the expected finds tell them apart. With
        // 0 finds the proxy gets no scripted list or pictures and its answer is 404.
        const bool proxyServes = c.dead == (api | raw) && c.counts.found > 0;
        std::map<std::string, Reply> replies;
        if (proxyServes) {
            replies[proxyListTarget] =
                proxyList("Named_Boxarts/Tetris (World)\nNamed_Boxarts/Other (World)\n");
        }
        replies[treeTarget] = {200, "application/json",
                               R"({"tree":[{"path":"Named_Boxarts/Tetris (World).png"},)"
                               R"({"path":"Named_Boxarts/Other (World).png"}],"truncated":false})"};
        for (const char* title : {"Tetris%20%28World%29", "Other%20%28World%29"}) {
            replies[rawTarget("Named_Boxarts", title)] = picture(pngBytes_);
            if (proxyServes) replies[proxyTarget("Named_Boxarts", title)] = picture(pngBytes_);
        }
        auto server = serve(replies);
        // A dead source gets an address that refuses connections. Sources not named in the row
        // keep answering from the server above.
        if (c.dead & site) online::setSiteBase(deadBase());
        if (c.dead & api) online::setGithubApiBase(deadBase());
        if (c.dead & raw) online::setGithubRawBase(deadBase());
        if (c.listCached) {
            qxtest::writeFile(listCache("Named_Boxarts"), "Tetris (World)\nOther (World)\n");
        }

        runToEnd(jobs);
        EXPECT_EQ(scraper_.cut, c.cut);
        EXPECT_EQ(counts(), c.counts);
        const bool offline = c.cut == ScrapeCut::offline;
        // The pause has to start in exactly the rows that end offline.
        EXPECT_EQ(tools::boxArtForNewGamesPause(tools::steadySeconds()) > 0, offline);
        if (offline) {
            EXPECT_FALSE(cacheFilesWritten()) << "the jobs are left for the next run";
        } else if (c.counts.failed > 0) {
            tools::ScrapeCache written;
            // Compared as parsed entries, because the times in the file depend on the clock.
            tools::readScrapeCache(retryFile(), written);
            EXPECT_EQ(written.size(), 2u) << retryFile();
        }
        for (const ScrapeJob& job : jobs) {
            EXPECT_EQ(qxtest::pathExists(local(job.path)), c.counts.found > 0) << job.title;
        }
        // The pause belongs to the process, so it would carry over into the next row and into
        // later tests.
        tools::forgetBoxArtPause();
    }
}

// Picture servers that cacert.pem doesn't vouch for: as with none in reach, the run ends at once
// and leaves its jobs for the next, but it says why, and doesn't hold off the next run.
TEST_F(ScraperTest, ServersThatCantBeVerifiedEndTheRunAndSayWhy) {
    // Everything the first job needs is scripted, so the certificate alone stands between the run
    // and a find.
    std::map<std::string, Reply> replies;
    replies[treeTarget] = {200, "application/json",
                           R"({"tree":[{"path":"Named_Boxarts/Tetris (World).png"}],)"
                           R"("truncated":false})"};
    replies[rawTarget("Named_Boxarts", "Tetris%20%28World%29")] = picture(pngBytes_);
    auto server = serve(replies);
    // cacert.pem is overwritten with a certificate that isn't the server's. The connection then
    // breaks off during the TLS handshake, before a request is sent, which is why the server's
    // list of targets is empty at the end.
    const webtest::Certificate stranger = webtest::makeCertificate(root(), "stranger");
    qxtest::writeFile(data() + "/config/quorvex/cacert.pem", qxtest::readFile(stranger.cert));

    runToEnd({jobFor("Tetris"), jobFor("Other")});
    EXPECT_EQ(scraper_.cut, ScrapeCut::untrusted);
    EXPECT_EQ(counts(), (Counts{0, 2, 0, 0}));
    EXPECT_EQ(tools::boxArtDoneMessage(scraper_.found, scraper_.total, scraper_.missCounts(), false,
                                       scraper_.cut, scraper_.refusedWrite),
              "Box art stopped: the server's certificate isn't trusted by cacert.pem");
    EXPECT_FALSE(cacheFilesWritten()) << "the jobs are left for the next run";
    EXPECT_EQ(tools::boxArtForNewGamesPause(tools::steadySeconds()), 0);
    EXPECT_TRUE(server->targets().empty());
}

// Answers that bring no picture the program shows: told as such, not as a server out of reach,
// and none of them left as the game's picture.
TEST_F(ScraperTest, AnswersWithoutAPictureThatIsShownAreToldAsSuchAndLeaveNothing) {
    using thumbtest::redirectTo;
    // Redirects to its own address, so following it would never end.
    const std::string selfTarget = rawTarget("Named_Boxarts", "Loop");
    // Eight replies that must be refused and one that must be kept: redirects in a loop, to plain
    // http and to a file, bodies that are too large as sent (21 MiB) or once unpacked, a PNG cut
    // after 10 bytes, and headers that declare enormous dimensions. The key is both the job's
    // title and the name on the server.
    const std::map<std::string, Reply> replies = {
        {"Loop", redirectTo(selfTarget)},
        {"Plain", redirectTo("http://127.0.0.1:1/Plain.png")},
        {"File", redirectTo("file:///etc/passwd")},
        {"Huge", picture(pngBytes_ + std::string(size_t{21} << 20, '\0'))},
        {"Bomb", thumbtest::gzipBomb()},
        {"Cut", picture(pngBytes_.substr(0, 10))},
        {"Wide", picture(qxtest::pngDeclaring(50000, 50000))},
        {"Tall", {200, "image/jpeg", qxtest::jpegDeclaring(65500, 65500)}},
        {"Good", picture(pngBytes_)},
    };
    std::string list;
    std::map<std::string, Reply> scripted;
    std::vector<ScrapeJob> jobs;
    for (const auto& [title, reply] : replies) {
        list += "Named_Boxarts/" + title + "\n";
        // Both picture sources give the same reply, so falling back from one to the other can't
        // rescue a bad one.
        scripted[rawTarget("Named_Boxarts", title)] = reply;
        scripted[proxyTarget("Named_Boxarts", title)] = reply;
        jobs.push_back(jobFor(title));
    }
    scripted[proxyListTarget] = proxyList(list);
    auto server = serve(scripted);

    runToEnd(jobs);
    EXPECT_EQ(scraper_.cut, ScrapeCut::none);
    EXPECT_EQ(counts(), (Counts{9, 9, 1, 8}));
    // The fifth field counts answers without a usable picture. All eight belong there and none
    // among the connection failures.
    EXPECT_EQ(scraper_.missCounts(), (PictureMisses{0, 0, 0, 0, 8, 0}));
    EXPECT_EQ(tools::boxArtDoneMessage(scraper_.found, scraper_.total, scraper_.missCounts(), false,
                                       scraper_.cut, scraper_.refusedWrite),
              "Box art done: found 1 of 9. The picture server sent no usable picture for 8; "
              "Quorvex tries again later");
    std::vector<std::string> left;
    for (const auto& file : std::filesystem::directory_iterator(data() + "/roms/gb/covers")) {
        left.push_back(file.path().filename().string());
    }
    // Looks at the whole folder, so a partly written or temporary file would be noticed as well.
    EXPECT_EQ(left, std::vector<std::string>{"Good.png"});
    tools::ScrapeCache retry;
    tools::readScrapeCache(retryFile(), retry);
    // The names were listed, so these games are to be tried again later and are not written off as
    // missing.
    EXPECT_EQ(retry.size(), 8u);
    EXPECT_EQ(retry.count(tools::scrapeCacheKey(jobFor("Cut"))), 1u);
}

// A picture server out of reach, and one reached whose connection fails before it answers: the
// Wi-Fi words only for the first.
TEST_F(ScraperTest, AServerOutOfReachIsToldApartFromAConnectionThatFailed) {
    // Speaks plain HTTP, so that a TLS handshake with it fails once connected.
    webtest::LocalServer plain(
        [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    const std::string noTls = "https" + plain.base().substr(std::string("http").size());
    struct Case {
        const char* what;
        std::string raw;
        PictureMisses misses;
        const char* told;
    };
    // The rows differ in which field of PictureMisses is 1: the fourth for a connection that
    // failed after it was made, the second for a server that couldn't be reached.
    const Case cases[] = {
        {"the raw host speaks no TLS",
         noTls,
         {0, 0, 0, 1, 0, 0},
         "Box art done: found 0 of 1. The connection to the server failed for 1; Quorvex tries "
         "again later"},
        {"the raw host refuses",
         deadBase(),
         {0, 1, 0, 0, 0, 0},
         "Box art done: found 0 of 1. 1 couldn't be reached (check Wi-Fi); Quorvex tries again "
         "later"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the second row would start with the list and the retry entry of the first.
        std::filesystem::remove_all(data() + "/config/quorvex/cache");
        tools::forgetScrapeCaches();
        // GitHub lists; the proxy is out of reach.
        auto server =
            serve({{treeTarget,
                    {200, "application/json",
                     R"({"tree":[{"path":"Named_Boxarts/Tetris.png"}],"truncated":false})"}}});
        // With the proxy dead, the picture can come from the raw host alone, so that host's
        // failure decides the text. GitHub's list did answer, which is why the run isn't cut as
        // offline.
        online::setSiteBase(deadBase());
        online::setGithubRawBase(c.raw);
        runToEnd({jobFor("Tetris")});
        EXPECT_EQ(scraper_.cut, ScrapeCut::none);
        EXPECT_EQ(scraper_.missCounts(), c.misses);
        EXPECT_EQ(tools::boxArtDoneMessage(scraper_.found, scraper_.total, scraper_.missCounts(),
                                           false, scraper_.cut, scraper_.refusedWrite),
                  c.told);
    }
}

// The time is passed in, so no waiting is needed. The function returns the seconds left: 1800 at
// the start, 1 after 1799 seconds and 0 from 1800 on.
TEST(OfflinePause, HoldsBoxArtForNewGamesForHalfAnHour) {
    tools::forgetBoxArtPause();
    EXPECT_EQ(tools::boxArtForNewGamesPause(5000), 0);
    tools::pauseBoxArtForNewGames(5000);
    EXPECT_EQ(tools::boxArtForNewGamesPause(5000), 1800);
    EXPECT_EQ(tools::boxArtForNewGamesPause(5000 + 1799), 1);
    EXPECT_EQ(tools::boxArtForNewGamesPause(5000 + 1800), 0);
    tools::forgetBoxArtPause();
}

// The found game's lines leave both files, while the line of the other game stays with its time
// unchanged.
TEST_F(ScraperTest, AFindAfterEarlierFailuresClearsBothCaches) {
    const ScrapeJob job = jobFor("Tetris");
    const ScrapeJob other = jobFor("Other");
    qxtest::writeFile(data() + "/config/quorvex/cache/boxart-missing-v4.tsv",
                      line(job, 1000) + line(other, 2000));
    qxtest::writeFile(data() + "/config/quorvex/cache/boxart-retry.tsv", line(job, 3000));
    auto server = serve({{proxyListTarget, proxyList("Named_Boxarts/Tetris (World)\n")},
                         {rawTarget("Named_Boxarts", "Tetris%20%28World%29"), picture(pngBytes_)}});
    runToEnd({job});
    EXPECT_EQ(counts(), (Counts{1, 1, 1, 0}));
    EXPECT_EQ(missingFile(), line(other, 2000));
    EXPECT_EQ(retryFile(), "");
}

// The interface waits for `finished`, so a run without jobs must set it too, and without sending a
// request.
TEST_F(ScraperTest, AnEmptyRunStillFinishes) {
    auto server = serve();
    runToEnd({}, "All systems");
    EXPECT_EQ(counts(), (Counts{0, 0, 0, 0}));
    EXPECT_EQ(scraper_.label, "All systems");
    EXPECT_TRUE(server->targets().empty());
}

TEST_F(ScraperTest, StartWhileRunningChangesNothing) {
    auto server = serve({{proxyListTarget, proxyList("Named_Boxarts/A (USA)\n")}});
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The hook runs again for B and for the later job C, and setting the promise a second time
    // would throw.
    bool first = true;
    scraper_.onJobStart = [&](const ScrapeJob&) {
        if (!first) return;
        first = false;
        entered.set_value();
        released.wait();
    };
    scraper_.start({jobFor("A"), jobFor("B")}, "First", false);
    // From here the worker is held inside job A, so the values checked below can't change by
    // themselves.
    entered.get_future().wait();
    // Has to be ignored as a whole: neither the label nor the job count nor the automatic flag may
    // be taken over.
    scraper_.start({jobFor("C")}, "Second", true);
    EXPECT_EQ(scraper_.label, "First");
    EXPECT_EQ(scraper_.total, 2);
    EXPECT_FALSE(scraper_.automatic);
    EXPECT_TRUE(scraper_.running);
    EXPECT_FALSE(scraper_.finished);
    // Must come before join(), or the test and the worker would wait for each other.
    release.set_value();
    scraper_.join();
    EXPECT_EQ(counts(), (Counts{2, 2, 0, 1}));  // A listed but not found (404), B not named
    EXPECT_TRUE(scraper_.finished.exchange(false));

    // A new start after the run joins the finished worker and resets the counters.
    runToEnd({jobFor("C")}, "Again", true);
    EXPECT_EQ(counts(), (Counts{1, 1, 0, 0}));
    EXPECT_EQ(scraper_.label, "Again");
    EXPECT_TRUE(scraper_.automatic);
}

TEST_F(ScraperTest, StopEndsTheRunAfterTheJobUnderWay) {
    auto server =
        serve({{proxyListTarget, proxyList("Named_Boxarts/A (USA)\nNamed_Boxarts/B (USA)\n")},
               {rawTarget("Named_Boxarts", "A%20%28USA%29"), picture(pngBytes_)},
               {rawTarget("Named_Boxarts", "B%20%28USA%29"), picture(pngBytes_)}});
    // Runs on the worker at the start of the first job, so the stop falls at the same point every
    // time.
    scraper_.onJobStart = [this](const ScrapeJob&) { scraper_.stop(); };
    const ScrapeJob a = jobFor("A");
    runToEnd({a, jobFor("B"), jobFor("C")});
    // The job under way found its name but may not download any more: a retry, as a failure.
    EXPECT_EQ(counts(), (Counts{1, 3, 0, 1}));
    // It met nothing of the servers, and the words don't blame them.
    EXPECT_EQ(scraper_.missCounts(), (PictureMisses{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(tools::boxArtDoneMessage(scraper_.found, scraper_.total, scraper_.missCounts(), false,
                                       scraper_.cut, scraper_.refusedWrite),
              "Box art done: found 0 of 3");
    // Nothing more is asked: the stop flag ends the run's transfers, lists and pictures alike.
    EXPECT_EQ(server->targets(), std::vector<std::string>{});
    // The first line of the retry file must belong to job A. Its time isn't checked, as it depends
    // on the clock.
    EXPECT_EQ(retryFile().compare(0, tools::scrapeCacheKey(a).size() + 1,
                                  tools::scrapeCacheKey(a) + "\t"),
              0);
    EXPECT_FALSE(qxtest::pathExists(data() + "/roms/gb/covers/B.png"));
}

TEST_F(ScraperTest, DestructorStopsAndJoinsARunningWorker) {
    auto server = serve({{proxyListTarget, proxyList("Named_Boxarts/A (USA)\n")}});
    auto scraper = std::make_unique<tools::Scraper>();
    scraper->retryPauseMs = 1;
    std::promise<void> entered;
    int jobsStarted = 0;
    // unique_ptr::reset() clears its pointer before it deletes the object, so the hook can't go
    // through `scraper` while the destructor runs.
    tools::Scraper* raw = scraper.get();
    scraper->onJobStart = [&](const ScrapeJob&) {
        // A second job shouldn't start; if it does, it is counted and let go, because the promise
        // can be set just once.
        if (++jobsStarted > 1) return;
        entered.set_value();
        // Holds the first job until the destructor has asked for the stop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!raw->stopRequested && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
    };
    scraper->start({jobFor("A"), jobFor("B"), jobFor("C")}, "Game Boy", false);
    entered.get_future().wait();
    scraper.reset();
    // Plain int, written by the worker; reading it is in order because reset() has joined that
    // thread.
    EXPECT_EQ(jobsStarted, 1);
    // The first job ran to its end and its outcome was saved.
    EXPECT_NE(retryFile().find(tools::scrapeCacheKey(jobFor("A"))), std::string::npos);
}

TEST(ScrapeCaches, SkipRulesByKindAndAge) {
    tools::forgetScrapeCaches();
    // A fixed time passed to the function, which makes the ages exact to the second.
    const int64_t now = 1900000000;
    const int32_t day = 86400;
    struct Case {
        const char* what;
        const char* kind;
        int64_t missingAt;  // 0: no entry
        int64_t retryAt;
        bool skip;
    };
    // A miss holds for less than 30 days and a retry entry for less than 3; at exactly that age
    // the job runs again. When the miss has expired, the retry entry is still looked at. Old snap
    // misses are the exception: with a retry entry one day old the game isn't skipped, while a
    // later miss of 30 days with the same retry entry is.
    const Case cases[] = {
        {"missing 29 days ago", "Named_Boxarts", now - 29 * day, 0, true},
        {"missing 30 days ago", "Named_Boxarts", now - 30 * day, 0, false},
        {"missing 30 days ago, retry 2 days ago", "Named_Boxarts", now - 30 * day, now - 2 * day,
         true},
        {"retry 2 days ago", "Named_Titles", 0, now - 2 * day, true},
        {"retry 3 days ago", "Named_Titles", 0, now - 3 * day, false},
        {"retry one second short of 3 days", "Named_Boxarts", 0, now - 3 * day + 1, true},
        {"nothing stored", "Named_Boxarts", 0, 0, false},
        {"old snap miss never skips", "Named_Snaps", 1796706426, 0, false},
        {"old snap miss skips the retry test too", "Named_Snaps", 1796706426, now - day, false},
        {"later snap miss, 29 days", "Named_Snaps", now - 29 * day, 0, true},
        {"later snap miss, 30 days", "Named_Snaps", now - 30 * day, now - day, true},
        {"missing in the future", "Named_Boxarts", now + day, 0, true},
    };
    for (const Case& c : cases) {
        const ScrapeJob job{"Sony - PlayStation", "Game", "sdmc:/roms/psx/x/Game.png", c.kind};
        {
            // Each row starts from two empty maps. The inner block ends the lock before
            // shouldSkipScrape() is called.
            std::lock_guard<std::mutex> lock(tools::scrapeCacheMutex);
            tools::loadMissingCache().clear();
            tools::loadRetryCache().clear();
            if (c.missingAt)
                tools::loadMissingCache()[tools::scrapeCacheKey(job)] =
                    static_cast<int32_t>(c.missingAt);
            if (c.retryAt)
                tools::loadRetryCache()[tools::scrapeCacheKey(job)] =
                    static_cast<int32_t>(c.retryAt);
        }
        EXPECT_EQ(tools::shouldSkipScrape(job, now), c.skip) << c.what;
    }
    // The snap rule's boundary: one second after it, the 30-day rule holds again.
    const ScrapeJob snap{"Sony - PlayStation", "Game", "sdmc:/roms/psx/snaps/Game.png",
                         "Named_Snaps"};
    {
        std::lock_guard<std::mutex> lock(tools::scrapeCacheMutex);
        tools::loadRetryCache().clear();
        // One second past the time used in the table. Judged a day later, the miss is well within
        // 30 days, so the game is skipped.
        tools::loadMissingCache()[tools::scrapeCacheKey(snap)] = 1796706427;
    }
    EXPECT_TRUE(tools::shouldSkipScrape(snap, 1796706427 + day));
    // The entries made here live in the shared maps and would otherwise reach later tests.
    tools::forgetScrapeCaches();
}

TEST(ScrapeCaches, FileLinesAreReadAsWritten) {
    tools::ScrapeCache cache;
    // The time is what follows the last TAB, so a title may hold TABs. Lines without a TAB and
    // empty lines are dropped, and a last line without a break still counts. Reading the number
    // stops at the first other character: "-5x" gives -5 and "abc" gives 0. Of two lines with the
    // same key the later wins, here 300 over 100.
    tools::readScrapeCache(
        "a\tNamed_Boxarts\tTitle\t100\r\n"
        "a\tNamed_Boxarts\tWith\tTab\t200\n"
        "no tab at all\n"
        "a\tNamed_Snaps\tSigned\t-5x\n"
        "a\tNamed_Snaps\tNo digits\tabc\n"
        "a\tNamed_Boxarts\tTitle\t300\n"
        "\n"
        "last\tline without break\t7",
        cache);
    const ScrapeCache expected = {
        {"a\tNamed_Boxarts\tTitle", 300}, {"a\tNamed_Boxarts\tWith\tTab", 200},
        {"a\tNamed_Snaps\tSigned", -5},   {"a\tNamed_Snaps\tNo digits", 0},
        {"last\tline without break", 7},
    };
    EXPECT_EQ(cache, expected);
    tools::ScrapeCache again;
    // Writing and reading again must give the same entries, including the key with a TAB in it.
    tools::readScrapeCache(tools::scrapeCacheText(cache), again);
    EXPECT_EQ(again, expected);
    // Lines come out sorted by key. A key with a line break is left out, since it would be read
    // back as two lines.
    EXPECT_EQ(tools::scrapeCacheText({{"b", 2}, {"a", 1}, {"bad\nkey", 3}}), "a\t1\nb\t2\n");
}

// A title without parentheses is tried bare and then with six regions; one that already has them
// is tried as it is. Characters that the names on the server can't hold become underscores one for
// one, so the eleven in the last row give eleven underscores.
TEST(ScraperNames, GuessedNames) {
    struct Case {
        std::string title;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"Game",
         {"Game", "Game (USA)", "Game (USA, Europe)", "Game (Japan, USA)", "Game (Europe)",
          "Game (World)", "Game (Japan)"}},
        {"Game (Japan)", {"Game (Japan)"}},
        {"A/B: C",
         {"A_B_ C", "A_B_ C (USA)", "A_B_ C (USA, Europe)", "A_B_ C (Japan, USA)",
          "A_B_ C (Europe)", "A_B_ C (World)", "A_B_ C (Japan)"}},
        {"&*/:`<>?\\|\" (x)", {"___________ (x)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(tools::guessedThumbNames(c.title), c.names) << c.title;
}
