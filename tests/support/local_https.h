#pragma once
// Local web servers for the online services' tests: HTTPS (or plain HTTP) on 127.0.0.1 at a port
// the system picks, answering through a handler that each test gives, and keeping every request
// it was asked.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/loopback.h"

#include "tests/support/test_folders.h"
#include "tests/support/waits.h"

namespace webtest {

// A self-signed certificate made fresh with OpenSSL, for localhost (by name and address) unless
// told otherwise. It is valid from a day before it was made: a TLS client whose clock reads a
// moment behind the one that stamped it would refuse a certificate valid only from "now".
struct Certificate {
    std::string cert;
    std::string key;
};

inline Certificate makeCertificate(const std::string& folder, const std::string& name,
                                   const std::string& altName = "DNS:localhost,IP:127.0.0.1") {
    Certificate made{folder + "/" + name + ".pem", folder + "/" + name + "-key.pem"};
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    BIGNUM* serial = BN_new();
    bool ok = key && certificate && serial && X509_set_version(certificate, 2) &&
              BN_rand(serial, 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) &&
              BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(certificate)) &&
              X509_gmtime_adj(X509_getm_notBefore(certificate), -24 * 60 * 60) &&
              X509_gmtime_adj(X509_getm_notAfter(certificate), 2 * 24 * 60 * 60) &&
              X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                                         reinterpret_cast<const unsigned char*>("quorvex test"), -1,
                                         -1, 0) &&
              X509_set_issuer_name(certificate, X509_get_subject_name(certificate)) &&
              X509_set_pubkey(certificate, key);
    // What `openssl req -x509` adds by Debian's configuration, and the names.
    const std::pair<int, std::string> extensions[] = {
        {NID_subject_key_identifier, "hash"},
        {NID_authority_key_identifier, "keyid:always,issuer"},
        {NID_basic_constraints, "critical,CA:true"},
        {NID_subject_alt_name, altName}};
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    for (const auto& [nid, value] : extensions) {
        if (!ok) break;
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
        ok = extension && X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
    ok = ok && X509_sign(certificate, key, EVP_sha256()) > 0;
    const auto pem = [](const std::function<int(BIO*)>& write) {
        BIO* memory = BIO_new(BIO_s_mem());
        std::string text;
        if (memory && write(memory) == 1) {
            char* bytes = nullptr;
            const long length = BIO_get_mem_data(memory, &bytes);
            text.assign(bytes, static_cast<size_t>(length));
        }
        BIO_free(memory);
        return text;
    };
    const std::string certificateText =
        ok ? pem([&](BIO* out) { return PEM_write_bio_X509(out, certificate); }) : "";
    const std::string keyText = ok ? pem([&](BIO* out) {
        return PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    })
                                   : "";
    BN_free(serial);
    X509_free(certificate);
    EVP_PKEY_free(key);
    EXPECT_FALSE(certificateText.empty() || keyText.empty()) << "no certificate for " << altName;
    qxtest::writeFile(made.cert, certificateText);
    qxtest::writeFile(made.key, keyText);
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
#ifdef _WIN32
        // The port is this server's alone. cpp-httplib's own choice adds SO_REUSEADDR, which lets
        // another socket bind the same port on Windows, and which Wine passes on as SO_REUSEPORT.
        server_->set_socket_options([](socket_t socket) {
            const BOOL yes = TRUE;
            setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
                       sizeof yes);
        });
#endif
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
