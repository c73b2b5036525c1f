#pragma once
// Local web servers for the online services' tests: HTTPS (or plain HTTP) on 127.0.0.1 at a port
// the system picks, answering through a handler that each test gives, and keeping every request
// it was asked.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/loopback.h"

#include "tests/support/test_folders.h"
#include "tests/support/waits.h"

namespace webtest {

// A self-signed certificate made fresh by OpenSSL, for localhost (by name and address) unless
// told otherwise.
struct Certificate {
    std::string cert;
    std::string key;
};

inline Certificate makeCertificate(const std::string& folder, const std::string& name,
                                   const std::string& altName = "DNS:localhost,IP:127.0.0.1") {
    Certificate made{folder + "/" + name + ".pem", folder + "/" + name + "-key.pem"};
    const qxtest::ChildResult result = qxtest::runChild(
        {"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
         "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=quorvex test",
         "-addext", "subjectAltName=" + altName, "-keyout", made.key, "-out", made.cert});
    EXPECT_TRUE(result.exited && result.exitCode == 0) << result.output;
    return made;
}

// A test with its own data folder, a curl set up for the suite and two certificates made once
// for it: `trusted_`, which trust() writes as the data folder's cacert.pem, and `stranger_`,
// which nobody trusts.
class HttpsFolderTest : public qxtest::FoldersTest {
protected:
    static void SetUpTestSuite() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        certificates_ = new qxtest::TempFolder;
        trusted_ = makeCertificate(certificates_->path(), "trusted");
        stranger_ = makeCertificate(certificates_->path(), "stranger");
    }
    static void TearDownTestSuite() {
        delete certificates_;
        certificates_ = nullptr;
        curl_global_cleanup();
    }
    void trust(const Certificate& certificate) {
        qxtest::writeFile(data() + "/config/quorvex/cacert.pem",
                          qxtest::readFile(certificate.cert));
    }

    static inline qxtest::TempFolder* certificates_ = nullptr;
    static inline Certificate trusted_;
    static inline Certificate stranger_;
};

struct SeenRequest {
    std::string method;
    std::string target;
    std::string body;
    httplib::Headers headers;

    std::string header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
    bool hasHeader(const std::string& name) const { return headers.count(name) != 0; }
};

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

class LocalServer {
public:
    // HTTPS with the given certificate.
    LocalServer(const Certificate& certificate, Handler handler)
        : server_(std::make_unique<httplib::SSLServer>(certificate.cert.c_str(),
                                                       certificate.key.c_str())),
          handler_(std::move(handler)),
          scheme_("https") {
        start();
    }
    // Plain HTTP.
    explicit LocalServer(Handler handler)
        : server_(std::make_unique<httplib::Server>()),
          handler_(std::move(handler)),
          scheme_("http") {
        start();
    }
    ~LocalServer() {
        server_->stop();
        thread_.join();
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    std::string base() const {
        return scheme_ + "://" + qxtest::loopbackHost() + ":" + std::to_string(port_);
    }
    std::vector<SeenRequest> seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    void start() {
        const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back({request.method, request.target, request.body, request.headers});
            }
            handler_(request, response);
        };
        server_->Get(".*", answer);
        server_->Post(".*", answer);
        server_->Put(".*", answer);
        server_->Patch(".*", answer);
        server_->Delete(".*", answer);
        port_ = server_->bind_to_any_port("127.0.0.1");
        EXPECT_GT(port_, 0);
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // A stop that comes before the listening loop has begun would be missed.
        if (port_ > 0) qxtest::waitUntil([this] { return server_->is_running(); });
    }

    std::unique_ptr<httplib::Server> server_;
    Handler handler_;
    std::string scheme_;
    std::mutex mutex_;
    std::vector<SeenRequest> seen_;
    int port_ = 0;
    std::thread thread_;
};

// A TCP socket bound to 127.0.0.1 at a port the system picks, which `port` receives.
inline int loopbackSocket(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// A port on 127.0.0.1 that nothing listens on.
inline int deadPort() {
    int port = 0;
    close(loopbackSocket(port));
    return port;
}

// A port on 127.0.0.1 where a connection is never made: its listening socket's queue is full
// with one connection that is never taken, so the system drops every later attempt unanswered,
// as an address that nothing answers does.
class UnansweredPort {
public:
    UnansweredPort() {
        listener_ = loopbackSocket(port_);
        EXPECT_EQ(listen(listener_, 0), 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port_));
        filler_ = socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~UnansweredPort() {
        close(filler_);
        close(listener_);
    }
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;
    int port() const { return port_; }

private:
    int listener_ = -1;
    int filler_ = -1;
    int port_ = 0;
};

}  // namespace webtest
