/*
 * Runs the report sender against a local HTTPS server and checks which requests arrive and which
 * files change on disk. A test calls serve to start the endpoint, writes logs or launch counts
 * with chosen file times, then calls session, which sends and waits. After that it compares seen()
 * with the marker files in the cache folder. The markers carry state from one session to the next,
 * so several sessions in one test play successive program starts. Request bodies are decoded by a
 * Python child process, independently of the code that wrote them.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "online/reports.h"
#include "online/web_request.h"
#include "online/web_service.h"
#include "platform/path_mapping.h"
#include "tests/online/hex_bytes.h"
#include "tests/support/hostile_replies.h"
#include "tests/support/local_https.h"
#include "tests/support/test_folders.h"

using namespace online;

namespace {

using webtest::Certificate;
using webtest::LocalServer;
using webtest::SeenRequest;

// A fixed file time, because the crash markers store the log's time as text and the tests compare
// that text exactly.
const int64_t logTime = 1700000000;
// The user's home folder in this system's form; HOME names it on Linux, USERPROFILE on Windows.
const std::string testHome =
    platform::isAbsolutePath("/home") ? "/home/qx-report-tester" : "C:\\Users\\qx-report-tester";
// Both names are set on either system, so the tests need no branch for the one that is read there.
const char* const homeVariables[] = {"HOME", "USERPROFILE"};
// Ends without a closing line, which is what makes it count as a crash. It holds one quoted path
// with a blank in it and one bare path that runs to the end of its line.
const char* const crashLog =
    "loading \"sdmc:/roms/gba/Secret Quest.gba\"\n"
    "core sdmc:/switch/quorvex/cores/mgba_libretro\n"
    "running frames\n";

// Python's strict JSON reader as the oracle: the body must be UTF-8 and valid JSON. Gives the
// top-level members in their order, strings decoded and anything else as compact JSON.
const char* const jsonOracle = R"(
import json, sys
members = json.loads(open(sys.argv[1], 'rb').read().decode('utf-8'), object_pairs_hook=list)
with open(sys.argv[2], 'w') as out:
    for key, value in members:
        if isinstance(value, list):
            value = json.dumps(dict(value), separators=(',', ':'), ensure_ascii=False)
        elif not isinstance(value, str):
            value = json.dumps(value)
        out.write(key.encode('utf-8').hex() + '\t' + value.encode('utf-8').hex() + '\n')
)";

using Members = std::vector<std::pair<std::string, std::string>>;

// The oracle writes names and values as hex so that tabs and newlines inside a log can't be taken
// for its own separators.
std::string fromHex(const std::string& hex) {
    const std::vector<uint8_t> bytes = qxtest::bytesFromHex(hex);
    return std::string(bytes.begin(), bytes.end());
}

class ReportSendingTest : public webtest::HttpsFolderTest {
protected:
    // Points the home variables at an invented folder, so that the tests know which home path must
    // vanish from a log. The old values are copied into strings before setenv, which may
    // invalidate the pointer getenv gave.
    void SetUp() override {
        HttpsFolderTest::SetUp();
        trust(trusted_);
        for (const char* name : homeVariables) {
            const char* value = std::getenv(name);
            savedHomes_.emplace_back(name,
                                     value ? std::optional<std::string>(value) : std::nullopt);
            setenv(name, testHome.c_str(), 1);
        }
    }
    // The join comes first: a report thread still running would otherwise lose its server and see
    // the site base and home variables change under it.
    void TearDown() override {
        online::Reports::join();
        online::Reports::setJoinHookForTest({});
        server_.reset();
        online::setSiteBase("");
        for (const auto& [name, value] : savedHomes_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                // A variable that was unset before is removed again, since an empty value is not
                // the same as none.
                unsetenv(name.c_str());
            }
        }
        qxtest::FoldersTest::TearDown();
    }

    // The report endpoint: answers `status` (or what the handler says) and keeps every request.
    void serve(const Certificate& certificate, webtest::Handler handler = {}) {
        // The handler is copied into the server's callback, so a temporary lambda may be passed.
        // Anything that lambda captures by reference must still outlive the server's use of it.
        server_ = std::make_unique<LocalServer>(
            certificate,
            [this, handler](const httplib::Request& request, httplib::Response& response) {
                if (handler) {
                    handler(request, response);
                } else {
                    response.status = status_;
                    response.set_content("{\"ok\":true}", "application/json");
                }
            });
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(online::setSiteBase(server_->base()));
    }
    void serve() { serve(trusted_); }
    // Needs serve first, as server_ is null until then. The list grows over the whole test, so
    // later checks count from the requests already made.
    std::vector<SeenRequest> seen() { return server_->seen(); }

    // sendDue as the UI session calls it, then the end of the session.
    void session(bool crashReports, bool usageStats) {
        // sendDue may return while the post is still running. Only after the join are the request
        // list and the marker files final.
        online::Reports::sendDue(crashReports, usageStats, 198, "0.20.3");
        online::Reports::join();
    }

    std::string cache() const { return data() + "/config/quorvex/cache"; }
    std::string marker(const char* name) const { return qxtest::readFile(cache() + "/" + name); }
    bool hasMarker(const char* name) const { return qxtest::pathExists(cache() + "/" + name); }

    void writeWithTime(const std::string& path, const std::string& text, int64_t mtime) {
        qxtest::writeFileWithTime(path, text, mtime);
    }
    // The modification time matters as much as the text: it is what the marker records, so the
    // same text with a new time is a new crash.
    void writeRunnerLog(const std::string& text, int64_t mtime = logTime) {
        writeWithTime(data() + "/config/quorvex-pellion/last-run.log", text, mtime);
    }
    // The age is carried by the file's time, not its text. Were the "1" read as a time, usage
    // would look decades overdue and the check within the week would fail.
    void markUsageSent(int64_t secondsAgo) {
        writeWithTime(cache() + "/usage-sent.txt", "1",
                      static_cast<int64_t>(std::time(nullptr)) - secondsAgo);
    }

    // Gives the members in the order they were sent. Numbers and objects come back as JSON text,
    // so build reads "198" and launches reads as one compact object.
    Members parse(const std::string& body) {
        const std::string bodyFile = root() + "/body.json";
        const std::string membersFile = root() + "/members.txt";
        qxtest::writeFile(bodyFile, body);
        // Without this, a failed Python run could leave the members of an earlier body to be read
        // as this one's.
        std::filesystem::remove(membersFile);
        // After -c the script's own arguments start at sys.argv[1], here the body file, followed
        // by the file it writes.
        const qxtest::ChildResult result =
            qxtest::runChild({"/usr/bin/python3", "-c", jsonOracle, bodyFile, membersFile});
        EXPECT_TRUE(result.exited && result.exitCode == 0) << result.output << "\n" << body;
        Members members;
        std::istringstream lines(qxtest::readFile(membersFile));
        std::string line;
        while (std::getline(lines, line)) {
            const size_t tab = line.find('\t');
            members.emplace_back(fromHex(line.substr(0, tab)), fromHex(line.substr(tab + 1)));
        }
        return members;
    }
    void expectReportRequest(const SeenRequest& request, const char* kind) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, std::string("/api/report/") + kind);
        EXPECT_EQ(request.header("User-Agent"), "Quorvex-Reports");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        // The length is in bytes, not characters, which differ once a body holds UTF-8 such as
        // "\xC3\xA9".
        EXPECT_EQ(request.header("Content-Length"), std::to_string(request.body.size()));
    }

    std::unique_ptr<LocalServer> server_;
    // Atomic because the test sets it while the server's threads read it.
    std::atomic<int> status_{200};
    // Read only by a handler that a test passes in; the default answer ignores it.
    std::atomic<bool> redirect_{false};
    // An empty optional means that the variable was not set at all.
    std::vector<std::pair<std::string, std::optional<std::string>>> savedHomes_;
};

TEST_F(ReportSendingTest, ARunnerCrashIsSentOnceWithItsFoldersStripped) {
    serve();
    // Longer than the excerpt: only its last 40000 bytes go out.
    const std::string lines = std::string(crashLog) + "config " + platform::dataFolder +
                              "/config/retroarch.cfg\n" + "save \"" + testHome +
                              "/games/saves/Secret Quest.srm\" failed\tcode 5\r\n" +
                              "caf\xC3\xA9 \xFF crashed\n";
    // Sized so that filler, one newline and lines make exactly 40000 bytes. The excerpt then
    // begins at the first 'x', and the 5000 'y' before it must stay out. Cutting comes before
    // stripping: stripping first would shorten the text and let some 'y' in.
    const std::string filler(40000 - lines.size() - 1, 'x');
    writeRunnerLog(std::string(5000, 'y') + "\n" + filler + "\n" + lines);
    ASSERT_TRUE(online::Reports::lastGameCrashed());

    session(true, false);
    const std::vector<SeenRequest> requests = seen();
    ASSERT_EQ(requests.size(), 1u);
    expectReportRequest(requests[0], "crash");
    const std::string& body = requests[0].body;
    for (const std::string& secret :
         {std::string("sdmc:"), platform::dataFolder, testHome, std::string("yyy")}) {
        EXPECT_EQ(body.find(secret), std::string::npos) << secret;
    }
    // Besides the paths, two bytes change: the '\r' before the newline is dropped, and the lone
    // 0xFF, which is not UTF-8, arrives as U+FFFD (EF BF BD).
    const Members expected = {
        {"build", "198"},
        {"version", "0.20.3"},
        {"source", "quorvex-pellion"},
        {"log", filler + "\nloading \"Secret Quest.gba\"\ncore mgba_libretro\nrunning frames\n"
                         "config retroarch.cfg\nsave \"Secret Quest.srm\" failed\tcode 5\n"
                         "caf\xC3\xA9 \xEF\xBF\xBD crashed\n"},
    };
    EXPECT_EQ(parse(body), expected);
    // parse gives a number and a string the same text, so only the raw bytes show that build goes
    // out as a bare number and that no blanks are written.
    const std::string start =
        "{\"build\":198,\"version\":\"0.20.3\",\"source\":\"quorvex-pellion\",\"log\":\"";
    EXPECT_EQ(body.substr(0, start.size()), start);

    EXPECT_EQ(marker("crash-reported.txt"), std::to_string(logTime));
    EXPECT_FALSE(online::Reports::lastGameCrashed());
    // The temporary name must not stay behind once the marker is written.
    EXPECT_FALSE(hasMarker("crash-reported.txt.part"));
    session(true, true);  // nothing new: no second report, not even with usage on
    EXPECT_EQ(seen().size(), 1u);

    // The runner writing a new log is a new crash.
    writeRunnerLog("running\n", logTime + 60);
    session(true, false);
    ASSERT_EQ(seen().size(), 2u);
    // The log is the last member, so back() is its text.
    EXPECT_EQ(parse(seen()[1].body).back().second, "running\n");
    EXPECT_EQ(marker("crash-reported.txt"), std::to_string(logTime + 60));
}

// Switching crash reports off settles a pending crash instead of keeping it: the marker is written
// although nothing is sent.
TEST_F(ReportSendingTest, WithCrashReportsOffAPendingCrashIsDismissed) {
    serve();
    writeRunnerLog(crashLog);
    writeWithTime(data() + "/dolphin-nx.log", "dolphin ran\n", logTime);
    ASSERT_TRUE(online::Reports::lastGameCrashed());

    session(false, false);
    EXPECT_TRUE(seen().empty());
    EXPECT_EQ(marker("crash-reported.txt"), std::to_string(logTime));
    EXPECT_FALSE(online::Reports::lastGameCrashed());

    // Turned on later, the old crash is never sent; the Dolphin log, unseen so far, is.
    session(true, false);
    // The single request is the Dolphin log. The session with reports off marked the runner's
    // crash but left this log unmarked, so it is still due.
    ASSERT_EQ(seen().size(), 1u);
    const Members members = parse(seen()[0].body);
    EXPECT_EQ(members[2].second, "dolphin-nx");
    EXPECT_EQ(members[3].second, "dolphin ran\n");

    // A crash dismissed while usage statistics still go out.
    writeRunnerLog(crashLog, logTime + 5);
    // With no usage-sent.txt the counts are due at once.
    qxtest::writeFile(cache() + "/usage.tsv", "retroarch\t3\n");
    session(false, true);
    ASSERT_EQ(seen().size(), 2u);
    expectReportRequest(seen()[1], "usage");
    EXPECT_EQ(marker("crash-reported.txt"), std::to_string(logTime + 5));
}

// Dolphin logs are looked for in the tree under switch/dolphin and at the data root. The newest
// wins, and on equal times the one in the tree.
TEST_F(ReportSendingTest, TheNewestDolphinLogIsSentOnceAfterTheRunnerCrash) {
    serve();
    writeRunnerLog(crashLog);
    const std::string tree = data() + "/switch/dolphin";
    writeWithTime(tree + "/User/Logs/old.log", "old\n", logTime - 100);
    writeWithTime(tree + "/User/Logs/dolphin.log", "dolphin at sdmc:/switch/dolphin/x.iso\n",
                  logTime);
    writeWithTime(data() + "/dolphin-nx.log", "same time: the tree wins\n", logTime);

    session(true, false);
    const std::vector<SeenRequest> requests = seen();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(parse(requests[0].body)[2].second, "quorvex-pellion");
    expectReportRequest(requests[1], "crash");
    const Members dolphin = {{"build", "198"},
                             {"version", "0.20.3"},
                             {"source", "dolphin-nx"},
                             {"log", "dolphin at x.iso\n"}};
    EXPECT_EQ(parse(requests[1].body), dolphin);
    // Dolphin has a marker of its own. Both logs here carry the same time, so with a shared marker
    // the runner's report would make the Dolphin log look already sent.
    EXPECT_EQ(marker("dolphin-log-reported.txt"), std::to_string(logTime));

    session(true, false);
    EXPECT_EQ(seen().size(), 2u);
    // The root log, strictly newer, takes over.
    writeWithTime(data() + "/dolphin-nx.log", "newer\n", logTime + 1);
    session(true, false);
    ASSERT_EQ(seen().size(), 3u);
    EXPECT_EQ(parse(seen()[2].body)[3].second, "newer\n");
    EXPECT_EQ(marker("dolphin-log-reported.txt"), std::to_string(logTime + 1));
}

TEST_F(ReportSendingTest, UsageIsSentAfterAWeekAndEmptiedOnlyWhenAccepted) {
    serve();
    const std::string counts = "Dolphin_Emu\t2\nretroarch\t1\n\xC3\xA9mu\t4\n";
    qxtest::writeFile(cache() + "/usage.tsv", counts);

    // 604800 seconds are seven days; an hour less leaves room for a slow run.
    markUsageSent(604800 - 3600);  // within the week
    session(false, true);
    EXPECT_TRUE(seen().empty());
    session(true, false);  // usage off: never sent
    EXPECT_TRUE(seen().empty());

    markUsageSent(604801);
    status_ = 500;
    // The refusal must leave the time of usage-sent.txt alone as well, or the retry below would
    // have to wait another week.
    session(false, true);
    ASSERT_EQ(seen().size(), 1u);
    EXPECT_EQ(qxtest::readFile(cache() + "/usage.tsv"), counts);  // refused: kept

    status_ = 200;
    // Taken before the session, so that the time written to the marker can't be earlier. The 600
    // seconds allowed above it are slack for a slow machine.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    session(false, true);
    ASSERT_EQ(seen().size(), 2u);
    expectReportRequest(seen()[1], "usage");
    EXPECT_EQ(seen()[1].body,
              "{\"build\":198,\"version\":\"0.20.3\",\"launches\":{\"Dolphin_Emu\":2,"
              "\"retroarch\":1,\"\xC3\xA9mu\":4}}");
    const Members expected = {{"build", "198"},
                              {"version", "0.20.3"},
                              {"launches", "{\"Dolphin_Emu\":2,\"retroarch\":1,\"\xC3\xA9mu\":4}"}};
    EXPECT_EQ(parse(seen()[1].body), expected);
    // Checked apart from the content, because the file is emptied, not deleted.
    EXPECT_TRUE(qxtest::pathExists(cache() + "/usage.tsv"));
    EXPECT_EQ(qxtest::readFile(cache() + "/usage.tsv"), "");
    const int64_t sentAt = std::stoll(marker("usage-sent.txt"));
    EXPECT_GE(sentAt, before);
    EXPECT_LE(sentAt, before + 600);

    // The week starts again.
    online::Reports::countLaunch("retroarch");
    // There is a count to send again, so only the fresh usage-sent.txt holds the report back.
    session(false, true);
    EXPECT_EQ(seen().size(), 2u);
}

// A missing and an empty usage.tsv are treated alike. Writing usage-sent.txt here would make the
// first real counts wait a week for nothing.
TEST_F(ReportSendingTest, NothingToCountSendsNothingAndLeavesTheWeekAlone) {
    serve();
    session(false, true);  // no usage.tsv, no usage-sent.txt
    qxtest::writeFile(cache() + "/usage.tsv", "");
    session(true, true);
    EXPECT_TRUE(seen().empty());
    EXPECT_FALSE(hasMarker("usage-sent.txt"));
}

TEST_F(ReportSendingTest, ALaunchCountedWhileTheReportIsOnItsWayStays) {
    // Counts two launches while the sender still waits for this answer, so countLaunch must not
    // wait for the post to end.
    serve(trusted_, [](const httplib::Request&, httplib::Response& response) {
        online::Reports::countLaunch("retroarch");
        online::Reports::countLaunch("mgba_libretro.so");
        response.status = 200;
    });
    qxtest::writeFile(cache() + "/usage.tsv", "retroarch\t3\nstella\t1\n");
    session(false, true);
    ASSERT_EQ(seen().size(), 1u);
    // Only what was sent is taken off. retroarch had 3, gained 1 and loses 3, leaving 1; stella
    // falls from 1 to 0 and its line goes; mgba_libretro.so was not in the report and keeps its 1.
    EXPECT_EQ(qxtest::readFile(cache() + "/usage.tsv"), "mgba_libretro.so\t1\nretroarch\t1\n");
    EXPECT_TRUE(hasMarker("usage-sent.txt"));
}

TEST_F(ReportSendingTest, AReportThatIsNotAcceptedKeepsEveryMarker) {
    const std::string counts = "retroarch\t2\n";
    struct Case {
        const char* what;
        int status;
        bool redirect;
    };
    // Only a plain 200 counts as accepted. In the last case the target of the redirect would
    // answer 200, so following it would wrongly clear the markers.
    const Case cases[] = {
        {"server error", 500, false},
        {"not found", 404, false},
        {"created is not 200", 201, false},
        {"redirect to an accepting address", 302, true},
    };
    serve(trusted_, [this](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/taken") {
            response.status = 200;
        } else if (redirect_) {
            response.set_redirect("/taken", 302);
        } else {
            response.status = status_;
        }
    });
    writeRunnerLog(crashLog);
    writeWithTime(data() + "/dolphin-nx.log", "dolphin\n", logTime);
    qxtest::writeFile(cache() + "/usage.tsv", counts);
    // Requests seen before the current case. Each case adds three, so it runs 0, 3, 6, 9 and ends
    // at 12; the accepted session then brings the total to 15.
    size_t sent = 0;
    for (const Case& c : cases) {
        status_ = c.status;
        redirect_ = c.redirect;
        session(true, true);
        const std::vector<SeenRequest> requests = seen();
        // A refused report doesn't stop the ones after it.
        ASSERT_EQ(requests.size(), sent + 3) << c.what;  // runner, Dolphin, usage: each tried once
        for (size_t i = sent; i < requests.size(); ++i) {
            EXPECT_NE(requests[i].target, "/taken") << c.what;
        }
        sent = requests.size();
        EXPECT_TRUE(online::Reports::lastGameCrashed()) << c.what;
        EXPECT_FALSE(hasMarker("crash-reported.txt")) << c.what;
        EXPECT_FALSE(hasMarker("dolphin-log-reported.txt")) << c.what;
        EXPECT_FALSE(hasMarker("usage-sent.txt")) << c.what;
        EXPECT_EQ(qxtest::readFile(cache() + "/usage.tsv"), counts) << c.what;
    }
    // Tried again at the next start, and accepted.
    status_ = 200;
    redirect_ = false;
    session(true, true);
    EXPECT_EQ(seen().size(), sent + 3);
    EXPECT_FALSE(online::Reports::lastGameCrashed());
    EXPECT_EQ(marker("dolphin-log-reported.txt"), std::to_string(logTime));
    EXPECT_EQ(qxtest::readFile(cache() + "/usage.tsv"), "");
}

TEST_F(ReportSendingTest, AnUntrustedCertificateSendsNothing) {
    serve(stranger_);  // cacert.pem holds another certificate
    writeRunnerLog(crashLog);
    qxtest::writeFile(cache() + "/usage.tsv", "retroarch\t2\n");
    session(true, true);
    // Whatever the server may have recorded, no report may be among it: the handshake has to fail
    // before a body is sent.
    for (const SeenRequest& request : seen()) EXPECT_NE(request.method, "POST");
    EXPECT_TRUE(online::Reports::lastGameCrashed());
    EXPECT_FALSE(hasMarker("usage-sent.txt"));
    EXPECT_EQ(qxtest::readFile(cache() + "/usage.tsv"), "retroarch\t2\n");
    // Asks postReport directly, since a session shows a failure only through its missing markers.
    EXPECT_FALSE(online::Reports::postReport(server_->base(), "crash", "{}"));

    // The same endpoint, trusted, accepts.
    qxtest::writeFile(data() + "/config/quorvex/cacert.pem", qxtest::readFile(stranger_.cert));
    EXPECT_TRUE(online::Reports::postReport(server_->base(), "crash", "{}"));
}

// An answer that never ends is no acceptance: the post ends at its bound, long before the
// endpoint's time limit would.
TEST_F(ReportSendingTest, AnAnswerWithoutEndIsNotAnAcceptance) {
    // Declared before the server, whose handler refers to it, so that it is destroyed after it.
    webtest::EndlessBody endless;
    LocalServer hostile(trusted_, [&](const httplib::Request&, httplib::Response& response) {
        endless.answer(response, "application/json", "{\"ok\":true,\"pad\":\"");
    });
    EXPECT_FALSE(online::Reports::postReport(hostile.base(), "crash", "{}"));
    EXPECT_TRUE(endless.cutShort());
    EXPECT_LT(endless.sent(), 4 * online::jsonReplyLimit);  // the bound, and what the socket held
}

// join must be harmless before any report has started and when repeated after one has ended.
TEST_F(ReportSendingTest, JoinWithoutAThreadAndNothingDue) {
    online::Reports::join();
    online::Reports::join();
    serve();
    session(true, true);  // no runner log, no Dolphin log, no counts
    online::Reports::join();
    EXPECT_TRUE(seen().empty());
    EXPECT_FALSE(std::filesystem::exists(cache()));  // nothing was even written
}

TEST_F(ReportSendingTest, ASecondSendDueWaitsForTheRunningReportAndSendsNothingTwice) {
    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false;
    bool release = false;
    // Holds the first report open until the test sets release. The wait ends after 15 seconds, so
    // a failing run can't hang here. A second request would pass straight through and show up in
    // seen().
    serve(trusted_, [&](const httplib::Request&, httplib::Response& response) {
        std::unique_lock<std::mutex> lock(mutex);
        arrived = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(15), [&] { return release; });
        response.status = 200;
    });
    writeRunnerLog(crashLog);

    online::Reports::sendDue(true, false, 198, "0.20.3");  // returns while the report is on its way
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return arrived; }));
    }
    bool waiting = false;
    // Set only after the first sendDue, so that waiting is raised by the second call. The hook
    // runs on that call's thread and can take the mutex because the test gives it up inside
    // wait_for.
    online::Reports::setJoinHookForTest([&] {
        std::lock_guard<std::mutex> lock(mutex);
        waiting = true;
        changed.notify_all();
    });
    // Needs its own thread, because the call blocks until the test releases the server.
    std::thread second([&] { online::Reports::sendDue(true, false, 198, "0.20.3"); });
    {
        // The second call waits for the report, still held by the server, before it decides.
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return waiting; }));
        // Set only once the second call is known to be waiting. Had that call decided earlier, it
        // would have found no marker yet and sent the same crash again.
        release = true;
    }
    changed.notify_all();
    // Ends the thread that made the second call; the join after it waits for a report which that
    // call might have started.
    second.join();
    online::Reports::join();
    EXPECT_EQ(seen().size(), 1u);
    EXPECT_EQ(marker("crash-reported.txt"), std::to_string(logTime));
}

// Needs a child process, since the end of a program is what is tested. Destroying a std::thread
// that is still joinable ends a program through std::terminate, which would show here as a signal
// instead of an exit code.
TEST_F(ReportSendingTest, AProgramThatEndsWithoutJoiningStillEndsNormally) {
    writeRunnerLog(crashLog);
    const std::string base = "https://127.0.0.1:" + std::to_string(webtest::deadPort());
    // The child gets this test's folders, so it finds the crash log written above and has a report
    // to start. Exit code 0 also shows that its arguments and base address were taken, as it
    // returns 2 or 3 otherwise.
    const qxtest::ChildResult result =
        qxtest::runChild({qxtest::testProgram("report_exit_unjoined"), app(), data(), base});
    EXPECT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(online::Reports::lastGameCrashed());  // not accepted: still pending
}

}  // namespace
