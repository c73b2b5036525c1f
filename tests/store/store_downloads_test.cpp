/*
 * Runs the store's downloads and version lookups against real HTTPS servers on this machine, so
 * that redirects, certificates, chunked bodies and stalls are the true ones. A request goes
 * through fetchUrl or downloadToFile, which fill a FetchResult with the status, the body, the last
 * response's Last-Modified and an error text; the servers record what they were asked, so tests
 * can also prove that no request was made. Lookups are built on top: fetchRelease asks a proxy and
 * then the REST API, and latestModuleVersion turns the answers into a version, remembering them in
 * a cache. Trust, base addresses and limits are process-wide, so they are set before a transfer
 * starts and put back afterwards.
 */
#include "store/store_downloads.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/web_request.h"
#include "online/web_service.h"
#include "platform/platform_names.h"
#include "store/store_endpoints.h"
#include "tests/support/local_https.h"
#include "tests/support/store_sources.h"
#include "tests/support/test_folders.h"

using namespace store;

namespace {

using webtest::Certificate;
using webtest::LocalServer;
using webtest::SeenRequest;

// Compared as plain text throughout; no test expects the date to be parsed or rewritten.
const std::string stamp = "Tue, 05 Mar 2024 10:00:00 GMT";

// Every byte value, NULs included, so a body cut at a NUL or re-encoded shows.
std::string binaryBytes(size_t size) {
    std::string bytes(size, '\0');
    // Since 7 is odd, each full block of 256 positions holds every byte value once, and i / 256
    // shifts each block by one against the block before. Position 1 holds 7 and position 256 holds
    // 1, so a block that is lost, repeated or swapped with its neighbour changes the content.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// Sends `bytes` as a chunked body with no announced length, in pieces of `piece` bytes.
void sendChunked(httplib::Response& response, std::string bytes, size_t piece) {
    // The provider is called after the handler has returned, so the bytes and the piece size are
    // captured by value. References to the parameters would dangle by then.
    response.set_chunked_content_provider(
        "application/octet-stream", [bytes, piece](size_t offset, httplib::DataSink& sink) {
            // The offset counts the bytes already sent. Reaching the end must be signalled with
            // done(), because a chunked body has no length from which the client could tell that
            // it is complete.
            if (offset >= bytes.size()) {
                sink.done();
                return true;
            }
            // The last piece is cut to what is left: 5000 bytes in pieces of 300 are sixteen full
            // pieces and one of 200.
            return sink.write(bytes.data() + offset, std::min(piece, bytes.size() - offset));
        });
}

using storetest::Stall;

// The ground for every test here that talks to a server: a folder tree for saved files, a
// certificate the client trusts, and helpers to start servers and read what they saw.
class StoreDownloadsTest : public webtest::HttpsFolderTest {
protected:
    void SetUp() override {
        // The base has to run first, as it prepares what trust() and the certificates rely on.
        HttpsFolderTest::SetUp();
        trust(trusted_);
    }
    // The settings live outside the fixture, so all of them are reset after each test, whether or
    // not that test changed them. A size limit of 1000 bytes left behind would make later
    // downloads fail.
    void TearDown() override {
        online::setSiteBase("");
        online::setGithubApiBase("");
        setBuildbotBase("");
        setStoreDownloadLimit(0);
        qxtest::FoldersTest::TearDown();
    }
    // Servers started this way speak HTTPS with the certificate the client trusts. A LocalServer
    // made from a handler alone speaks plain http.
    std::unique_ptr<LocalServer> serve(webtest::Handler handler) {
        return std::make_unique<LocalServer>(trusted_, std::move(handler));
    }
    // Gives entries such as "HEAD /end" in the order the server recorded them, so one comparison
    // covers the method, the path with its query, and the number of requests.
    static std::vector<std::string> targets(LocalServer& server) {
        std::vector<std::string> all;
        for (const SeenRequest& seen : server.seen())
            all.push_back(seen.method + " " + seen.target);
        return all;
    }

    // Handed to each call under test. It is atomic because some tests set it while another thread
    // is inside a transfer, and it starts false for each test, as every test gets its own fixture
    // object.
    std::atomic<bool> cancel{false};
};

TEST_F(StoreDownloadsTest, AGetBringsTheBodyByteForByteAndAHeadOnlyTheHeaders) {
    const std::string content = binaryBytes(300000);
    auto server = serve([&](const httplib::Request&, httplib::Response& response) {
        // The header name is in capitals and the value is padded with spaces and a tab. The result
        // must still be the bare stamp, so names are matched in any letter case and the value is
        // trimmed at both ends.
        response.set_header("LAST-MODIFIED", "  " + stamp + "\t");
        response.set_content(content, "application/octet-stream");
    });
    std::atomic<float> progress{0.0f};
    FetchResult result;
    // The result only points at the counter, so the counter must outlive the transfer. A finished
    // download leaves it at 1.
    result.progress = &progress;
    ASSERT_TRUE(fetchUrl(cancel, server->base() + "/dl/emu.zip", result));
    EXPECT_EQ(result.httpCode, 200);
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.body == content);
    EXPECT_EQ(result.lastModified, stamp);
    EXPECT_FLOAT_EQ(progress.load(), 1.0f);
    EXPECT_EQ(server->seen().back().header("User-Agent"), "quorvex-store/1.0");

    FetchResult probe;
    // The last argument asks for the headers alone, which turns the request into a HEAD.
    ASSERT_TRUE(fetchUrl(cancel, server->base() + "/dl/emu.zip", probe, true));
    EXPECT_EQ(probe.body, "");
    EXPECT_EQ(probe.lastModified, stamp);
    EXPECT_EQ(server->seen().back().method, "HEAD");
}

TEST_F(StoreDownloadsTest, FailuresAsATable) {
    // A plain http server that no request may reach. It is there so that a client that did follow
    // the redirect or take the address would get a real answer and be noticed in seen().
    auto plain =
        std::make_unique<LocalServer>([](const httplib::Request&, httplib::Response& response) {
            response.set_content("unverified", "text/plain");
        });
    // The type is written out because the handler uses the server variable for its own address,
    // which auto wouldn't allow inside its own initializer. The handler runs only once a request
    // comes in, when the pointer is already set.
    std::unique_ptr<LocalServer> server =
        serve([&](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/error") {
                response.status = 500;
                response.set_content("broken", "text/plain");
            } else if (request.path == "/gone") {
                response.status = 404;
                response.set_content("no such file", "text/plain");
            } else if (request.path == "/to-http") {
                response.set_redirect(plain->base() + "/emu.zip");
            } else if (request.path == "/moved") {
                response.status = 301;  // a chain that ends in another status than 200
                response.set_header("Location", server->base() + "/gone");
            }
        });
    struct Case {
        const char* what;
        std::string url;
        long httpCode;
        std::string body;
        // An empty text here means that the message comes from the transport and may vary, so the
        // row then asks only for some error.
        std::string error;
    };
    // The status tells how far a transfer came: 0 when no response arrived, 302 when the redirect
    // itself was the last response, and otherwise the final status of the chain. A body sent with
    // an error status is still handed to the caller, though the call fails.
    const Case cases[] = {
        {"a server error", server->base() + "/error", 500, "broken", "server said 500"},
        {"a missing file", server->base() + "/gone", 404, "no such file", "server said 404"},
        {"a redirect that ends in a 404", server->base() + "/moved", 404, "no such file",
         "server said 404"},
        {"a redirect to http is not followed", server->base() + "/to-http", 302, "", ""},
        {"an http address is not asked", plain->base() + "/emu.zip", 0, "", notHttpsAddress},
        {"a file address is not asked", "file:///etc/passwd", 0, "", notHttpsAddress},
        {"nobody listens", "https://127.0.0.1:" + std::to_string(webtest::deadPort()) + "/x", 0, "",
         ""},
    };
    for (const Case& c : cases) {
        // A fresh record for each row, so nothing left from one failure can satisfy the next.
        FetchResult result;
        EXPECT_FALSE(fetchUrl(cancel, c.url, result)) << c.what;
        EXPECT_EQ(result.httpCode, c.httpCode) << c.what;
        EXPECT_EQ(result.body, c.body) << c.what;
        if (c.error.empty()) {
            EXPECT_NE(result.error, "") << c.what;
        } else {
            EXPECT_EQ(result.error, c.error) << c.what;
        }
    }
    EXPECT_TRUE(plain->seen().empty());
}

TEST(StoreAddressTest, OnlyHttpsAddressesAreTaken) {
    const std::pair<const char*, bool> cases[] = {
        {"https://quorvex.app/store-pc.ini", true},
        {"https://", false},
        {"http://quorvex.app/store-pc.ini", false},
        {" https://quorvex.app", false},
        {"HTTPS://quorvex.app", true},  // a scheme's letter case doesn't matter
        {"hTtPs://quorvex.app", true},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const auto& [address, taken] : cases) EXPECT_EQ(isHttpsAddress(address), taken) << address;
}

TEST_F(StoreDownloadsTest, AServerThatIsNotTrustedIsRefused) {
    auto server = serve([](const httplib::Request&, httplib::Response& response) {
        response.set_content("hello", "text/plain");
    });
    // The client now trusts only a certificate the server doesn't have. The connection ends before
    // any HTTP is spoken, which is why the status stays 0 and the body empty.
    trust(stranger_);
    FetchResult result;
    EXPECT_FALSE(fetchUrl(cancel, server->base() + "/x", result));
    EXPECT_EQ(result.httpCode, 0);
    EXPECT_EQ(result.body, "");
    // The same server and address succeed once trust is restored, so the refusal came from the
    // certificate and not from the server.
    trust(trusted_);
    EXPECT_TRUE(fetchUrl(cancel, server->base() + "/x", result));
}

TEST_F(StoreDownloadsTest, TheLastModifiedOfTheLastResponseCounts) {
    // Every hop sends a Last-Modified of its own, and the final one spells the name in lower case.
    // Taking the first value, or joining them, would give something other than the stamp.
    std::unique_ptr<LocalServer> server =
        serve([&](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/hop1") {
                response.set_header("Last-Modified", "first");
                response.set_redirect(server->base() + "/hop2");
            } else if (request.path == "/hop2") {
                response.set_header("Last-Modified", "second");
                response.set_redirect(server->base() +
                                      (request.has_param("empty") ? "/empty" : "/end"));
            } else if (request.path == "/end") {
                response.set_header("last-modified", stamp);
                response.set_content("body", "text/plain");
            } else {
                response.set_header("Last-Modified", "");
                response.set_content("body", "text/plain");
            }
        });
    FetchResult result;
    ASSERT_TRUE(fetchUrl(cancel, server->base() + "/hop1", result));
    EXPECT_EQ(result.body, "body");
    EXPECT_EQ(result.lastModified, stamp);
    // The HEAD request walks the same chain and must stay a HEAD through both redirects, as the
    // server's last entry shows.
    FetchResult none;
    ASSERT_TRUE(fetchUrl(cancel, server->base() + "/hop1", none, true));
    EXPECT_EQ(none.lastModified, stamp);
    EXPECT_EQ(targets(*server).back(), "HEAD /end");
}

TEST_F(StoreDownloadsTest, AnEmptyLastModifiedAtTheEndOfAChainLeavesNone) {
    std::unique_ptr<LocalServer> server =
        serve([&](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/hop") {
                // The stamp is on the redirect only. An empty value in the final response has to
                // wipe it, or a module's version would come from a hop that didn't deliver the
                // file.
                response.set_header("Last-Modified", stamp);
                response.set_redirect(server->base() + "/empty");
            } else {
                response.set_header("Last-Modified", "");
                response.set_content("body", "text/plain");
            }
        });
    FetchResult result;
    ASSERT_TRUE(fetchUrl(cancel, server->base() + "/hop", result));
    EXPECT_EQ(result.lastModified, "");
}

TEST_F(StoreDownloadsTest, ACancelledStoreMakesNoRequest) {
    auto server = serve([](const httplib::Request&, httplib::Response& response) {
        response.set_content("x", "text/plain");
    });
    cancel = true;
    FetchResult result;
    // Marker values that a request would overwrite. They are still there afterwards, so a
    // cancelled call returns before it touches the caller's record.
    result.body = "kept";
    result.httpCode = 7;
    EXPECT_FALSE(fetchUrl(cancel, server->base() + "/x", result));
    EXPECT_FALSE(downloadToFile(cancel, server->base() + "/x", "sdmc:/emulators/x", result));
    EXPECT_EQ(result.body, "kept");
    EXPECT_EQ(result.httpCode, 7);
    EXPECT_TRUE(server->seen().empty());
    // The download must stop before it opens its part file, not just before it connects.
    EXPECT_FALSE(qxtest::pathExists(data() + "/emulators/x.part"));
}

TEST_F(StoreDownloadsTest, ACancelEndsAStalledTransfer) {
    // Declared ahead of the server, so it is destroyed after it: the server's handler holds a
    // reference to it.
    Stall stall;
    auto server =
        serve([&](const httplib::Request&, httplib::Response& response) { stall.serve(response); });
    FetchResult result;
    std::atomic<bool> ended{false};
    // The transfer blocks until it is cancelled, so it needs a thread of its own. The flag tells
    // the main thread when it ended early.
    std::thread fetching([&] {
        fetchUrl(cancel, server->base() + "/dl/stall", result);
        ended = true;
    });
    // Waits until the server has sent its part of the body, so that the cancel hits a running
    // transfer and not one about to start. The callback breaks off the wait if the transfer has
    // already ended, which would otherwise leave the test waiting for a body that isn't coming.
    const bool sent = stall.waitUntilSent([&] { return ended.load(); });
    cancel = true;
    fetching.join();  // returns at the next progress report, while the server still holds on
    // Lets the handler return, so that the server can shut down at the end of the test.
    stall.release();
    // Checked only after the join: a failed assertion leaves the function, and destroying a thread
    // that is still joinable ends the whole program.
    ASSERT_TRUE(sent) << "ended before the body: " << result.error;
    EXPECT_EQ(result.error, transferCancelled);
}

// With nothing to cancel it, a transfer that stalls ends at the transport's low-speed limit
// (shortened here from its 30 s), though the store sets no overall time limit.
TEST_F(StoreDownloadsTest, AStalledTransferEndsBelowTheLowestSpeed) {
    Stall stall;
    auto server =
        serve([&](const httplib::Request&, httplib::Response& response) { stall.serve(response); });
    // Less than 1000 bytes a second for one second now counts as stalled. The server sends nothing
    // more, so the transfer ends soon after that second.
    online::setLowSpeedLimit(1000, 1);
    FetchResult result;
    EXPECT_FALSE(fetchUrl(cancel, server->base() + "/dl/stall", result));
    // Put back right here, because TearDown doesn't cover this setting. The check above is an
    // expectation and not an assertion, so this line and the release run even when it fails.
    online::setLowSpeedLimit(0, 0);
    stall.release();
    // The text is libcurl's own for a timeout, which sets this ending apart from a cancelled
    // transfer.
    EXPECT_EQ(result.error, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
}

TEST_F(StoreDownloadsTest, TheSizeLimitHoldsForAnnouncedAndUnannouncedBodies) {
    // The limit is inclusive, as the requests below show: 1001 announced bytes are refused and
    // exactly 1000 are accepted.
    setStoreDownloadLimit(1000);
    auto server = serve([](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/announced") {
            response.set_content(std::string(1001, 'a'), "application/octet-stream");
        } else if (request.path == "/chunked") {
            // No length is announced, so the limit can only be noticed while the bytes arrive:
            // three pieces make 900, and the fourth would make 1200.
            sendChunked(response, std::string(5000, 'c'), 300);
        } else {
            response.set_content(std::string(1000, 'e'), "application/octet-stream");
        }
    });
    for (const char* path : {"/announced", "/chunked"}) {
        FetchResult result;
        EXPECT_FALSE(fetchUrl(cancel, server->base() + path, result)) << path;
        EXPECT_EQ(result.error, downloadTooLarge) << path;
        // What was collected before the failure may remain in the body, but it must not have grown
        // past the limit.
        EXPECT_LE(result.body.size(), 1000u) << path;
    }
    FetchResult exact;
    EXPECT_TRUE(fetchUrl(cancel, server->base() + "/exact", exact));
    EXPECT_EQ(exact.body.size(), 1000u);
    // A HEAD brings no body, whatever length it announces.
    FetchResult probe;
    EXPECT_TRUE(fetchUrl(cancel, server->base() + "/announced", probe, true));
}

class DownloadToFileTest : public StoreDownloadsTest {
protected:
    // The name as the store writes it. The function below gives the same file as a path in the
    // test's data folder, which the file helpers need.
    const std::string path = "sdmc:/emulators/.quorvex/emu/download.7z";
    std::string local() const { return data() + "/emulators/.quorvex/emu/download.7z"; }
};

TEST_F(DownloadToFileTest, TheFileIsSavedByteForByteUnderItsName) {
    const std::string content = binaryBytes(200000);
    auto server = serve([&](const httplib::Request&, httplib::Response& response) {
        response.set_header("Last-Modified", stamp);
        // 200000 bytes in pieces of 7000 end with a short piece of 4000, so the file must also be
        // complete when the last write is a partial one.
        sendChunked(response, content, 7000);
    });
    // A file already has the name, so the test covers replacing it and not just creating one.
    qxtest::writeFile(local(), "an older download");
    FetchResult result;
    ASSERT_TRUE(downloadToFile(cancel, server->base() + "/dl/emu.7z", path, result));
    // The bytes go to the file, and the record carries only what describes the response.
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(result.lastModified, stamp);
    EXPECT_TRUE(qxtest::readFile(local()) == content);
    EXPECT_FALSE(qxtest::pathExists(local() + ".part"));
}

TEST_F(DownloadToFileTest, AFailedDownloadLeavesTheOldFileAndNoPart) {
    // Lies below the 300000 bytes of the too-large route and above the other bodies, so only that
    // route fails on size.
    setStoreDownloadLimit(100000);
    auto plain =
        std::make_unique<LocalServer>([](const httplib::Request&, httplib::Response& response) {
            response.set_content("unverified", "text/plain");
        });
    std::unique_ptr<LocalServer> server =
        serve([&](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/error") {
                response.status = 500;
                response.set_content("broken", "text/plain");
            } else if (request.path == "/to-http") {
                response.set_redirect(plain->base() + "/emu.7z");
            } else {
                // Twelve pieces of 8000 stay below the limit and the thirteenth passes it, so this
                // route breaks off in the middle of the body, where a part file could be left
                // behind.
                sendChunked(response, std::string(300000, 'x'), 8000);
            }
        });
    for (const char* route : {"/error", "/to-http", "/too-large"}) {
        // Written anew for each route, so a file damaged by one failure can't hide or cause
        // another.
        qxtest::writeFile(local(), "the old file");
        FetchResult result;
        EXPECT_FALSE(downloadToFile(cancel, server->base() + route, path, result)) << route;
        EXPECT_EQ(qxtest::readFile(local()), "the old file") << route;
        EXPECT_FALSE(qxtest::pathExists(local() + ".part")) << route;
    }
    EXPECT_TRUE(plain->seen().empty());
}

TEST_F(DownloadToFileTest, AStalledDownloadIsOnlyEverAPartFile) {
    Stall stall;
    auto server =
        serve([&](const httplib::Request&, httplib::Response& response) { stall.serve(response); });
    FetchResult result;
    // Starts as true, so the later check proves that the call returned false. A plain bool is
    // enough, as the main thread reads it only after the join.
    bool ok = true;
    std::atomic<bool> ended{false};
    std::thread fetching([&] {
        ok = downloadToFile(cancel, server->base() + "/dl/stall", path, result);
        ended = true;
    });
    const bool sent = stall.waitUntilSent([&] { return ended.load(); });
    // The server is still holding the body back at this point. The final name must not exist yet,
    // since a reader would take an unfinished file for a whole one.
    EXPECT_FALSE(qxtest::pathExists(local()));
    cancel = true;
    fetching.join();
    stall.release();
    ASSERT_TRUE(sent) << "ended before the body: " << result.error;
    EXPECT_FALSE(ok);
    EXPECT_EQ(result.error, transferCancelled);
    EXPECT_FALSE(qxtest::pathExists(local()));
    // The cancel cleans up as well: neither the final name nor the part file remains.
    EXPECT_FALSE(qxtest::pathExists(local() + ".part"));
}

class ReleaseLookupTest : public StoreDownloadsTest {
protected:
    void SetUp() override {
        StoreDownloadsTest::SetUp();
        // Made after the base has set up trust, since these servers show the same certificate. The
        // store is pointed at them before any test asks for something.
        sources_ = std::make_unique<storetest::StoreSources>(trusted_);
        sources_->pointTheStoreHere();
    }
    void TearDown() override {
        // The servers are shut down before the base resets the addresses that led to them.
        sources_.reset();
        StoreDownloadsTest::TearDown();
    }
    // Each reply carries a Last-Modified naming its path.
    void onSite(const std::string& target, int status, const std::string& body) {
        sources_->onSite(target, {status, body, stampOf(target)});
    }
    void onApi(const std::string& target, int status, const std::string& body) {
        sources_->onApi(target, {status, body, stampOf(target)});
    }
    static std::string stampOf(const std::string& target) {
        // The query is cut off, so "/repos/o/r/releases?per_page=5" gives "stamp of
        // /repos/o/r/releases". Without a "?", find returns npos and substr keeps the whole path.
        return "stamp of " + target.substr(0, target.find('?'));
    }

    std::unique_ptr<storetest::StoreSources> sources_;
};

// Sets only what the version lookups here need. The dest and folder stay empty, so such a module
// is not fit for an install.
StoreModule module(const std::string& id, const std::string& kind, const std::string& source) {
    StoreModule made;
    made.id = id;
    made.name = id;
    made.kind = kind;
    made.source = source;
    return made;
}

// Holds the two members a version is made of, joined by "@": "v2@2024-03-05T10:00:00Z".
const std::string releaseJson =
    R"({"tag_name":"v2","published_at":"2024-03-05T10:00:00Z","assets":[)"
    R"({"browser_download_url":"https://github.com/o/r/releases/download/v2/emu-linux.zip"}]})";

TEST_F(ReleaseLookupTest, TheProxyAnswersFirst) {
    onSite("/api/gh/o/r/latest", 200, "latest from the proxy");
    onSite("/api/gh/o/r/list", 200, "list from the proxy");
    FetchResult latest;
    // The flag picks the path: false asks for the latest release alone, true for the list that
    // includes prereleases.
    ASSERT_TRUE(fetchRelease(cancel, "o/r", false, latest));
    EXPECT_EQ(latest.body, "latest from the proxy");
    FetchResult list;
    ASSERT_TRUE(fetchRelease(cancel, "o/r", true, list));
    EXPECT_EQ(list.body, "list from the proxy");
    // A good answer from the proxy is final, so the API is not asked at all.
    EXPECT_TRUE(sources_->apiTargets().empty());
}

TEST_F(ReleaseLookupTest, TheRestApiStandsInWhenTheProxyFails) {
    // The two lookups fail at the proxy in different ways: this one gets a 500, while the list has
    // no reply set up and gets a 404. Both must lead on to the API.
    onSite("/api/gh/o/r/latest", 500, "proxy down");
    onApi("/repos/o/r/releases/latest", 200, "latest from the api");
    onApi("/repos/o/r/releases?per_page=5", 200, "list from the api");
    std::atomic<float> progress{0.0f};
    FetchResult latest;
    latest.progress = &progress;
    ASSERT_TRUE(fetchRelease(cancel, "o/r", false, latest));
    EXPECT_EQ(latest.body, "latest from the api");
    EXPECT_EQ(latest.lastModified, "stamp of /repos/o/r/releases/latest");
    EXPECT_EQ(latest.progress, nullptr);  // the record is the second request's, whole
    FetchResult list;
    ASSERT_TRUE(fetchRelease(cancel, "o/r", true, list));
    EXPECT_EQ(list.body, "list from the api");
    EXPECT_EQ(sources_->siteTargets(),
              (std::vector<std::string>{"GET /api/gh/o/r/latest", "GET /api/gh/o/r/list"}));
    EXPECT_EQ(sources_->apiTargets(),
              (std::vector<std::string>{"GET /repos/o/r/releases/latest",
                                        "GET /repos/o/r/releases?per_page=5"}));
}

TEST_F(ReleaseLookupTest, WhenBothFailTheSecondAnswerIsTheResult) {
    // The API says 403 for this repository while the proxy says 404, so the status shows which of
    // the two answers was kept. For "o/gone" both say 404.
    onApi("/repos/o/limited/releases/latest", 403, "rate limited");
    for (const auto& [repo, code, body] :
         {std::tuple<std::string, long, std::string>{"o/gone", 404, "not here"},
          {"o/limited", 403, "rate limited"}}) {
        FetchResult result;
        EXPECT_FALSE(fetchRelease(cancel, repo, false, result)) << repo;
        EXPECT_EQ(result.httpCode, code) << repo;
        EXPECT_EQ(result.body, body) << repo;
    }
}

TEST_F(ReleaseLookupTest, LatestVersionPerKind) {
    const std::string corePath = std::string("/nightly/") + platform::kBuildbotSystemFolder +
                                 "/latest/mgba" + platform::kLibretroSuffix + ".zip";
    onSite("/api/gh/o/r/latest", 200, releaseJson);
    onSite(corePath, 200, "zip");
    onSite("/dl/emu.zip", 200, "zip");
    // One cache for all the lookups below, as in one job. It is what lets the second github module
    // do without a request.
    ReleaseCache cache;

    StoreModule github = module("emu", "github", "o/r");
    EXPECT_EQ(latestModuleVersion(cancel, github, cache), "v2@2024-03-05T10:00:00Z");
    // The version comes also when no download qualifies.
    StoreModule picky = github;
    // No download in the release has this word, and the version must still come, because it is
    // read from the release and not from a chosen file.
    picky.asset = "flatpak";
    EXPECT_EQ(latestModuleVersion(cancel, picky, cache), "v2@2024-03-05T10:00:00Z");

    StoreModule core = module("mgba", "libretro", "mgba");
    // For a core the version is the Last-Modified of its archive, asked for with a HEAD so that
    // nothing is downloaded.
    EXPECT_EQ(latestModuleVersion(cancel, core, cache), "stamp of " + corePath);
    EXPECT_EQ(sources_->siteTargets().back().substr(0, 5), "HEAD ");

    StoreModule direct = module("d", "url", sources_->site() + "/dl/emu.zip");
    EXPECT_EQ(latestModuleVersion(cancel, direct, cache), "stamp of /dl/emu.zip");
    StoreModule missing = module("m", "url", sources_->site() + "/dl/none.zip");
    // A failed request gives an empty version, not the address that stands in when a good answer
    // lacks a date.
    EXPECT_EQ(latestModuleVersion(cancel, missing, cache), "");
    StoreModule strange = module("s", "zip", "o/r");
    // An unknown kind gives an empty version without a request, as the list of targets below
    // confirms.
    EXPECT_EQ(latestModuleVersion(cancel, strange, cache), "");

    // The repository was asked once for both github modules.
    EXPECT_EQ(sources_->siteTargets(),
              (std::vector<std::string>{"GET /api/gh/o/r/latest", "HEAD " + corePath,
                                        "HEAD /dl/emu.zip", "HEAD /dl/none.zip"}));
}

TEST_F(ReleaseLookupTest, AnAddressWithoutLastModifiedIsItsOwnVersion) {
    // A server of its own is needed, because the replies from the fixture's helpers carry a
    // Last-Modified each time.
    auto bare = serve([](const httplib::Request&, httplib::Response& response) {
        response.set_content("zip", "application/zip");
    });
    ReleaseCache cache;
    StoreModule direct = module("d", "url", bare->base() + "/dl/emu.zip");
    // With a good answer but no date, the address serves as the version, so a new version is
    // noticed only when the catalog's address changes.
    EXPECT_EQ(latestModuleVersion(cancel, direct, cache), bare->base() + "/dl/emu.zip");
}

TEST_F(ReleaseLookupTest, AFailedLookupIsNotRepeatedInOneJob) {
    ReleaseCache cache;
    StoreModule gone = module("a", "github", "o/gone");
    // Another module id with the same repository: the lookup is remembered by repository, not by
    // module.
    StoreModule again = module("b", "github", "o/gone");
    EXPECT_EQ(latestModuleVersion(cancel, gone, cache), "");
    EXPECT_EQ(latestModuleVersion(cancel, again, cache), "");
    // One request to the proxy and one to the API, both from the first module. The second module
    // got the remembered failure.
    EXPECT_EQ(sources_->siteTargets().size(), 1u);
    EXPECT_EQ(sources_->apiTargets().size(), 1u);
    // The failure is stored as an empty text under the repository and the path's last word. Using
    // at() makes a missing entry throw, where operator[] would create an empty one and pass.
    EXPECT_EQ(cache.at("o/gone/latest"), "");
    // A prerelease module of the same repository is a lookup of its own.
    again.prerelease = true;
    // The version itself doesn't matter here. The request for the list shows that the failure
    // remembered for the latest release wasn't reused.
    latestModuleVersion(cancel, again, cache);
    EXPECT_EQ(sources_->siteTargets().back(), "GET /api/gh/o/gone/list");
}

}  // namespace
