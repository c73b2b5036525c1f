/*
 * Exercises the two halves of thumbnail fetching against scripted local servers: building the list
 * of picture names, and downloading one picture to disk. A list comes from a fresh cache file,
 * else from the proxy, else from the repository tree, and a stale cache serves when both of those
 * fail. A picture is asked of the raw host, at most twice, and then of the proxy. The fixture
 * holds the session, job and stop flag that the calls share. Cases judge a call by the requests
 * the server saw, in order, and by the files left behind.
 */
#include "tools/thumbnail_sources.h"

#include <gtest/gtest.h>

#include <utime.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "online/web_request.h"
#include "platform/log.h"
#include "tests/support/declared_pictures.h"
#include "tests/support/hostile_replies.h"
#include "tests/support/thumb_server.h"

using namespace tools;

using thumbtest::artName;
using thumbtest::picture;
using thumbtest::proxyListTarget;
using thumbtest::proxyTarget;
using thumbtest::rawTarget;
using thumbtest::Reply;
using thumbtest::treeTarget;

namespace {

// Handed out to folders in the order they are listed, so that each sub-tree request can be told
// apart by its address.
const std::string sha1 = "1111111111111111111111111111111111111111";
const std::string sha2 = "2222222222222222222222222222222222222222";
const std::string sha3 = "3333333333333333333333333333333333333333";

// GitHub's compact tree reply.
std::string treeReply(const std::vector<std::string>& paths, bool truncated) {
    std::string body = "{\"sha\":\"abc\",\"url\":\"x\",\"tree\":[";
    const std::string shas[] = {sha1, sha2, sha3};
    int folder = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i) body += ",";
        // A path without a dot counts as a folder, so "Named_Snaps" becomes a tree and
        // "Named_Snaps/x.png" a blob. Paths go into the JSON as they are, which lets a caller pass
        // escapes of its own.
        const bool isFolder = paths[i].find('.') == std::string::npos;
        // Only folders advance the counter: files listed between two folders don't shift the
        // hashes. A fourth folder would get sha1 again.
        body += "{\"path\":\"" + paths[i] + "\",\"mode\":\"" + (isFolder ? "040000" : "100644") +
                "\",\"type\":\"" + (isFolder ? "tree" : "blob") + "\",\"sha\":\"" +
                (isFolder ? shas[folder++ % 3] : std::string(40, 'f')) + "\"}";
    }
    return body + "],\"truncated\":" + (truncated ? "true" : "false") + "}";
}

// The name kept for each key, in key order.
std::vector<std::string> byKeyNames(const ThumbIndex& index) {
    // Sorting here makes the comparison independent of the order in which byKey is walked. The map
    // holds views, not copies, which is fine as it is gone before the index is.
    std::map<std::string_view, std::string> ordered;
    for (const auto& [key, names] : index.byKey) ordered[key] = index.listed[names.holder].name;
    std::vector<std::string> names;
    for (const auto& [key, name] : ordered) names.push_back(name);
    return names;
}

// Drives the list and download calls with one job whose target lies in a folder that doesn't exist
// until prepareFolder() makes it. Servers are locals of the cases, so they are destroyed before
// TearDown() drops the session.
class ThumbnailSourcesTest : public thumbtest::ThumbTest {
protected:
    void SetUp() override {
        ThumbTest::SetUp();
        openSession();
    }
    // Reverse order of SetUp(). The explicit reset also matters for a session that was given
    // &stop_: members are destroyed last to first, so the flag would otherwise go before the
    // session.
    void TearDown() override {
        session_.reset();
        ThumbTest::TearDown();
    }
    // Each case's server goes before the session; a connection kept open would hold its stop.
    void openSession() { session_ = std::make_unique<online::HttpSession>(false); }
    // Starts from an empty index each time, so whatever it holds afterwards came from this one
    // call, be it from cache or network.
    ThumbIndex list(const std::string& kind) {
        ThumbIndex index;
        fetchThumbList(*session_, job_, kind, index);
        return index;
    }
    // The time is set after the write, because writing would make the file new again. ASSERT_EQ
    // needs a void function and leaves only this helper, not the test that called it.
    void writeCache(const std::string& kind, const std::string& text, int64_t ageSeconds) {
        qxtest::writeFile(listCache(kind), text);
        const time_t when = std::time(nullptr) - ageSeconds;
        utimbuf times{when, when};
        ASSERT_EQ(utime(listCache(kind).c_str(), &times), 0);
    }
    // An empty kindOverride leaves the job's own kind in force. The pause of 1 ms keeps retries
    // quick; cases that must not retry pass a minute instead, so that a wrong retry shows in the
    // elapsed time.
    bool download(const std::string& name, const std::string& kindOverride = "", int pauseMs = 1,
                  PictureMiss* miss = nullptr) {
        const ThumbDownload context{session_.get(), &job_, &stop_, pauseMs, nullptr, miss};
        return tools::downloadThumbnail(context, name, kindOverride);
    }
    std::string target() const { return local(job_.path); }
    // Looks for the half-written file as well as the finished one. Cases that start with a picture
    // in place compare its content instead.
    bool nothingSaved() const {
        return !qxtest::pathExists(target()) && !qxtest::pathExists(target() + ".part");
    }
    // Not part of SetUp(), since one case needs the folder to be missing.
    void prepareFolder() { std::filesystem::create_directories(data() + "/roms/gb/covers"); }

    // Held by pointer so that a case can replace it, with one opened under other conditions or one
    // that watches the stop flag.
    std::unique_ptr<online::HttpSession> session_;
    ScrapeJob job_{artName, "Tetris", "sdmc:/roms/gb/covers/Tetris.png", "Named_Boxarts"};
    // Atomic because a case sets it from a second thread while a transfer is running.
    std::atomic<bool> stop_{false};
};

}  // namespace

TEST_F(ThumbnailSourcesTest, ProxyListFillsTheIndexAndRewritesAllThreeCaches) {
    auto server =
        serve({{proxyListTarget,
                {200, "text/plain",
                 "Named_Boxarts/Tetris (World) (Rev 1)\nNamed_Boxarts/Dr. Mario (World)\r\n"
                 "Named_Snaps/Tetris (World) (Rev 1)\nno slash here\nNamed_Boxarts/\n"}}});
    // Asks for the one kind the reply has no names for: the index is empty, yet the same single
    // request fills the caches of the other kinds.
    const ThumbIndex titles = list("Named_Titles");
    EXPECT_TRUE(titles.byKey.empty());
    EXPECT_EQ(server->targets(), std::vector<std::string>{proxyListTarget});
    // Names keep the order of the reply and lose the "\r". The line without a slash and the one
    // with nothing after it add no entry.
    EXPECT_EQ(qxtest::readFile(listCache("Named_Boxarts")),
              "Tetris (World) (Rev 1)\nDr. Mario (World)\n");
    EXPECT_EQ(qxtest::readFile(listCache("Named_Snaps")), "Tetris (World) (Rev 1)\n");
    EXPECT_EQ(qxtest::readFile(listCache("Named_Titles")), "");
    EXPECT_FALSE(qxtest::pathExists(listCache("Named_Boxarts") + ".part"));

    // The fresh cache now serves the other kinds without a request.
    const ThumbIndex boxes = list("Named_Boxarts");
    EXPECT_EQ(byKeyNames(boxes).size(), 2u);
    EXPECT_EQ(tools::findThumbName(boxes, "Tetris"), "Tetris (World) (Rev 1)");
    // Still the one request from the first call, as the count covers the server's whole life.
    EXPECT_EQ(server->targets().size(), 1u);
}

TEST_F(ThumbnailSourcesTest, CacheFreshnessByAgeAndSize) {
    struct Case {
        const char* what;
        std::string content;
        int64_t age;
        bool refreshed;
    };
    // 30 days are 30 * 86400 = 2592000 seconds, and an age of exactly that is already stale. The
    // empty file has age 0, so only its size can cause the new request. The "\r\n" in the first
    // case shows that cached lines are trimmed too.
    const Case cases[] = {
        {"one second short of 30 days", "Cached (USA)\r\n", 2591999, false},
        {"exactly 30 days", "Cached (USA)\n", 2592000, true},
        {"empty file, however new", "", 0, true},
    };
    for (const Case& c : cases) {
        // A new server for each case starts the request count at zero. "Fetched" and "Cached"
        // differ so that the name tells where the index came from.
        auto server =
            serve({{proxyListTarget, {200, "text/plain", "Named_Boxarts/Fetched (USA)\n"}}});
        writeCache("Named_Boxarts", c.content, c.age);
        const ThumbIndex index = list("Named_Boxarts");
        EXPECT_EQ(server->targets().size(), c.refreshed ? 1u : 0u) << c.what;
        EXPECT_EQ(byKeyNames(index),
                  std::vector<std::string>{c.refreshed ? "Fetched (USA)" : "Cached (USA)"})
            << c.what;
    }
}

TEST_F(ThumbnailSourcesTest, TreeListingWhenTheProxyHasNothing) {
    const std::string tree =
        treeReply({"Named_Boxarts", "Named_Boxarts/Game (USA).png", "Named_Boxarts/readme.txt",
                   "Named_Snaps", "Named_Snaps/Caf\\u00e9 \\/ Bar.png", "README.png"},
                  false);
    struct Case {
        const char* what;
        Reply proxy;
    };
    // The failing proxy still sends a well-formed line, which must be ignored because of the
    // status. The second reply succeeds but yields no names, and that counts as having no list.
    const Case cases[] = {
        {"proxy fails", {500, "text/plain", "Named_Boxarts/Wrong (USA)\n"}},
        {"proxy lines without a folder", {200, "text/plain", "Game (USA)\nOther\n"}},
    };
    for (const Case& c : cases) {
        // Otherwise the caches written in the first round would still be fresh, and the second
        // would make no request.
        std::filesystem::remove_all(data() + "/config/quorvex/cache");
        auto server =
            serve({{proxyListTarget, c.proxy}, {treeTarget, {200, "application/json", tree}}});
        const ThumbIndex boxes = list("Named_Boxarts");
        EXPECT_EQ(server->targets(), (std::vector<std::string>{proxyListTarget, treeTarget}))
            << c.what;
        EXPECT_EQ(byKeyNames(boxes), std::vector<std::string>{"Game (USA)"}) << c.what;
        EXPECT_EQ(qxtest::readFile(listCache("Named_Snaps")), "Caf\xC3\xA9 / Bar\n") << c.what;
        EXPECT_EQ(qxtest::readFile(listCache("Named_Titles")), "") << c.what;
    }
}

TEST_F(ThumbnailSourcesTest, TruncatedTreeTakesOnlyTheSubTreeNames) {
    // The folders get sha1, sha2 and sha3 in this order. Partial.png is in the cut-off reply
    // itself and must not reach the list, since a truncated listing is used only to find the
    // sub-trees.
    const std::string tree = treeReply(
        {"Named_Boxarts", "Named_Snaps", "Named_Titles", "Named_Boxarts/Partial.png"}, true);
    const std::string base = "/repos/libretro-thumbnails/" + thumbtest::repo + "/git/trees/";
    auto server = serve({
        {treeTarget, {200, "application/json", tree}},
        {base + sha1,
         {200, "application/json", treeReply({"Game (USA).png", "x.txt", ".png"}, false)}},
        // A failed sub-tree adds nothing for its kind; the others go on.
        {base + sha2, {500, "application/json", "{\"message\":\"oops\"}"}},
        {base + sha3, {200, "application/json", treeReply({"Game (Japan).png"}, false)}},
    });
    const ThumbIndex boxes = list("Named_Boxarts");
    // All three sub-trees are fetched though one kind was asked for, because one listing fills
    // every kind's cache.
    EXPECT_EQ(server->targets(), (std::vector<std::string>{proxyListTarget, treeTarget, base + sha1,
                                                           base + sha2, base + sha3}));
    // Paths in a sub-tree have no folder in front. "x.txt" is no PNG, and ".png" would leave an
    // empty name, so one entry remains.
    EXPECT_EQ(byKeyNames(boxes), std::vector<std::string>{"Game (USA)"});
    EXPECT_EQ(qxtest::readFile(listCache("Named_Snaps")), "");
    EXPECT_EQ(qxtest::readFile(listCache("Named_Titles")), "Game (Japan)\n");
}

TEST_F(ThumbnailSourcesTest, StaleCacheServesWhenBothSourcesFail) {
    auto server = serve({{proxyListTarget, {503, "text/plain", ""}}, {treeTarget, {403, "", ""}}});
    writeCache("Named_Boxarts", "Old Name (Europe)\n", 90 * 86400);
    EXPECT_EQ(byKeyNames(list("Named_Boxarts")), std::vector<std::string>{"Old Name (Europe)"});
    // A failed refresh must leave the old file as it was and create none for the other kinds.
    EXPECT_EQ(qxtest::readFile(listCache("Named_Boxarts")), "Old Name (Europe)\n");
    EXPECT_FALSE(qxtest::pathExists(listCache("Named_Snaps")));

    // Without a cache, and with neither source reachable, the index stays empty.
    online::setSiteBase(deadBase());
    online::setGithubApiBase(deadBase());
    // Named_Snaps is asked because it has no cache file, as checked above; Named_Boxarts would be
    // served from its stale one again.
    EXPECT_TRUE(list("Named_Snaps").byKey.empty());
}

TEST_F(ThumbnailSourcesTest, AnUntrustedServerGivesNoList) {
    auto server = serve({{proxyListTarget, {200, "text/plain", "Named_Boxarts/Game (USA)\n"}}});
    // The session is closed before the certificate file is removed and opened anew afterwards, so
    // the request runs on one that never had it.
    session_.reset();
    std::filesystem::remove(data() + "/config/quorvex/cacert.pem");
    openSession();
    EXPECT_TRUE(list("Named_Boxarts").byKey.empty());
    // The scripted reply is a good one, so the empty list comes from the connection being refused
    // before a request gets through.
    EXPECT_TRUE(server->targets().empty());
    EXPECT_FALSE(qxtest::pathExists(listCache("Named_Boxarts")));
}

TEST_F(ThumbnailSourcesTest, PictureIsSavedByteForByteFromAnEscapedAddress) {
    prepareFolder();
    // Spaces, brackets, "&" and "!" are percent-encoded, while the full stop stays as it is.
    const std::string raw = rawTarget("Named_Boxarts", "Tetris%20%28World%29%20%26%20Co.%21");
    auto server = serve({{raw, picture(pngBytes_)}});
    qxtest::writeFile(target(), "old picture");
    EXPECT_TRUE(download("Tetris (World) & Co.!"));
    EXPECT_EQ(server->targets(), std::vector<std::string>{raw});
    EXPECT_EQ(qxtest::readFile(target()), pngBytes_);
    EXPECT_FALSE(qxtest::pathExists(target() + ".part"));

    // A JPEG body passes too; the title-screen override asks the other folder.
    const std::string titleRaw = rawTarget("Named_Titles", "Tetris");
    server->script(titleRaw, {200, "image/jpeg", jpegBytes_});
    // The override changes only the folder in the address; the picture still lands at the job's
    // path, over the PNG saved before.
    EXPECT_TRUE(download("Tetris", "Named_Titles"));
    EXPECT_EQ(qxtest::readFile(target()), jpegBytes_);
}

TEST_F(ThumbnailSourcesTest, NotFoundEndsAtOnce) {
    prepareFolder();
    auto server = serve();
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(download("Tetris", "", 60000));  // a pause would show as a minute
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(30));
    // One request in all: a missing picture is a final answer, so neither a second try nor the
    // proxy follows.
    EXPECT_EQ(server->targets(), std::vector<std::string>{rawTarget("Named_Boxarts", "Tetris")});
    EXPECT_TRUE(nothingSaved());
}

// Without its folder the ".part" file can't be made: no request, no retry, and the log says why.
TEST_F(ThumbnailSourcesTest, ATargetThatCantBeWrittenEndsAtOnceAndIsLogged) {
    // Opened in the test's own data folder, where the check below can read it.
    platform::openLog(data());
    auto server = serve({{rawTarget("Named_Boxarts", "Tetris"), picture(pngBytes_)}});
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(download("Tetris", "", 60000));  // a pause would show as a minute
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(30));
    EXPECT_TRUE(server->targets().empty());
    EXPECT_NE(qxtest::readFile(data() + "/halvorn.log")
                  .find("box art: sdmc:/roms/gb/covers/Tetris.png.part can't be written"),
              std::string::npos);
    EXPECT_TRUE(nothingSaved());
}

TEST_F(ThumbnailSourcesTest, ServerErrorsRetryWithPausesThenTheProxy) {
    prepareFolder();
    const std::string raw = rawTarget("Named_Boxarts", "Tetris");
    const std::string proxy = proxyTarget("Named_Boxarts", "Tetris");
    auto server = serve({{raw, {500, "text/plain", "busy"}}, {proxy, picture(pngBytes_)}});
    // The real pauses: 800 ms, then 1600 ms.
    const auto begun = std::chrono::steady_clock::now();
    // The pause doubles after each failure: 800 ms before the second try at the raw host and 1600
    // ms before the proxy, 2400 ms together.
    const ThumbDownload context{session_.get(), &job_, &stop_, 800};
    EXPECT_TRUE(tools::downloadThumbnail(context, "Tetris", ""));
    EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(2400));
    EXPECT_EQ(server->targets(), (std::vector<std::string>{raw, raw, proxy}));
    EXPECT_EQ(qxtest::readFile(target()), pngBytes_);

    // An unreachable host is retried the same way, and the proxy failing too is a failure.
    std::filesystem::remove(target());
    server->script(proxy, {502, "text/html", "<html>bad gateway</html>"});
    online::setGithubRawBase(deadBase());
    EXPECT_FALSE(download("Tetris"));
    // One hit from the first half and one from this call. The tries at the dead raw host never
    // reach this server.
    EXPECT_EQ(server->hits(proxy), 2u);
    EXPECT_TRUE(nothingSaved());
}

TEST_F(ThumbnailSourcesTest, OnlyRealPictureDataIsAccepted) {
    prepareFolder();
    const std::string raw = rawTarget("Named_Boxarts", "Tetris");
    const std::string proxy = proxyTarget("Named_Boxarts", "Tetris");
    struct Case {
        const char* what;
        Reply reply;
    };
    // Each case breaks one condition. Good PNG bytes without a type fail, and so does an image
    // type on a page. Five bytes are less than the 8-byte PNG signature; ten hold it but end
    // before the dimensions. The declared sizes all pass the widest side allowed, 16384, the last
    // by a single pixel. A GIF is an image but not an accepted format.
    const Case cases[] = {
        {"an HTML error page", {200, "text/html", "<html>rate limited</html>"}},
        {"no content type", {200, "", pngBytes_}},
        {"an image type on a page", {200, "image/png", "<!DOCTYPE html><html></html>"}},
        {"an empty body", {200, "image/png", ""}},
        {"a PNG signature cut short", {200, "image/png", pngBytes_.substr(0, 5)}},
        // Whole replies, as far as the transfer can tell.
        {"a PNG cut at a lying length of 10", {200, "image/png", pngBytes_.substr(0, 10)}},
        {"a PNG of 50000 x 50000", {200, "image/png", qxtest::pngDeclaring(50000, 50000)}},
        {"a JPEG of 65500 x 65500", {200, "image/jpeg", qxtest::jpegDeclaring(65500, 65500)}},
        {"a PNG one pixel wider than is shown", {200, "image/png", qxtest::pngDeclaring(16385, 1)}},
        {"a GIF", {200, "image/gif", "GIF89a" + std::string(20, '\x01')}},
    };
    for (const Case& c : cases) {
        // An earlier picture has to survive a refused download, so the target may be replaced only
        // once the new data has passed.
        qxtest::writeFile(target(), "kept");
        auto server = serve({{raw, c.reply}, {proxy, c.reply}});
        // Starts at a value other than the expected one, so the check proves that the call set it.
        PictureMiss miss = PictureMiss::stopped;
        EXPECT_FALSE(download("Tetris", "", 1, &miss)) << c.what;
        EXPECT_EQ(miss, PictureMiss::noPicture) << c.what;
        EXPECT_EQ(server->targets(), (std::vector<std::string>{raw, raw, proxy})) << c.what;
        EXPECT_EQ(qxtest::readFile(target()), "kept") << c.what;
        EXPECT_FALSE(qxtest::pathExists(target() + ".part")) << c.what;
    }
}

TEST_F(ThumbnailSourcesTest, StopRequestedBeforeTheCallMakesNoRequest) {
    prepareFolder();
    auto server = serve({{rawTarget("Named_Boxarts", "Tetris"), picture(pngBytes_)}});
    // The server has a good picture ready, so only the flag can make the call fail.
    stop_ = true;
    EXPECT_FALSE(download("Tetris"));
    EXPECT_TRUE(server->targets().empty());
    EXPECT_TRUE(nothingSaved());
}

// A picture that never ends is stopped at its cap and asked for no more; one that stalls ends
// with the run's stop flag. Neither leaves a file behind.
TEST_F(ThumbnailSourcesTest, AnEndlessPictureStopsAtTheCapAndAStalledOneAtTheStop) {
    prepareFolder();
    webtest::EndlessBody endless;
    webtest::StalledBody stalled;
    // The full 8-byte PNG signature makes both bodies look like a picture at first, so the
    // transfer goes on until the cap or the stop ends it.
    const std::string signature = pngBytes_.substr(0, 8);
    webtest::LocalServer hostile(trusted_,
                                 [&](const httplib::Request& request, httplib::Response& response) {
                                     if (request.path.find("Endless") != std::string::npos) {
                                         endless.answer(response, "image/png", signature);
                                     } else {
                                         stalled.answer(response, "image/png", signature);
                                     }
                                 });
    // Both addresses lead to the same server, so its request count would show a second try as well
    // as a turn to the proxy.
    online::setGithubRawBase(hostile.base());
    online::setSiteBase(hostile.base());
    EXPECT_FALSE(download("Endless", "", 60000));  // a pause would show as a minute
    EXPECT_EQ(hostile.seen().size(), 1u);          // neither asked again nor at the proxy
    EXPECT_TRUE(endless.cutShort());
    EXPECT_LT(endless.sent(), int64_t{40} << 20);  // the 20 MiB cap, and what the socket held
    EXPECT_TRUE(nothingSaved());

    // The session from SetUp() has no flag to watch; this one can break off in the middle of a
    // transfer.
    session_ = std::make_unique<online::HttpSession>(false, &stop_);
    // Waits until the stalled answer has begun, so the stop falls during the transfer and not
    // before the request.
    std::thread stopper([&] {
        if (stalled.awaitStarted()) stop_ = true;
    });
    int32_t status = 0;
    // Called directly, without the retries around it, to see the outcome of a single transfer.
    const PictureSave save =
        tools::downloadToFile(*session_, hostile.base() + "/Stalled.png", job_.path, status);
    // A std::thread that is still joinable when destroyed ends the program.
    stopper.join();
    EXPECT_EQ(save, PictureSave::refused);
    EXPECT_TRUE(nothingSaved());
    // Done while the server still exists: hostile is declared after stalled and so destroyed
    // first, and an answer still waiting could hold up its stop.
    stalled.release();
}

TEST(ThumbnailSourceHelpers, NamesAndPaths) {
    const ScrapeJob job{"Sega - Mega Drive - Genesis", "Sonic", "sdmc:/roms/md/covers/Sonic.png",
                        "Named_Boxarts"};
    // Only the repository name turns spaces into underscores; the cache file name below keeps
    // them.
    EXPECT_EQ(tools::thumbRepositoryName(job.artName), "Sega_-_Mega_Drive_-_Genesis");
    EXPECT_EQ(tools::thumbListCachePath("sdmc:/c", job, "Named_Snaps"),
              "sdmc:/c/Sega - Mega Drive - Genesis - Named_Snaps.txt");
}

TEST_F(ThumbnailSourcesTest, MakeDirsCreatesEveryLevel) {
    tools::makeDirs("sdmc:/config/quorvex/cache/thumbs/deep");
    EXPECT_TRUE(std::filesystem::is_directory(data() + "/config/quorvex/cache/thumbs/deep"));
}
