#pragma once
// A scripted stand-in for the thumbnail sources: one HTTPS server on 127.0.0.1 that plays the
// Quorvex proxy, the GitHub API and the raw file host at once (their paths do not collide),
// trusted through the data folder's cacert.pem. A reply is scripted for a raw target (as the
// server sees it: %20, %28, the query) or for a decoded path; the rest get 404. A reply marked
// held waits at the server's gate until the test lets it through, so that a test racing the
// program against the server decides itself how far the program gets.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "online/github_bases.h"
#include "online/net_session.h"
#include "online/web_service.h"
#include "tests/support/child_process.h"
#include "tests/support/gzip_bomb.h"
#include "tests/support/local_https.h"
#include "tests/support/test_folders.h"
#include "tools/offline_pause.h"
#include "tools/scrape_caches.h"

namespace thumbtest {

struct Reply {
    int status = 404;
    std::string type = "text/plain";
    std::string body;
    int delayMs = 0;        // waited before answering
    bool cutShort = false;  // the connection ends after half the body
    bool held = false;      // waits at the gate (ThumbServer::letThrough, openGate)
    std::vector<std::pair<std::string, std::string>> headers = {};  // sent with it: Location
};

inline Reply picture(const std::string& bytes) {
    return {200, "image/png", bytes};
}
// A redirect to `location`.
inline Reply redirectTo(const std::string& location) {
    Reply reply{302, "text/plain", ""};
    reply.headers = {{"Location", location}};
    return reply;
}
// A gzip bomb served as a picture: 64 MiB of zeros packed small, sent as gzip-encoded.
inline Reply gzipBomb() {
    Reply reply{200, "image/png", qxtest::gzipOfZeros(size_t{64} << 20)};
    reply.headers = {{"Content-Encoding", "gzip"}};
    return reply;
}

// The repository of "Nintendo - Game Boy" as the server sees it.
inline const std::string repo = "Nintendo_-_Game_Boy";
inline const std::string artName = "Nintendo - Game Boy";
inline const std::string proxyListTarget = "/api/thumbs/list/" + repo;
inline const std::string treeTarget =
    "/repos/libretro-thumbnails/" + repo + "/git/trees/master?recursive=1";

// The raw host's target of a picture; `escapedName` as the server sees it (%20, %28...).
inline std::string rawTarget(const std::string& kind, const std::string& escapedName) {
    return "/libretro-thumbnails/" + repo + "/master/" + kind + "/" + escapedName + ".png";
}
inline std::string proxyTarget(const std::string& kind, const std::string& escapedName) {
    return "/api/thumbs/img/" + repo + "/" + kind + "/" + escapedName + ".png";
}

class ThumbServer {
public:
    ThumbServer(const webtest::Certificate& certificate, std::map<std::string, Reply> replies)
        : replies_(std::move(replies)),
          server_(certificate, [this](const httplib::Request& request,
                                      httplib::Response& response) { answer(request, response); }) {
    }
    // The server's threads can't stop while a held reply waits.
    ~ThumbServer() { openGate(); }
    ThumbServer(const ThumbServer&) = delete;
    ThumbServer& operator=(const ThumbServer&) = delete;
    std::string base() const { return server_.base(); }
    void script(const std::string& target, const Reply& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_[target] = reply;
    }
    std::vector<std::string> targets() {
        std::vector<std::string> asked;
        for (const webtest::SeenRequest& seen : server_.seen()) asked.push_back(seen.target);
        return asked;
    }
    size_t hits(const std::string& target) {
        size_t count = 0;
        for (const std::string& asked : targets()) count += asked == target;
        return count;
    }
    // The decoded paths asked for, without their queries, in order.
    std::vector<std::string> paths() {
        std::lock_guard<std::mutex> lock(mutex_);
        return paths_;
    }
    size_t pathHits(const std::string& path) {
        size_t count = 0;
        for (const std::string& asked : paths()) count += asked == path;
        return count;
    }
    // Lets `count` more held replies through, in the order they came.
    void letThrough(size_t count = 1) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            passes_ += count;
        }
        gate_.notify_all();
    }
    // Every held reply, waiting or still to come, goes through.
    void openGate() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        gate_.notify_all();
    }
    // Waits until `count` held replies wait at the gate; false after the time-out, which is
    // only a safety net.
    bool waitForHeld(size_t count, double timeoutSeconds = 300) {
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                 [&] { return waiting_ >= count; });
    }
    // Held replies that have gone through the gate.
    size_t passed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return passed_;
    }

private:
    void answer(const httplib::Request& request, httplib::Response& response) {
        Reply reply;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            paths_.push_back(request.path);
            auto found = replies_.find(request.target);
            if (found == replies_.end()) found = replies_.find(request.path);
            if (found != replies_.end()) reply = found->second;
            if (reply.held) {
                ++waiting_;
                arrived_.notify_all();
                gate_.wait(lock, [this] { return open_ || passes_ > 0; });
                if (!open_) --passes_;
                --waiting_;
                ++passed_;
            }
        }
        if (reply.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers) response.set_header(name, value);
        if (!reply.cutShort) {
            response.set_content(reply.body, reply.type);
            return;
        }
        const std::string body = reply.body;
        response.set_content_provider(body.size(), reply.type,
                                      [body](size_t, size_t, httplib::DataSink& sink) {
                                          sink.write(body.data(), body.size() / 2);
                                          return false;
                                      });
    }

    std::mutex mutex_;
    std::condition_variable gate_;     // a pass given or the gate opened
    std::condition_variable arrived_;  // a held reply came to the gate
    size_t passes_ = 0;
    size_t waiting_ = 0;
    size_t passed_ = 0;
    bool open_ = false;
    std::map<std::string, Reply> replies_;
    std::vector<std::string> paths_;
    webtest::LocalServer server_;
};

// Each case: its own data folder trusting the suite's certificate, empty scraper caches, and the
// three bases on the case's server.
class ThumbTest : public qxtest::FoldersTest {
protected:
    static void SetUpTestSuite() {
        online::netInit();
        certificates_ = new qxtest::TempFolder;
        trusted_ = webtest::makeCertificate(certificates_->path(), "trusted");
        pngBytes_ = makePicture("png");
        jpegBytes_ = makePicture("jpg");
    }
    static void TearDownTestSuite() {
        delete certificates_;
        certificates_ = nullptr;
        online::netShutdown();
    }
    void SetUp() override {
        qxtest::FoldersTest::SetUp();
        qxtest::writeFile(data() + "/config/quorvex/cacert.pem", qxtest::readFile(trusted_.cert));
        tools::forgetScrapeCaches();
    }
    void TearDown() override {
        online::setSiteBase("");
        online::setGithubApiBase("");
        online::setGithubRawBase("");
        tools::forgetScrapeCaches();
        tools::forgetBoxArtPause();
        qxtest::FoldersTest::TearDown();
    }
    std::unique_ptr<ThumbServer> serve(std::map<std::string, Reply> replies = {}) {
        auto server = std::make_unique<ThumbServer>(trusted_, std::move(replies));
        EXPECT_TRUE(online::setSiteBase(server->base()));
        online::setGithubApiBase(server->base());
        online::setGithubRawBase(server->base());
        return server;
    }
    static std::string deadBase() {
        return "https://127.0.0.1:" + std::to_string(webtest::deadPort());
    }
    std::string local(const std::string& sdmcPath) const {
        return data() + sdmcPath.substr(std::string("sdmc:").size());
    }
    std::string listCache(const std::string& kind) const {
        return data() + "/config/quorvex/cache/thumbs/" + artName + " - " + kind + ".txt";
    }

    static std::string makePicture(const std::string& type) {
        const std::string path = certificates_->path() + "/picture." + type;
        const qxtest::ChildResult made =
            qxtest::runChild({"/usr/bin/convert", "-size", "3x2", "xc:#1080f0", path});
        EXPECT_TRUE(made.exited && made.exitCode == 0) << made.output;
        return qxtest::readFile(path);
    }

    static inline qxtest::TempFolder* certificates_ = nullptr;
    static inline webtest::Certificate trusted_;
    static inline std::string pngBytes_;
    static inline std::string jpegBytes_;
};

}  // namespace thumbtest
