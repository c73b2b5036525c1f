/*
 * Runs store::Updater from feed check to installed program against a local HTTPS server, with
 * throwaway folders standing for the program and its data. The archive comes first, then a feed
 * that carries its digest and a signature over build, version, address and digest, and both are
 * put up as routes. A run goes through a worker thread, so tests join it before they read the
 * final state and message, and use hooks or server callbacks to look at it midway. Requests seen
 * by the server and snapshots of the program folder show what a refused update left undone. Site
 * address, key, hooks and limits live outside the fixture and have to be put back after use.
 */
#include "store/updater.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "online/web_request.h"
#include "online/web_service.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "store/store_endpoints.h"
#include "store/update_installer.h"
#include "tests/support/hostile_replies.h"
#include "tests/support/local_https.h"
#include "tests/support/refusing_program_folder.h"
#include "tests/support/test_folders.h"
#include "tests/support/update_archives.h"
#include "tests/support/update_feed.h"

using namespace store;

namespace {

using updatetest::FeedFields;
using updatetest::feedJson;
using updatetest::hexOf;
using updatetest::sha256Hex;
using updatetest::signedLines;
using updatetest::Signer;
using updatetest::snapshot;

// Blocks a thread until released, or for a bounded 30 s so that a broken test still ends.
class Gate {
public:
    void wait() {
        // The predicate covers a release that comes before the wait, and wake-ups without cause. A
        // time-out returns just like a release, so a caller can't tell the two apart.
        std::unique_lock<std::mutex> lock(mutex_);
        condition_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        condition_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    // Nothing sets this back to false: once released, a gate lets every later wait through at
    // once.
    bool open_ = false;
};

// One canned reply. Routes that set custom pass 0 and "" for the other two fields, which the
// handler then doesn't read.
struct Route {
    int status = 200;
    std::string body;
    std::function<void(httplib::Response&)> custom;  // replaces status and body when set
};

// The signing key is made once for the suite, while the server, the routes and the archive are new
// for each test, so one test's replies can't reach another.
class UpdaterTest : public webtest::HttpsFolderTest {
protected:
    static void SetUpTestSuite() {
        HttpsFolderTest::SetUpTestSuite();
        signer_ = new Signer;
    }
    static void TearDownTestSuite() {
        delete signer_;
        HttpsFolderTest::TearDownTestSuite();
    }
    void SetUp() override {
        HttpsFolderTest::SetUp();
        trust(trusted_);
        server_ = std::make_unique<webtest::LocalServer>(
            trusted_, [this](const httplib::Request& request, httplib::Response& response) {
                // The route is copied out so that the lock is free again before the reply is made.
                // A custom reply may block on a gate or a stalled body, and the test must still be
                // able to call route() meanwhile.
                Route route;
                {
                    std::lock_guard<std::mutex> lock(routesMutex_);
                    const auto found = routes_.find(request.path);
                    if (found == routes_.end()) {
                        // A path without a route is answered as missing, so a test has to put up
                        // whatever it wants found.
                        response.status = 404;
                        return;
                    }
                    route = found->second;
                }
                if (route.custom) {
                    route.custom(response);
                    return;
                }
                response.status = route.status;
                response.set_content(route.body, "application/octet-stream");
            });
        ASSERT_TRUE(online::setSiteBase(server_->base()));
        ASSERT_TRUE(store::setUpdatePublicKey(signer_->publicHex()));
        // The installed program is a script that prints its build, so reading or running it tells
        // which build is in place.
        qxtest::writeFile(app() + "/quorvex", "#!/bin/sh\necho 198\n");
        std::filesystem::permissions(app() + "/quorvex", std::filesystem::perms(0755));
        // The size matters to the unpack limit test, which sets its limit to exactly these 100,000
        // bytes.
        writeArchive(updatetest::patterned(100000, 1));
    }
    void TearDown() override {
        // The server goes first, since its handler works through this fixture's routes and mutex.
        server_.reset();
        // These settings and hooks outlive the fixture, so the next test would inherit them. The
        // hooks also hold references to locals of the test that has just ended.
        online::setSiteBase("");
        store::setUpdatePublicKey("");
        store::setUpdaterWorkerHookForTest({});
        store::setInstallSwapHookForTest({});
        qxtest::FoldersTest::TearDown();
    }

    // The last reply given for a path wins, also while the server runs. Tests use this to replace
    // one half of what serve() put up.
    void route(const std::string& path, Route reply) {
        std::lock_guard<std::mutex> lock(routesMutex_);
        routes_[path] = std::move(reply);
    }
    // The archive the update site serves: a new program and a data file.
    void writeArchive(const std::string& dataFile) {
        const std::string path = root() + "/made/update.zip";
        // Entries sit under a top folder that the install drops: Quorvex-Halvorn/data/shipped.bin
        // ends up as data/shipped.bin in the program folder. The modes are Unix ones for a regular
        // file, 755 for the program so that it can be run and 644 for the data.
        updatetest::writeArchive(
            path, {{"Quorvex-Halvorn/quorvex", "#!/bin/sh\necho started 199\n", true, 0100755},
                   {"Quorvex-Halvorn/data/shipped.bin", dataFile, true, 0100644}});
        // The digest in the feed and the bytes served both come from this copy, so they agree
        // unless a test alters one of them.
        archive_ = qxtest::readFile(path);
    }
    // A feed for the archive, signed over the given build number (the value as it will read).
    FeedFields signedFields(int signedBuild = 199) {
        // The signature covers build, version, zip and sha256 as they stand here. A test that
        // changes one of them afterwards must sign again, or it gets a feed that fails
        // verification.
        FeedFields fields;
        fields.build = std::to_string(signedBuild);
        fields.sha256 = sha256Hex(archive_);
        fields.sig =
            signer_->sign(signedLines(signedBuild, fields.version, fields.zip, fields.sha256));
        return fields;
    }
    // The archive's path stays the same whatever build the feed names, so a feed for build 200
    // still leads to the 199 file. Call this before route() when the archive's reply is to differ,
    // as it puts the good archive back.
    void serve(const FeedFields& fields) {
        route("/download/latest-pc.json", {200, feedJson(fields), {}});
        route("/download/quorvex-halvorn-199.zip", {200, archive_, {}});
    }
    int requests(const std::string& path) {
        int count = 0;
        // The comparison adds 1 for a match and 0 otherwise. The server's list grows over the
        // whole test, so a test with several runs has to compare with an earlier count or expect
        // the total.
        for (const webtest::SeenRequest& seen : server_->seen()) count += seen.target == path;
        return count;
    }
    // The archive lies here between download and install. It is expected to be gone after a
    // finished update and after a failed one alike.
    std::string downloadFile() const {
        return data() + "/config/quorvex/update/quorvex-halvorn.zip";
    }
    // The record that an install leaves for the next session. While it names a build, that build
    // isn't installed a second time, so a test that wants a repeat removes it.
    std::string installedMark() const {
        return data() + "/config/quorvex/update/installed-build.txt";
    }
    // start() returns while the worker is still running. Only after join() are state and message
    // final and the hooks' locals free to be read.
    static void runOnce(Updater& updater) {
        updater.start(true);
        updater.join();
    }

    static inline Signer* signer_ = nullptr;
    std::unique_ptr<webtest::LocalServer> server_;
    // Guards the routes alone. Custom replies read archive_ without it, which holds because the
    // archive is written in SetUp, before a run starts.
    std::mutex routesMutex_;
    std::map<std::string, Route> routes_;
    std::string archive_;
};

TEST_F(UpdaterTest, ANewerSignedBuildIsInstalledThroughEveryState) {
    store::Updater updater;
    EXPECT_EQ(updater.state.load(), UpdaterState::Idle);
    EXPECT_EQ(updater.message(), "");

    FeedFields fields = signedFields();
    serve(fields);
    // Filled from the worker and from the server's thread without a lock. The steps can't overlap,
    // as the worker waits for the reply while the handler runs, and the test reads the list after
    // the join.
    std::vector<std::pair<UpdaterState, std::string>> states;  // as each step saw them
    bool changedAtStart = true;
    store::setUpdaterWorkerHookForTest([&] {
        states.push_back({updater.state.load(), updater.message()});
        changedAtStart = updater.changed.load();
    });
    // Has to follow serve(), which would otherwise overwrite this route with the plain archive.
    route("/download/quorvex-halvorn-199.zip",
          {0, "", [&](httplib::Response& response) {
               states.push_back({updater.state.load(), updater.message()});
               response.set_content(archive_, "application/zip");
           }});
    store::setInstallSwapHookForTest([&](const std::string& rel) {
        // Only the program's own swap is recorded, so that the swap of another file adds no second
        // Installing entry. Returning true lets the install go on.
        if (rel == "quorvex") states.push_back({updater.state.load(), updater.message()});
        return true;
    });
    runOnce(updater);

    using Step = std::pair<UpdaterState, std::string>;
    EXPECT_EQ(states,
              (std::vector<Step>{{UpdaterState::Checking, ""},
                                 {UpdaterState::Downloading, "Downloading Quorvex 0.21.0..."},
                                 {UpdaterState::Installing, "Installing Quorvex 0.21.0..."}}));
    EXPECT_FALSE(changedAtStart);
    EXPECT_EQ(updater.state.load(), UpdaterState::Updated);
    EXPECT_EQ(updater.message(), "Updated to Quorvex 0.21.0");
    // exchange reads the flag and clears it in one step, so a change set between the two can't be
    // lost.
    EXPECT_TRUE(updater.changed.exchange(false));
    EXPECT_EQ(updater.progress.load(), 1.0f);

    EXPECT_EQ(qxtest::readFile(app() + "/quorvex"), "#!/bin/sh\necho started 199\n");
    // The replaced program is kept beside the new one under this suffix, with its old content.
    EXPECT_EQ(qxtest::readFile(app() + "/quorvex.qxold"), "#!/bin/sh\necho 198\n");
    // Running the file shows more than its bytes do: the executable mode from the archive has to
    // have survived the install.
    const qxtest::ChildResult restarted = qxtest::runChild({app() + "/quorvex"});
    EXPECT_EQ(restarted.output, "started 199\n");
    // Compared inside EXPECT_TRUE so that a failure doesn't print 100,000 bytes twice.
    EXPECT_TRUE(qxtest::readFile(app() + "/data/shipped.bin") == updatetest::patterned(100000, 1));
    EXPECT_FALSE(qxtest::pathExists(downloadFile()));

    const std::vector<webtest::SeenRequest> seen = server_->seen();
    // Exactly two requests: one for the feed and one for the archive, with no second try of
    // either.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, "/download/latest-pc.json");
    EXPECT_EQ(seen[1].target, "/download/quorvex-halvorn-199.zip");
    EXPECT_EQ(seen[0].header("User-Agent"), "Quorvex-Updater");
}

TEST_F(UpdaterTest, OnlyABuildAfterThisOneIsInstalled) {
    struct Case {
        // Goes into the JSON as raw text, so quotes inside it make the value a string. The
        // signature is over the number that is read: "0199", "199 " and a quoted 199 all verify
        // against a signed 199.
        std::string build;  // as the feed writes it
        int signedBuild;
        bool goodSignature;
        UpdaterState state;
    };
    // The up-to-date cases must come first. They expect the old program on disk, and the first
    // case that installs replaces it for the rest of the test.
    const Case cases[] = {
        {"198", 198, true, UpdaterState::UpToDate},
        {"\"198\"", 198, true, UpdaterState::UpToDate},
        {"42", 42, true, UpdaterState::UpToDate},
        {"198", 198, false, UpdaterState::UpToDate},  // never asked about a signature
        {"199", 199, true, UpdaterState::Updated},
        {"\"199\"", 199, true, UpdaterState::Updated},
        {"0199", 199, true, UpdaterState::Updated},
        {"199 ", 199, true, UpdaterState::Updated},
    };
    store::Updater updater;
    for (const Case& c : cases) {
        FeedFields fields = signedFields(c.signedBuild);
        fields.build = c.build;
        // Has the length a signature needs, so the feed is still readable and verification alone
        // could object to it.
        if (!c.goodSignature) fields.sig = std::string(128, '0');
        serve(fields);
        // Each case is a first install of its build, not one that a restart failed to bring.
        std::filesystem::remove(installedMark());
        // The cases share one server, so what counts is whether this run adds a request, not the
        // total.
        const int before = requests("/download/quorvex-halvorn-199.zip");
        runOnce(updater);
        EXPECT_EQ(updater.state.load(), c.state) << c.build;
        if (c.state == UpdaterState::UpToDate) {
            EXPECT_EQ(updater.message(), "Quorvex is up to date") << c.build;
            EXPECT_EQ(requests("/download/quorvex-halvorn-199.zip"), before) << c.build;
            EXPECT_EQ(qxtest::readFile(app() + "/quorvex"), "#!/bin/sh\necho 198\n");
        } else {
            EXPECT_EQ(updater.message(), "Updated to Quorvex 0.21.0") << c.build;
            EXPECT_EQ(qxtest::readFile(app() + "/quorvex"), "#!/bin/sh\necho started 199\n");
        }
    }
}

TEST_F(UpdaterTest, AFeedThatCantBeReadIsACheckThatFailedQuietly) {
    const FeedFields good = signedFields();
    std::vector<std::pair<std::string, Route>> cases;
    // Changes one field of a good feed and leaves the signature as it was. The quiet message, and
    // not the one about signing, shows that such a feed is turned away while it is read, before
    // its signature is looked at.
    const auto feedWith = [&](const std::string& what, auto change) {
        FeedFields fields = good;
        change(fields);
        cases.push_back({what, {200, feedJson(fields), {}}});
    };
    cases.push_back({"server error", {500, feedJson(good), {}}});
    cases.push_back({"not found", {404, "", {}}});
    cases.push_back({"not json", {200, "<html>maintenance</html>", {}}});
    feedWith("sha256 of 63", [](FeedFields& f) { f.sha256.pop_back(); });
    feedWith("sha256 of 65", [](FeedFields& f) { f.sha256 += "0"; });
    feedWith("sig of 127", [](FeedFields& f) { f.sig.pop_back(); });
    feedWith("sig of 129", [](FeedFields& f) { f.sig += "0"; });
    feedWith("no zip", [](FeedFields& f) { f.zip = ""; });
    feedWith("build 0", [](FeedFields& f) { f.build = "0"; });
    feedWith("negative build", [](FeedFields& f) { f.build = "-199"; });
    // 4294967495 is 4294967296 + 199. Cut to 32 bits it would read as 199, the build that was
    // signed, and the feed would pass as good.
    feedWith("build past 32 bits", [](FeedFields& f) { f.build = "4294967495"; });
    feedWith("build not a number", [](FeedFields& f) { f.build = "\"next\""; });

    store::Updater updater;
    for (const auto& [what, reply] : cases) {
        route("/download/latest-pc.json", reply);
        // The archive is there to be had in all cases, so the count of 0 below means that it
        // wasn't asked for.
        route("/download/quorvex-halvorn-199.zip", {200, archive_, {}});
        runOnce(updater);
        EXPECT_EQ(updater.state.load(), UpdaterState::Failed) << what;
        EXPECT_EQ(updater.message(), "Couldn't check for updates") << what;
    }
    EXPECT_EQ(requests("/download/quorvex-halvorn-199.zip"), 0);
    EXPECT_EQ(qxtest::readFile(app() + "/quorvex"), "#!/bin/sh\necho 198\n");

    // A byte past the cap is told, as no feed the update site serves is that long.
    std::string tooLong = feedJson(good);
    // The padding goes in right after the opening brace. Its fixed text has 11 characters, 8
    // before the x's and 3 after, so a feed of 300 bytes gets 65537 - 300 - 11 = 65226 x's and
    // comes to 65537.
    tooLong.insert(1, "\"pad\": \"" + std::string(65537 - tooLong.size() - 11, 'x') + "\", ");
    ASSERT_EQ(tooLong.size(), 65537u);
    route("/download/latest-pc.json", {200, tooLong, {}});
    runOnce(updater);
    EXPECT_EQ(updater.state.load(), UpdaterState::Failed);
    EXPECT_EQ(updater.message(),
              "Couldn't check for updates: the server's answer was larger than 64 KB");
    EXPECT_EQ(requests("/download/quorvex-halvorn-199.zip"), 0);

    // Exactly at the cap the feed is still read.
    std::string longest = feedJson(good);
    // Same sum, one byte less: 65536 is 64 * 1024, and the bound is inclusive. The extra field
    // isn't among the signed values, so the signature still holds and the run goes on to install.
    longest.insert(1, "\"pad\": \"" + std::string(65536 - longest.size() - 11, 'x') + "\", ");
    ASSERT_EQ(longest.size(), 65536u);
    route("/download/latest-pc.json", {200, longest, {}});
    runOnce(updater);
    EXPECT_EQ(updater.state.load(), UpdaterState::Updated) << updater.message();
}

TEST_F(UpdaterTest, TheServerIsAlwaysVerified) {
    // Feed and archive are good, so trust in the server is the one thing that can fail the first
    // run.
    serve(signedFields());
    store::Updater updater;
    // Without cacert.pem the system store decides, and it doesn't know the test's certificate:
    // that is told, unlike a server out of reach.
    std::filesystem::remove(data() + "/config/quorvex/cacert.pem");
    runOnce(updater);
    EXPECT_EQ(updater.state.load(), UpdaterState::Failed);
    EXPECT_EQ(updater.message(),
              "Couldn't check for updates: the server's certificate isn't trusted");

    // Nothing listens on this port. The run fails as well, but with the bare message that names no
    // cause.
    ASSERT_TRUE(online::setSiteBase("https://127.0.0.1:" + std::to_string(webtest::deadPort())));
    runOnce(updater);
    EXPECT_EQ(updater.message(), "Couldn't check for updates");
    // The connection ended before a request was sent, so the server never got to see a path or a
    // header.
    EXPECT_TRUE(server_->seen().empty());
}

// A server that cacert.pem doesn't vouch for stays so until the user changes the file: unlike a
// feed out of reach, which the next start tries again unsaid, the check says why it failed, and
// so does the archive's download.
TEST_F(UpdaterTest, AServerThatCacertPemDoesntVouchForIsTold) {
    const std::string untrusted = "the server's certificate isn't trusted by cacert.pem";
    serve(signedFields());
    store::Updater updater;
    // The test's server keeps its own certificate; what changes is which one cacert.pem vouches
    // for.
    trust(stranger_);
    runOnce(updater);
    EXPECT_EQ(updater.state.load(), UpdaterState::Failed);
    EXPECT_EQ(updater.message(), "Couldn't check for updates: " + untrusted);
    EXPECT_TRUE(server_->seen().empty());

    // With trust restored the feed is read and verified, so the second run gets as far as the
    // archive, which lies on a server with the other certificate.
    trust(trusted_);
    webtest::LocalServer unknown(stranger_,
                                 [this](const httplib::Request&, httplib::Response& response) {
                                     response.set_content(archive_, "application/zip");
                                 });
    FeedFields elsewhere = signedFields();
    elsewhere.zip = unknown.base() + "/quorvex-halvorn-199.zip";
    // The address is one of the signed values. Without a new signature the run would end at
    // verification and never reach the other server.
    elsewhere.sig =
        signer_->sign(signedLines(199, elsewhere.version, elsewhere.zip, elsewhere.sha256));
    serve(elsewhere);
    runOnce(updater);
    EXPECT_EQ(updater.state.load(), UpdaterState::Failed);
    EXPECT_EQ(updater.message(),
              "Update download failed: " + untrusted + ". Quorvex will try again next time");
    EXPECT_TRUE(unknown.seen().empty());
    EXPECT_FALSE(qxtest::pathExists(downloadFile()));
}

TEST_F(UpdaterTest, AFeedNotSignedByTheKeyIsSkipped) {
    const FeedFields good = signedFields();
    Signer stranger;
    struct Case {
        std::string what;
        FeedFields fields;
    };
    std::vector<Case> cases;
    // The change comes after the signing. The first cases thus carry a stale or spoilt signature,
    // while the last three sign again, each with a wrong key or a wrong text.
    const auto with = [&](const std::string& what, auto change) {
        FeedFields fields = good;
        change(fields);
        cases.push_back({what, fields});
    };
    with("version changed", [](FeedFields& f) { f.version = "0.21.1"; });
    with("zip changed", [](FeedFields& f) { f.zip = "/download/other.zip"; });
    // A higher number, since a build of 198 or less would end as up to date before the signature
    // is looked at.
    with("build changed", [](FeedFields& f) { f.build = "200"; });
    with("one bit of the signature", [](FeedFields& f) { f.sig[70] ^= 0x01; });
    // The length stays 128, so this counts as a bad signature. A sig of 127 characters, by
    // contrast, makes the feed unreadable and gives the other message.
    with("not hexadecimal", [](FeedFields& f) { f.sig[0] = 'g'; });
    with("another key", [&](FeedFields& f) {
        f.sig = stranger.sign(signedLines(199, f.version, f.zip, f.sha256));
    });
    // The right key and the right values, but another tag in the signed text: a genuine signature
    // made for one platform doesn't carry over to another.
    with("another platform's tag", [&](FeedFields& f) {
        f.sig = signer_->sign(signedLines(199, f.version, f.zip, f.sha256, "quorvex-win-x64.."));
    });
    with("carriage returns", [&](FeedFields& f) {
        std::string text = signedLines(199, f.version, f.zip, f.sha256);
        // Puts a carriage return before each newline. In "a\nb" the newline is found at 1 and
        // moves to 2, so the search goes on at 3. A step of 1 would find the same newline again
        // and never end.
        for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) {
            text.insert(at, "\r");
        }
        f.sig = signer_->sign(text);
    });

    store::Updater updater;
    const auto before = snapshot(app());
    for (const Case& c : cases) {
        serve(c.fields);
        // The changed address leads to a real archive, so if the signature were passed over, the
        // update would go through and the test would notice.
        route("/download/other.zip", {200, archive_, {}});
        runOnce(updater);
        EXPECT_EQ(updater.state.load(), UpdaterState::Failed) << c.what;
        EXPECT_EQ(updater.message(), "Update skipped: it isn't signed by Quorvex") << c.what;
    }
    EXPECT_EQ(requests("/download/quorvex-halvorn-199.zip"), 0);
    EXPECT_EQ(requests("/download/other.zip"), 0);
    EXPECT_EQ(snapshot(app()), before);
}

// The shipped key is a placeholder that no private key belongs to: its bytes decode to no point
// of the curve (x * x = (y * y - 1) / (d * y * y + 1) has no root), so until a publisher sets
// the release key no feed verifies, whoever signed it.
TEST_F(UpdaterTest, TheShippedKeyIsAPlaceholderThatNoFeedVerifiesUnder) {
    // The power p - 2 gives an inverse modulo the prime p. The mask drops the top bit, which holds
    // the sign of x and isn't part of y. The last power is 1 for a square and p - 1 for a
    // non-square: modulo 7, 2 gives 8 % 7 = 1 and 3 gives 27 % 7 = 6. Exit code 0 means that y is
    // in range and x * x has no root.
    const char* script = R"(
import sys
p = 2**255 - 19
d = -121665 * pow(121666, p - 2, p) % p
y = int.from_bytes(bytes.fromhex(sys.argv[1]), "little") & ((1 << 255) - 1)
x2 = (y * y - 1) * pow(d * y * y + 1, p - 2, p) % p
sys.exit(0 if y < p and x2 != 0 and pow(x2, (p - 1) // 2, p) != 1 else 1)
)";
    const qxtest::ChildResult check =
        qxtest::runChild({"/usr/bin/python3", "-c", script, defaultUpdatePublicKey});
    EXPECT_TRUE(check.exited && check.exitCode == 0) << check.output;

    ASSERT_TRUE(setUpdatePublicKey(""));
    // The feed is the one that installs in other tests. The key is all that differs, so the
    // refusal comes from it.
    serve(signedFields());
    Updater updater;
    runOnce(updater);
    EXPECT_EQ(updater.state.load(), UpdaterState::Failed);
    EXPECT_EQ(updater.message(), "Update skipped: it isn't signed by Quorvex");
    EXPECT_EQ(requests("/download/quorvex-halvorn-199.zip"), 0);
}

TEST_F(UpdaterTest, ADownloadThatDoesntVerifyIsNeverInstalled) {
    const FeedFields good = signedFields();
    const std::string notAZip = "signed and hashed, but not an archive";
    struct Case {
        std::string what;
        FeedFields fields;
        Route archive;
        std::string message;
    };
    // The digest is right and signed as written, but in capitals. The comparison is by exact text,
    // so even the true archive doesn't match it.
    FeedFields upper = good;
    for (char& c : upper.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    upper.sig = signer_->sign(signedLines(199, upper.version, upper.zip, upper.sha256));
    // Signature and digest both fit these bytes, so the run gets past them and fails at unpacking.
    FeedFields damaged = good;
    damaged.sha256 = sha256Hex(notAZip);
    damaged.sig = signer_->sign(signedLines(199, damaged.version, damaged.zip, damaged.sha256));
    FeedFields plainHttp = good;
    plainHttp.zip = "http://127.0.0.1:" + std::to_string(webtest::deadPort()) + "/x.zip";
    plainHttp.sig = signer_->sign(signedLines(199, plainHttp.version, plainHttp.zip, good.sha256));
    std::string altered = archive_;
    // Flips one bit in the middle and keeps the length, so the digest is what gives it away.
    altered[altered.size() / 2] ^= 0x20;
    const size_t half = archive_.size() / 2;
    const Route truncated{0, "", [&](httplib::Response& response) {
                              // The reply announces the full length, then sends half of it and
                              // gives up. The client is left short of the promised bytes, which is
                              // a failed download and not a mismatch.
                              response.set_content_provider(
                                  archive_.size(), "application/zip",
                                  [this, half](size_t, size_t, httplib::DataSink& sink) {
                                      sink.write(archive_.data(), half);
                                      return false;
                                  });
                          }};
    const std::string didntMatch = "Update skipped: the download didn't match";
    const std::string downloadFailed = "Update download failed. Quorvex will try again next time";
    // The feeds are all signed over their own values, so the signature is not what stops a run
    // here. The messages tell apart a failed transfer, a wrong digest and an archive that can't be
    // read.
    const std::vector<Case> cases = {
        {"other bytes", good, {200, altered, {}}, didntMatch},
        {"upper-case digest", upper, {200, archive_, {}}, didntMatch},
        {"truncated transfer", good, truncated, downloadFailed},
        {"not found", good, {404, "gone", {}}, downloadFailed},
        {"plain http", plainHttp, {200, archive_, {}}, downloadFailed},
        {"not a zip", damaged, {200, notAZip, {}}, "Update failed: the download is damaged"},
    };

    store::Updater updater;
    const auto before = snapshot(app());
    for (const Case& c : cases) {
        serve(c.fields);
        // After serve(), which has just put the good archive under this path.
        route("/download/quorvex-halvorn-199.zip", c.archive);
        runOnce(updater);
        EXPECT_EQ(updater.state.load(), UpdaterState::Failed) << c.what;
        EXPECT_EQ(updater.message(), c.message) << c.what;
        EXPECT_FALSE(qxtest::pathExists(downloadFile())) << c.what;
        EXPECT_EQ(snapshot(app()), before) << c.what;
    }
}

TEST_F(UpdaterTest, AnAbsoluteAddressAndAMissingVersion) {
    FeedFields fields;
    // The feed leaves the version out, and the signature is made over an empty one: a missing
    // version counts as empty in the signed text. The messages then keep the space where it would
    // stand.
    fields.hasVersion = false;
    fields.version = "";
    fields.zip = server_->base() + "/mirror/q.zip";
    fields.sha256 = sha256Hex(archive_);
    fields.sig = signer_->sign(signedLines(199, "", fields.zip, fields.sha256));
    route("/download/latest-pc.json", {200, feedJson(fields), {}});
    route("/mirror/q.zip", {200, archive_, {}});
    std::string installing;
    store::Updater updater;
    // May run for more than one file. Each call stores the message of the same step, so
    // overwriting it does no harm.
    store::setInstallSwapHookForTest([&](const std::string&) {
        installing = updater.message();
        return true;
    });
    runOnce(updater);
    EXPECT_EQ(updater.state.load(), UpdaterState::Updated);
    EXPECT_EQ(updater.message(), "Updated to Quorvex ");
    EXPECT_EQ(installing, "Installing Quorvex ...");
    EXPECT_EQ(requests("/mirror/q.zip"), 1);
}

TEST_F(UpdaterTest, OneRunAtATime) {
    route("/download/latest-pc.json", {200, feedJson(signedFields(198)), {}});
    // Declared before the updater, so it is still there while the updater is being destroyed.
    // Holding the worker in the hook keeps the first run in Checking for as long as the second
    // start() takes.
    Gate gate;
    store::setUpdaterWorkerHookForTest([&] { gate.wait(); });
    store::Updater updater;
    updater.start(true);
    updater.start(true);  // still checking: ignored
    EXPECT_EQ(updater.state.load(), UpdaterState::Checking);
    // The gate stays open from here on, so the hook lets the later run straight through.
    gate.release();
    updater.join();
    EXPECT_EQ(requests("/download/latest-pc.json"), 1);
    EXPECT_EQ(updater.state.load(), UpdaterState::UpToDate);

    updater.start(true);  // a finished run is joined and a new one starts
    updater.join();
    EXPECT_EQ(requests("/download/latest-pc.json"), 2);
}

// The Store's unpack limit holds for the update too: an archive whose entries come to more is
// refused before anything is unpacked.
TEST_F(UpdaterTest, AnArchiveBeyondTheUnpackLimitIsRefused) {
    serve(signedFields());
    const auto before = snapshot(app());
    // The program's script adds 27 bytes, so the entries come to 100,027. Neither entry alone is
    // over the limit; it is their sum that is refused.
    store::setStoreUnpackLimit(100000);  // the data file alone has 100,000 bytes
    store::Updater updater;
    runOnce(updater);
    // Put back before the checks, as the limit holds for the whole process.
    store::setStoreUnpackLimit(0);
    EXPECT_EQ(updater.state.load(), UpdaterState::Failed);
    EXPECT_EQ(updater.message(), "Update failed: the download is too large to unpack");
    EXPECT_EQ(snapshot(app()), before);
    EXPECT_FALSE(qxtest::pathExists(downloadFile()));
}

// An archive server that never stops sending: the download ends at the archive's bound and says
// so, the download goes and the program stays as it was. The default bound fits a release, whose
// archive packs to some megabytes (a Debug build's to some tens).
TEST_F(UpdaterTest, AnArchiveWithoutEndStopsAtItsBoundAndIsTold) {
    // 256 << 20 is 268,435,456 bytes, or 256 MB.
    EXPECT_EQ(store::updateArchiveLimit(), int64_t{256} << 20);
    serve(signedFields());
    webtest::EndlessBody endless;
    route("/download/quorvex-halvorn-199.zip", {0, "", [&](httplib::Response& response) {
                                                    // The body begins with the real archive's first four
                                                    // bytes, and then goes on without end.
                                                    endless.answer(response, "application/zip",
                                                                   archive_.substr(0, 4));
                                                }});
    const auto before = snapshot(app());
    // 1 << 20 is 1,048,576 bytes, which the message gives as 1 MB. The small bound also keeps the
    // test short.
    store::setUpdateArchiveLimit(int64_t{1} << 20);
    store::Updater updater;
    runOnce(updater);
    store::setUpdateArchiveLimit(0);
    EXPECT_EQ(updater.state.load(), UpdaterState::Failed);
    EXPECT_EQ(updater.message(),
              "Update download failed: the server's answer was larger than 1 MB. Quorvex will try "
              "again next time");
    // The sender's view of it: the client closed the connection. What was sent may exceed the
    // bound by what was already on its way, hence the wider limit in the next check.
    EXPECT_TRUE(endless.cutShort());
    EXPECT_LT(endless.sent(), int64_t{16} << 20);  // the bound, and what the socket held
    EXPECT_FALSE(qxtest::pathExists(downloadFile()));
    EXPECT_EQ(snapshot(app()), before);
}

// A program folder the user can't write (under Program Files, or /usr): the build is never
// downloaded; the first session says why and logs it, the later ones say nothing, and once the
// folder can be written the build is installed.
TEST_F(UpdaterTest, AProgramFolderThatCantBeWrittenIsToldOnceAndNothingIsDownloaded) {
    // The log has to be open before the first session, as its line is read back below.
    platform::openLog(data());
    serve(signedFields());
    const std::string cause =
        "Quorvex's folder can't be written: " + platform::shownPath(app()) + " (permission denied)";
    const auto before = snapshot(app());
    {
        // The folder refuses writes until this block ends, so the session after it finds a
        // writable one. Where the refusal can't be brought about, the test is skipped, since its
        // runs would install the build.
        qxtest::RefusingProgramFolder refusing(app());
        if (!refusing.held()) GTEST_SKIP() << refusing.why();
        for (UpdaterState state :
             {UpdaterState::Failed, UpdaterState::UpToDate, UpdaterState::UpToDate}) {
            // A new object for each round, so whatever makes the later ones quiet is kept outside
            // the updater. The message stays the same; the state is what changes from Failed to
            // UpToDate.
            store::Updater next;  // each a session of its own
            runOnce(next);
            EXPECT_EQ(next.state.load(), state);
            EXPECT_EQ(next.message(), "Update failed: " + cause);
            EXPECT_TRUE(next.folderRefused.load());
        }
        EXPECT_EQ(snapshot(app()), before);
    }
    EXPECT_EQ(requests("/download/quorvex-halvorn-199.zip"), 0);
    const std::string log = qxtest::readFile(data() + "/halvorn.log");
    // The log carries the build number and the same cause that the user is shown.
    EXPECT_NE(log.find("update: build 199 not installed: " + cause), std::string::npos) << log;

    store::Updater writable;
    runOnce(writable);
    EXPECT_EQ(writable.state.load(), UpdaterState::Updated) << writable.message();
    EXPECT_FALSE(writable.folderRefused.load());
    EXPECT_EQ(requests("/download/quorvex-halvorn-199.zip"), 1);
}

// An install whose restart doesn't bring the feed's build (the running build here stays 198) is
// not made again: the next session says so once, the later ones quietly, and none of them
// downloads it. A newer build is installed as ever.
TEST_F(UpdaterTest, ABuildWhoseInstallDidntTakeIsInstalledOnce) {
    platform::openLog(data());
    serve(signedFields());
    {
        // Installs the build and records it. The program on disk changes, but the test process
        // goes on as build 198, which is how a restart that brought back the old build looks.
        store::Updater first;
        runOnce(first);
        ASSERT_EQ(first.state.load(), UpdaterState::Updated);
    }
    for (UpdaterState state :
         {UpdaterState::Failed, UpdaterState::UpToDate, UpdaterState::UpToDate}) {
        store::Updater next;  // each a session after a restart
        runOnce(next);
        EXPECT_EQ(next.state.load(), state);
        EXPECT_EQ(next.message(),
                  "Quorvex 0.21.0 didn't take after its restart; it won't be installed again");
    }
    EXPECT_EQ(requests("/download/quorvex-halvorn-199.zip"), 1);
    const std::string log = qxtest::readFile(data() + "/halvorn.log");
    const std::string line = "update: build 199 was installed, yet build 198 came back";
    const size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    // Searches on from just past the first hit, so that a second line from the quiet sessions
    // would be found.
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;

    // Build 200 is served under the same path as before, which is why the count for the 199 file
    // goes from 1 to 2.
    serve(signedFields(200));
    store::Updater newer;
    runOnce(newer);
    EXPECT_EQ(newer.state.load(), UpdaterState::Updated);
    EXPECT_EQ(requests("/download/quorvex-halvorn-199.zip"), 2);
}

// Quit stops the updater while the feed's server holds its reply: stop() returns once the stop
// flag reaches the transfer, and a later start runs as usual.
TEST_F(UpdaterTest, StopCutsAHeldFeedShort) {
    online::setLowSpeedLimit(1, 3600);  // only the stop may end the held feed
    webtest::StalledBody stalled;
    route("/download/latest-pc.json", {0, "", [&](httplib::Response& response) {
                                           stalled.answer(response, "application/json", "{");
                                       }});
    store::Updater updater;
    updater.start(true);
    // Without this wait stop() could come before the transfer has begun, and the test would show
    // nothing about cutting one short.
    ASSERT_TRUE(stalled.awaitStarted());
    // A safety bound only, below the feed's own 15 s time-out.
    auto stopped = std::async(std::launch::async, [&] { updater.stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    stopped.get();
    // A stopped check ends like one whose server is out of reach: failed, with no cause given.
    EXPECT_EQ(updater.state.load(), UpdaterState::Failed);
    EXPECT_EQ(updater.message(), "Couldn't check for updates");
    EXPECT_EQ(stalled.started(), 1);
    // Lets the server's handler go, which otherwise would still be holding its reply.
    stalled.release();
    online::setLowSpeedLimit(0, 0);

    // The same updater is used again, so a stop flag that stayed set would end this run as Failed.
    route("/download/latest-pc.json", {200, feedJson(signedFields(198)), {}});
    runOnce(updater);
    EXPECT_EQ(updater.state.load(), UpdaterState::UpToDate);
}

// The destructor doesn't wait out a download: it stops the transfer, then joins.
TEST_F(UpdaterTest, TheDestructorStopsARunningDownload) {
    serve(signedFields());
    Gate started;
    Gate release;
    // Set once the held reply is let go, by the gate or by its 30 s time-out. If it is still false
    // after the destructor, the destructor didn't wait for the body.
    std::atomic<bool> stallEnded{false};
    route("/download/quorvex-halvorn-199.zip",
          {0, "", [&](httplib::Response& response) {
               response.set_chunked_content_provider("application/zip",
                                                     [&](size_t offset, httplib::DataSink& sink) {
                                                         // The first call sends two bytes and reports that
                                                         // the download is under way. The next one comes with
                                                         // offset 2 and blocks, so the transfer is open but
                                                         // silent when the updater is destroyed.
                                                         if (offset == 0) {
                                                             sink.write("PK", 2);
                                                             started.release();
                                                             return true;
                                                         }
                                                         release.wait();
                                                         stallEnded = true;
                                                         return false;
                                                     });
           }});
    auto updater = std::make_unique<store::Updater>();
    updater->start(true);
    started.wait();
    updater.reset();
    // Has to be read before the gate is released, since from then on the handler may set it at any
    // moment.
    EXPECT_FALSE(stallEnded.load());
    release.release();
    server_.reset();  // its handler holds the gates
    EXPECT_FALSE(qxtest::pathExists(downloadFile()));
    EXPECT_EQ(qxtest::readFile(app() + "/quorvex"), "#!/bin/sh\necho 198\n");
}

}  // namespace
