#pragma once
// Local HTTPS stand-ins for every place the store fetches from, on 127.0.0.1 with the suite's
// certificate: the web site (the catalog, the release proxy, direct downloads under /dl/ and
// the buildbot's core folder) and, on a port of its own, GitHub's REST API. Each route is set by
// the test and every request is kept, so a test can tell what was asked and what wasn't.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "online/web_service.h"
#include "store/installed_cache.h"
#include "store/store_endpoints.h"
#include "tests/support/hostile_replies.h"
#include "tests/support/local_https.h"
#include "tests/support/test_folders.h"
#include "tests/support/update_archives.h"

namespace storetest {

// A body that stops after its first bytes until the test lets it go: the transfer stalls with
// the connection open.
class Stall {
public:
    Stall() = default;
    Stall(const Stall&) = delete;
    Stall& operator=(const Stall&) = delete;
    // The server's thread may not have left the body yet when the test ends, the servers still
    // running: it is let go and waited for.
    ~Stall() {
        std::unique_lock<std::mutex> lock(mutex_);
        release_ = true;
        released_.notify_all();
        left_.wait(lock, [this] { return inside_ == 0; });
    }
    // Announces less than the catalog's bound, so that a catalog refresh stalls too.
    void serve(httplib::Response& response) {
        response.set_content_provider(
            100000, "application/octet-stream", [this](size_t, size_t, httplib::DataSink& sink) {
                sink.write("part of the body", 16);
                std::unique_lock<std::mutex> lock(mutex_);
                // Counted in the same hold as the signal, so a test that saw it waits for this.
                ++inside_;
                sent_ = true;
                changed_.notify_all();
                // Bounded so that a broken test cannot hang the run.
                released_.wait_for(lock, std::chrono::seconds(60), [this] { return release_; });
                --inside_;
                left_.notify_all();
                return false;
            });
    }
    // True once the first bytes are on their way. False when `ended` says first that the
    // transfer is over without them (a refused certificate or a lost connection never reaches
    // the body), or after a minute as a safety net: a test never waits for a body that won't
    // come.
    bool waitUntilSent(const std::function<bool()>& ended = {}) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::unique_lock<std::mutex> lock(mutex_);
        while (!sent_) {
            if (ended && ended()) return false;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            // `ended` has no signal of its own: it is asked again at least every 10 ms.
            changed_.wait_for(lock, std::chrono::milliseconds(10));
        }
        return true;
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        release_ = true;
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;  // sent_ was set
    std::condition_variable released_;
    std::condition_variable left_;
    int inside_ = 0;  // server threads in the body
    bool sent_ = false;
    bool release_ = false;
};

struct Reply {
    Reply(int status = 200, std::string body = "", std::string lastModified = "",
          bool cutShort = false, Stall* stall = nullptr, webtest::EndlessBody* endless = nullptr)
        : status(status),
          body(std::move(body)),
          lastModified(std::move(lastModified)),
          cutShort(cutShort),
          stall(stall),
          endless(endless) {}
    int status;
    std::string body;
    std::string lastModified;  // sent when not empty
    bool cutShort;             // announces the whole body, sends half and closes
    Stall* stall;              // holds the transfer open instead
    // Sends the body and then blanks for as long as the client reads, none announced, instead.
    webtest::EndlessBody* endless;
};

class StoreSources {
public:
    explicit StoreSources(const webtest::Certificate& certificate)
        : site_(std::make_unique<webtest::LocalServer>(certificate, answer(siteRoutes_))),
          api_(std::make_unique<webtest::LocalServer>(certificate, answer(apiRoutes_))) {}
    ~StoreSources() {
        online::setSiteBase("");
        online::setGithubApiBase("");
        store::setBuildbotBase("");
        store::setAllowedDownloadPrefixes({});
    }

    // The store's bases and its allowed download location (<site>/dl/) point here.
    void pointTheStoreHere() {
        online::setSiteBase(site_->base());
        online::setGithubApiBase(api_->base());
        store::setBuildbotBase(site_->base());
        store::setAllowedDownloadPrefixes({site_->base() + "/dl/"});
    }

    std::string site() const { return site_->base(); }
    std::string api() const { return api_->base(); }
    void onSite(const std::string& target, const Reply& reply) { set(siteRoutes_, target, reply); }
    void onApi(const std::string& target, const Reply& reply) { set(apiRoutes_, target, reply); }
    // How often a target was asked on the site or the API, any method.
    int siteHits(const std::string& target) { return hits(*site_, target); }
    int apiHits(const std::string& target) { return hits(*api_, target); }
    // Every request so far as "<method> <target>", in order.
    std::vector<std::string> siteTargets() { return targets(*site_); }
    std::vector<std::string> apiTargets() { return targets(*api_); }
    int siteRequests() { return static_cast<int>(site_->seen().size()); }

    // A release as GitHub describes it: tag, publication time and one download per address.
    static std::string release(const std::string& tag, const std::vector<std::string>& assets) {
        std::string json = "{\"tag_name\":\"" + tag + "\",\"published_at\":\"" + publishedAt +
                           "\",\"prerelease\":false,\"assets\":[";
        for (size_t i = 0; i < assets.size(); ++i) {
            const std::string name = assets[i].substr(assets[i].find_last_of('/') + 1);
            json += std::string(i ? "," : "") + "{\"name\":\"" + name +
                    "\",\"size\":1000,\"browser_download_url\":\"" + assets[i] + "\"}";
        }
        return json + "]}";
    }

    static inline const std::string publishedAt = "2024-03-05T10:00:00Z";

private:
    struct Routes {
        std::mutex mutex;
        std::map<std::string, Reply> replies;
    };

    static void set(Routes& routes, const std::string& target, const Reply& reply) {
        std::lock_guard<std::mutex> lock(routes.mutex);
        routes.replies[target] = reply;
    }

    static std::vector<std::string> targets(webtest::LocalServer& server) {
        std::vector<std::string> all;
        for (const webtest::SeenRequest& seen : server.seen()) {
            all.push_back(seen.method + " " + seen.target);
        }
        return all;
    }

    static int hits(webtest::LocalServer& server, const std::string& target) {
        int count = 0;
        for (const webtest::SeenRequest& seen : server.seen()) count += seen.target == target;
        return count;
    }

    static webtest::Handler answer(Routes& routes) {
        return [&routes](const httplib::Request& request, httplib::Response& response) {
            Reply reply;
            {
                std::lock_guard<std::mutex> lock(routes.mutex);
                const auto found = routes.replies.find(request.target);
                if (found == routes.replies.end()) {
                    response.status = 404;
                    response.set_content("not here", "text/plain");
                    return;
                }
                reply = found->second;
            }
            response.status = reply.status;
            if (!reply.lastModified.empty())
                response.set_header("Last-Modified", reply.lastModified);
            if (reply.stall) {
                reply.stall->serve(response);
            } else if (reply.endless) {
                reply.endless->answer(response, "application/octet-stream", reply.body);
            } else if (reply.cutShort) {
                const std::string body = reply.body;
                response.set_content_provider(body.size(), "application/octet-stream",
                                              [body](size_t, size_t, httplib::DataSink& sink) {
                                                  sink.write(body.data(), body.size() / 2);
                                                  return false;
                                              });
            } else {
                response.set_content(reply.body, "application/octet-stream");
            }
        };
    }

    Routes siteRoutes_;
    Routes apiRoutes_;
    std::unique_ptr<webtest::LocalServer> site_;
    std::unique_ptr<webtest::LocalServer> api_;
};

// A test with its own data folder, the sources above with the store pointed at them, the Trash
// in the test's folder, and zips made by Python's zipfile.
class StoreSourcesTest : public webtest::HttpsFolderTest {
protected:
    void SetUp() override {
        HttpsFolderTest::SetUp();
        trust(trusted_);
        sources_ = std::make_unique<StoreSources>(trusted_);
        sources_->pointTheStoreHere();
        store::clearInstalledCache();
        setenv("XDG_DATA_HOME", (root() + "/xdg").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        store::setStoreUnpackLimit(0);
        store::setStoreDownloadLimit(0);
        sources_.reset();
        HttpsFolderTest::TearDown();
    }
    // A zip in the test's folder, its bytes returned for serving.
    std::string zipOf(const std::vector<updatetest::ArchiveEntry>& entries,
                      const std::vector<updatetest::NameForm>& names = {}) {
        const std::string path = root() + "/made/archive" + std::to_string(made_++) + ".zip";
        updatetest::writeArchive(path, entries, 0, names);
        return qxtest::readFile(path);
    }
    std::string config(const std::string& name) const { return data() + "/config/quorvex/" + name; }
    // An installed emulator's program: a script that says which version it is.
    static std::string program(const std::string& version) {
        return "#!/bin/sh\necho emu " + version + "\n";
    }

    std::unique_ptr<StoreSources> sources_;
    int made_ = 0;
};

}  // namespace storetest
