/*
 * Runs fetchCheats from end to end against local HTTPS servers and checks its result code, the raw
 * targets that were asked for and what is left on disk. serve() starts a server with scripted
 * replies and makes it the GitHub raw base, so it has to come before fetch() unless a test sets a
 * base itself. trust() decides which certificate the client accepts, and the tests switch it to
 * turn a good server into a refused one. The download is looked for through local(), the real path
 * behind the sdmc:/ destination, and nothingLeft() also looks for the temporary .part file.
 */
#include "tools/cheat_files.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "online/github_bases.h"
#include "tests/support/child_process.h"
#include "tests/support/local_https.h"
#include "tests/support/test_folders.h"

using namespace tools;

namespace {

const std::string artName = "Nintendo - Game Boy Advance";
// The ampersand and the blanks make escaping matter: in the targets below they must arrive as %26
// and %20, while the file on disk keeps them as they are.
const std::string title = "Mario & Luigi";
const std::string folderTarget =
    "/libretro/libretro-database/master/cht/Nintendo%20-%20Game%20Boy%20Advance/";
// The five name variants, escaped byte by byte as the server sees them.
const std::vector<std::string> variantTargets = {
    folderTarget + "Mario%20%26%20Luigi.cht",
    folderTarget + "Mario%20%26%20Luigi%20%28Game%20Genie%29.cht",
    folderTarget + "Mario%20%26%20Luigi%20%28Action%20Replay%29.cht",
    folderTarget + "Mario%20%26%20Luigi%20%28GameShark%29.cht",
    folderTarget + "Mario%20%26%20Luigi%20%28Pro%20Action%20Replay%29.cht",
};

using webtest::Certificate;
using webtest::deadPort;

// A Reply left at its defaults is the 404 given for a target that is not scripted. With an empty
// location no Location header is sent.
struct Reply {
    int status = 404;
    std::string body;
    std::string location;
};

// The cheat database on the local HTTPS server: each raw target answered as scripted, 404
// otherwise.
class CheatServer {
public:
    // The handler holds this, so a CheatServer has to stay at one address while it runs; serve()
    // hands it out through a unique_ptr, which can be moved without moving the object.
    CheatServer(const Certificate& certificate, std::map<std::string, Reply> replies)
        : replies_(std::move(replies)),
          server_(certificate,
                  [this](const httplib::Request& request, httplib::Response& response) {
                      // The lookup uses the target still percent-escaped, so a name escaped in
                      // another way, such as a bare & for %26, gets the 404.
                      const auto found = replies_.find(request.target);
                      const Reply reply = found == replies_.end() ? Reply() : found->second;
                      response.status = reply.status;
                      if (!reply.location.empty()) response.set_header("Location", reply.location);
                      response.set_content(reply.body, "text/plain");
                  }) {}
    std::string base() const { return server_.base(); }
    // The raw targets asked for, in order.
    std::vector<std::string> targets() {
        std::vector<std::string> asked;
        for (const webtest::SeenRequest& request : server_.seen()) asked.push_back(request.target);
        return asked;
    }

private:
    // Declared before server_, so the map exists before the handler can run and is destroyed only
    // after the server is gone.
    const std::map<std::string, Reply> replies_;
    webtest::LocalServer server_;
};

class CheatFilesTest : public webtest::HttpsFolderTest {
protected:
    // Only the retroarch folder is made here; the folders below it are left for fetchCheats to
    // create.
    void SetUp() override {
        HttpsFolderTest::SetUp();
        trust(trusted_);
        std::filesystem::create_directories(data() + "/retroarch");
    }
    // The raw base is set through a free function and outlives the fixture, so it is set again
    // here lest the next test ask a server that is gone.
    void TearDown() override {
        online::setGithubRawBase("");
        qxtest::FoldersTest::TearDown();
    }
    // There is one base, so fetch() asks the server made last.
    std::unique_ptr<CheatServer> serve(std::map<std::string, Reply> replies = {}) {
        auto server = std::make_unique<CheatServer>(trusted_, std::move(replies));
        online::setGithubRawBase(server->base());
        return server;
    }
    int fetch() { return tools::fetchCheats(artName, title, destination); }
    std::string local() const {
        return data() + "/retroarch/cheats/" + artName + "/" + title + ".cht";
    }
    // Nothing at the destination and no temporary file beside it.
    bool nothingLeft() const {
        return !qxtest::pathExists(local()) && !qxtest::pathExists(local() + ".part");
    }

    // The same file as local(), written as the sdmc:/ path that the fetch code takes.
    const std::string destination = "sdmc:/retroarch/cheats/" + artName + "/" + title + ".cht";
};

TEST_F(CheatFilesTest, FoundFileIsSavedByteForByteAfterTheVariantsBeforeIt) {
    const char raw[] = "cheats = 1\r\ncheat0_code = \"\x00\xFF\x7F\"\n";
    // The length is passed because the content holds a NUL, where a plain C string would end; the
    // - 1 drops only the closing NUL.
    const std::string cheats(raw, sizeof raw - 1);
    // The first variant is not scripted and gets a 404, so the search passes two kinds of miss
    // before the third variant is saved. The last two are not asked for.
    auto server = serve({{variantTargets[1], {200, "<html>Not here</html>", ""}},
                         {variantTargets[2], {200, cheats, ""}}});
    EXPECT_EQ(fetch(), tools::cheatsSaved);
    const std::vector<std::string> asked(variantTargets.begin(), variantTargets.begin() + 3);
    EXPECT_EQ(server->targets(), asked);  // a 200 without "cheats" is not a find
    EXPECT_EQ(qxtest::readFile(local()), cheats);
    EXPECT_FALSE(qxtest::pathExists(local() + ".part"));
}

TEST_F(CheatFilesTest, NotInTheDatabaseAfterAllFiveVariants) {
    auto server = serve();
    EXPECT_EQ(fetch(), tools::cheatsNotInDatabase);
    EXPECT_EQ(server->targets(), variantTargets);
    EXPECT_TRUE(nothingLeft());

    EXPECT_EQ(tools::fetchCheats("", title, destination), tools::cheatsNotInDatabase);
    EXPECT_EQ(server->targets().size(), variantTargets.size());  // no request for it
}

TEST_F(CheatFilesTest, ServerFailuresAreErrorsAndStopAtOnce) {
    struct Case {
        const char* what;
        Reply reply;
    };
    // The 500 and the oversized reply both carry "cheats", so it is the status or the length that
    // turns them down, not the text.
    const Case cases[] = {
        {"server error", {500, "cheats", ""}},
        {"throttled", {429, "", ""}},
        {"body past 4 MiB", {200, "cheats" + std::string(5 * 1024 * 1024, 'x'), ""}},
    };
    for (const Case& c : cases) {
        auto server = serve({{variantTargets[0], c.reply}});
        EXPECT_EQ(fetch(), tools::cheatsError) << c.what;
        // Unlike a 404, an error does not lead on to the next variant: one request, not five.
        EXPECT_EQ(server->targets().size(), 1u) << c.what;
        EXPECT_TRUE(nothingLeft()) << c.what;
    }
}

TEST_F(CheatFilesTest, UnreachableOrUntrustedServersAreErrors) {
    online::setGithubRawBase("https://127.0.0.1:" + std::to_string(deadPort()));
    EXPECT_EQ(fetch(), tools::cheatsError);

    // This reply would be saved if the connection were accepted, as the last call of the test
    // shows once the right certificate is back.
    auto server = serve({{variantTargets[0], {200, "cheats = 0\n", ""}}});
    trust(stranger_);  // a cacert.pem that does not vouch for this server
    EXPECT_EQ(fetch(), tools::cheatsError);
    std::filesystem::remove(data() + "/config/quorvex/cacert.pem");  // the system store neither
    EXPECT_EQ(fetch(), tools::cheatsError);
    EXPECT_TRUE(server->targets().empty());  // refused before any request was sent
    EXPECT_TRUE(nothingLeft());

    trust(trusted_);
    EXPECT_EQ(fetch(), tools::cheatsSaved);
}

TEST_F(CheatFilesTest, AFailedWriteLeavesNoPartialCheatFile) {
    auto server = serve({{variantTargets[0], {200, "cheats = 0\n", ""}}});
    // The rename can't replace a folder standing at the destination.
    std::filesystem::create_directories(local() + "/blocker");
    EXPECT_EQ(fetch(), tools::cheatsError);
    EXPECT_FALSE(qxtest::pathExists(local() + ".part"));
    EXPECT_TRUE(std::filesystem::is_directory(local()));
    std::filesystem::remove_all(data() + "/retroarch/cheats");

    // The folders can't be made where a file stands in their way.
    qxtest::writeFile(data() + "/retroarch/cheats", "not a folder");
    EXPECT_EQ(fetch(), tools::cheatsError);
    std::filesystem::remove(data() + "/retroarch/cheats");

    // A short write, as on a full disk, leaves neither a truncated file nor the temporary one.
    const std::string large = "cheats = 9\n" + std::string(20000, '#');
    // The reply is 11 + 20000 = 20011 bytes, well over the 4096 handed to the child.
    server = serve({{variantTargets[0], {200, large, ""}}});
    // The base set by serve() holds in this process only, so the child gets the server's address
    // as an argument.
    const qxtest::ChildResult limited =
        qxtest::runChild({qxtest::testProgram("cheat_fetch_limited"), app(), data(), server->base(),
                          artName, title, destination, "4096"});
    EXPECT_TRUE(limited.exited && limited.exitCode == tools::cheatsError) << limited.output;
    EXPECT_TRUE(nothingLeft());

    // After an error the next launch asks again and gets the whole file.
    EXPECT_EQ(fetch(), tools::cheatsSaved);
    EXPECT_EQ(qxtest::readFile(local()), large);
}

TEST_F(CheatFilesTest, RedirectsAreFollowedOnlyOnHttps) {
    // A plain-http server that would hand out the file if the redirect were followed.
    webtest::LocalServer plain([](const httplib::Request&, httplib::Response& response) {
        response.set_content("cheats = 0\n", "text/plain");
    });
    const std::string plainTarget = plain.base() + "/x.cht";
    {
        auto server = serve({{variantTargets[0], {302, "", plainTarget}}});
        EXPECT_EQ(fetch(), tools::cheatsError);
        EXPECT_TRUE(nothingLeft());
    }
    {
        auto server = serve({{"/moved.cht", {200, "cheats = 2\n", ""}}});
        // The order of the two serve() calls matters: this one makes moved the base, while server
        // stays up as the redirect's destination.
        auto moved = serve({{variantTargets[0], {301, "", server->base() + "/moved.cht"}}});
        EXPECT_EQ(fetch(), tools::cheatsSaved);
        EXPECT_EQ(qxtest::readFile(local()), "cheats = 2\n");
    }
    // The error above would not prove that the plain server was left alone; an empty list of
    // requests does.
    EXPECT_TRUE(plain.seen().empty());
}

TEST_F(CheatFilesTest, AFileOfMoreThan4MiBIsAnError) {
    // The first line is 11 bytes long, so the body is 4194304 bytes, exactly 4 MiB, and is still
    // accepted. One x more is refused.
    const std::string largest = "cheats = 1\n" + std::string(4194304 - 11, 'x');
    auto server = serve({{variantTargets[0], {200, largest, ""}}});
    EXPECT_EQ(fetch(), tools::cheatsSaved);
    // EXPECT_TRUE on the comparison keeps gtest from printing the 4 MiB strings on a failure, as
    // EXPECT_EQ would.
    EXPECT_TRUE(qxtest::readFile(local()) == largest);

    // Without this, nothingLeft() would see the file saved by the first fetch.
    std::filesystem::remove(local());
    server = serve({{variantTargets[0], {200, largest + "x", ""}}});
    EXPECT_EQ(fetch(), tools::cheatsError);
    EXPECT_TRUE(nothingLeft());
}

}  // namespace
