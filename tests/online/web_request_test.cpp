/*
 * Drives online::httpRequest, HttpSession, readHeaderLine, requestFailureWords and urlEscape
 * against servers the tests start on this machine, plus ports that refuse or never answer. A
 * typical test starts a server with a handler, builds an HttpRequest with request(), sends it,
 * then compares both ends: the HttpResult the caller gets and the SeenRequest list the server
 * kept. The fixture supplies certificates and sets the trusted bundle before each test, so a test
 * may swap that bundle for its own. Handlers run beside the test and capture its locals by
 * reference, so those locals must be declared before the server and changed only between requests.
 */
#include "online/web_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/request_failure_words.h"
#include "tests/support/hostile_replies.h"
#include "tests/support/local_https.h"
#include "tests/support/test_folders.h"

using namespace online;

namespace {

using online::HttpEnd;
using online::HttpRequest;
using online::httpRequest;
using online::HttpResult;
using webtest::Certificate;
using webtest::LocalServer;
using webtest::SeenRequest;

// Every byte value, NULs included, so that a body cut at a NUL or re-encoded shows.
std::string binaryBytes(size_t size) {
    // All 256 values appear once size reaches 256, because 7 is odd and so i * 7 runs through each
    // residue. The i / 256 term shifts each further block by one: byte 0 is 0 while byte 256 is
    // (1792 + 1) & 0xFF = 1. A lost or repeated block of 256 bytes therefore shows too.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// The five-byte prefix keeps the reply non-empty even when nothing was sent, and proves that the
// handler ran. Tests that check lengths add 5 for it.
void echo(const httplib::Request& request, httplib::Response& response) {
    response.set_content("echo:" + request.body, "application/octet-stream");
}

// The request most tests make: the given headers and body, 20 s in all.
HttpRequest request(const std::string& url, std::vector<std::string> headers = {},
                    const std::string* body = nullptr, long totalSeconds = 20) {
    // Only a pointer to the body is handed over, so the caller's string must live until the
    // request has been made. Null means no body at all, which is not the same as a pointer to an
    // empty string: the first gives a GET, the second a POST.
    HttpRequest made;
    made.url = url;
    made.headers = std::move(headers);
    made.body = body;
    made.totalSeconds = totalSeconds;
    return made;
}

// A FILE* with the given content, at its start.
struct TempFile {
    // The rewind matters for uploads: without it the position would stay behind the written bytes
    // and a reader would find nothing. The file has no lasting name and goes away when it is
    // closed.
    explicit TempFile(const std::string& content = "") : file(std::tmpfile()) {
        std::fwrite(content.data(), 1, content.size(), file);
        std::rewind(file);
    }
    // Closes the handle that a request may have borrowed through bodyFile or answerFile, so the
    // object must outlive that request.
    ~TempFile() { std::fclose(file); }
    // Reads back what a request wrote through the same handle. C requires a flush or a reposition
    // between writing and reading one stream, and the rewind also brings the position back from
    // the end. Afterwards the position is at the end again.
    std::string content() {
        std::fflush(file);
        std::rewind(file);
        std::string all;
        char block[4096];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) all.append(block, got);
        return all;
    }
    FILE* file;
};

// Adds to the HTTPS fixture a second certificate, a server helper and a known trust setting for
// each test.
class WebRequestTest : public webtest::HttpsFolderTest {
protected:
    static void SetUpTestSuite() {
        // This function hides the base's static one of the same name, so the base must be called
        // by hand. It has to come first, since certificates_ is used on the next line.
        HttpsFolderTest::SetUpTestSuite();
        otherName_ = webtest::makeCertificate(certificates_->path(), "other", "DNS:example.test");
    }
    void SetUp() override {
        HttpsFolderTest::SetUp();
        // Repeated for each test because some of them replace or delete the bundle.
        trust(trusted_);
    }
    // The server presents trusted_, the certificate SetUp made trusted. A handler's captured
    // locals must outlive the returned server; declaring them before it is enough, as C++ destroys
    // locals in reverse order.
    std::unique_ptr<LocalServer> serve(webtest::Handler handler = echo) {
        return std::make_unique<LocalServer>(trusted_, std::move(handler));
    }

    // Made out to example.test, a name the local servers aren't reached by. Trusting it leaves the
    // name as the one thing wrong.
    static inline Certificate otherName_;
};

// Walks one server through the ways a method is chosen. An empty method leaves the choice to the
// body, giving GET without one and POST with one, while a named method is sent as it stands.
TEST_F(WebRequestTest, TheMethodAndBodyAreThoseAsked) {
    // Holds characters that mean something in a form: an unescaped & would end the field, and a +
    // would be read as a space.
    const std::string token = "1//0g+a/b=c&d e";
    const std::string form = "refresh_token=" + online::urlEscape(token);
    const std::string json = R"({"id":"x","drive":true})";
    const std::string empty;
    const std::string binary = binaryBytes(3000);
    struct Case {
        const char* what;
        std::vector<std::string> headers;
        const std::string* body;
        std::string method;
        const char* expectedMethod;
    };
    const Case cases[] = {
        {"nothing: GET", {}, nullptr, "", "GET"},
        {"JSON body",
         {"Content-Type: application/json", "Authorization: Bearer secret-token"},
         &json,
         "",
         "POST"},
        {"form body", {"Content-Type: application/x-www-form-urlencoded"}, &form, "", "POST"},
        {"empty body is still a POST", {"Content-Type: application/json"}, &empty, "", "POST"},
        {"binary body with NULs", {"Content-Type: application/octet-stream"}, &binary, "", "POST"},
        {"PATCH with a body", {"Content-Type: application/json"}, &json, "PATCH", "PATCH"},
        {"DELETE without one", {}, nullptr, "DELETE", "DELETE"},
    };
    auto server = serve();
    for (const Case& c : cases) {
        HttpRequest asked = request(server->base() + "/path?q=1", c.headers, c.body);
        asked.method = c.method;
        const HttpResult result = httpRequest(asked);
        EXPECT_EQ(result.status, 200) << c.what;
        EXPECT_EQ(result.error, "") << c.what;
        const std::string sent = c.body ? *c.body : "";
        EXPECT_EQ(result.body, "echo:" + sent) << c.what;
        // Counts the prefix as well: the empty body gives 5 and the 3000-byte one 3005.
        EXPECT_EQ(result.downloaded, static_cast<int64_t>(5 + sent.size())) << c.what;
        EXPECT_EQ(result.contentLength, static_cast<int64_t>(5 + sent.size())) << c.what;

        // Requests go out one at a time, so the last one seen belongs to this case.
        const SeenRequest seen = server->seen().back();
        EXPECT_EQ(seen.method, c.expectedMethod) << c.what;
        EXPECT_EQ(seen.target, "/path?q=1") << c.what;
        EXPECT_EQ(seen.body, sent) << c.what;
        EXPECT_EQ(seen.header("User-Agent"), "Quorvex-Cloud/1") << c.what;
        if (c.body) {
            EXPECT_EQ(seen.header("Content-Length"), std::to_string(sent.size())) << c.what;
        }
        for (const std::string& line : c.headers) {
            // Splits a line into name and value: for "Content-Type: application/json" the colon is
            // at 12 and the value starts at 14, past the colon and the blank.
            const size_t colon = line.find(": ");
            EXPECT_EQ(seen.header(line.substr(0, colon)), line.substr(colon + 2)) << c.what;
        }
    }
    // The server reads the form field back as it was before escaping.
    const std::vector<SeenRequest> seen = server->seen();
    // Index 2 is the third case, the form, and 14 is the length of "refresh_token=". The true
    // argument makes the decoder turn + into a space, as form readers do, so a + that had not been
    // escaped would come back wrong.
    EXPECT_EQ(httplib::detail::decode_url(seen[2].body.substr(14), true), token);
}

TEST_F(WebRequestTest, AnUploadFileIsSentWithItsSizeAnnounced) {
    const std::string content = binaryBytes(200000);
    auto server = serve();
    // The empty method shows that an upload file, like a body in memory, turns the request into a
    // POST.
    for (const std::string method : {"", "PATCH"}) {
        // Made afresh for each method, because sending reads the file to its end and a second
        // request would start there.
        TempFile upload(content);
        HttpRequest asked = request(server->base() + "/up",
                                    {"Content-Type: application/octet-stream"}, nullptr, 60);
        asked.bodyFile = upload.file;
        asked.bodyFileSize = static_cast<int64_t>(content.size());
        asked.method = method;
        const HttpResult result = httpRequest(asked);
        EXPECT_EQ(result.status, 200);
        EXPECT_EQ(result.error, "");
        const SeenRequest seen = server->seen().back();
        EXPECT_EQ(seen.method, method.empty() ? "POST" : method);
        EXPECT_EQ(seen.header("Content-Length"), std::to_string(content.size()));
        EXPECT_FALSE(seen.hasHeader("Transfer-Encoding"));  // announced, not chunked
        // Compared as a bool, so that a mismatch doesn't print two 200000-byte strings.
        EXPECT_TRUE(seen.body == content);
    }
    // A body in memory wins over an upload file given beside it.
    TempFile upload("from the file");
    const std::string body = "from memory";
    HttpRequest both = request(server->base() + "/up", {}, &body);
    both.bodyFile = upload.file;
    // The length of "from the file". The file is a complete, usable upload, so it loses only
    // because a body was given too.
    both.bodyFileSize = 13;
    httpRequest(both);
    EXPECT_EQ(server->seen().back().body, body);
}

TEST_F(WebRequestTest, ADownloadFileTakesTheBody) {
    // Builds a request whose answer goes to the file. The handle stays the caller's to close.
    const auto toFile = [](const std::string& url, FILE* file) {
        HttpRequest asked = request(url);
        asked.answerFile = file;
        return asked;
    };
    const std::string content = binaryBytes(70000);
    auto server = serve([&](const httplib::Request& request, httplib::Response& response) {
        if (request.target == "/chunked") {
            // Two writes of 30000 and 40000 bytes with no length given in advance, so the file is
            // right only if the pieces are appended in order.
            response.set_chunked_content_provider(
                "application/octet-stream", [&](size_t, httplib::DataSink& sink) {
                    sink.write(content.data(), 30000);
                    sink.write(content.data() + 30000, content.size() - 30000);
                    sink.done();
                    return true;
                });
        } else if (request.target == "/error") {
            response.status = 500;
            response.set_content(R"({"message":"disk on fire"})", "application/json");
        } else {
            response.set_content(content, "application/octet-stream");
        }
    });
    {
        TempFile download;
        const HttpResult result = httpRequest(toFile(server->base() + "/whole", download.file));
        EXPECT_EQ(result.status, 200);
        EXPECT_EQ(result.error, "");
        // The bytes went to the file alone; the count in downloaded still covers them.
        EXPECT_EQ(result.body, "");
        EXPECT_TRUE(download.content() == content);
        EXPECT_EQ(result.downloaded, static_cast<int64_t>(content.size()));
        EXPECT_EQ(result.contentLength, static_cast<int64_t>(content.size()));
    }
    {
        TempFile download;
        const HttpResult result = httpRequest(toFile(server->base() + "/chunked", download.file));
        EXPECT_EQ(result.status, 200);
        EXPECT_TRUE(download.content() == content);
        EXPECT_EQ(result.downloaded, static_cast<int64_t>(content.size()));
        EXPECT_EQ(result.contentLength, -1);  // nothing announced
    }
    {
        // The error reply went to the file, so there is no member to read.
        TempFile download;
        const HttpResult result = httpRequest(toFile(server->base() + "/error", download.file));
        EXPECT_EQ(result.status, 500);
        EXPECT_EQ(result.error, "server said 500");
        EXPECT_EQ(download.content(), R"({"message":"disk on fire"})");
    }
    {
        // A file that takes no bytes, as a full disk would, ends the transfer with an error.
        const std::string path = data() + "/read-only.bin";
        qxtest::writeFile(path, "");
        // Opened for reading, so each write to it fails.
        FILE* readOnly = std::fopen(path.c_str(), "rb");
        const HttpResult result = httpRequest(toFile(server->base() + "/whole", readOnly));
        std::fclose(readOnly);
        // The status line arrived before the first body byte was refused, so 200 stands beside the
        // error. Callers must look at end or error as well, not at the status alone.
        EXPECT_EQ(result.status, 200);
        // Taken from the library rather than written out, so the test holds whatever wording the
        // linked curl uses.
        EXPECT_EQ(result.error, curl_easy_strerror(CURLE_WRITE_ERROR));
        EXPECT_EQ(result.end, HttpEnd::notKept);
    }
}

// Checks where the error text comes from: error_summary, message or error_description if one has
// text, otherwise "server said" and the status. Replies below 400 get no error text, even when
// they carry a message, as the 399 case shows.
TEST_F(WebRequestTest, ErrorStatusesTakeTheServersWords) {
    struct Case {
        int status;
        const char* body;
        const char* error;
    };
    const Case cases[] = {
        // Dropbox's summary beats a message standing beside it.
        {409, R"({"error_summary": "path/not_found/..", "message": "other"})", "path/not_found/.."},
        // Google's message nested in its error object.
        {401, R"({"error": {"code": 401, "message": "Invalid Credentials", "status": "X"}})",
         "Invalid Credentials"},
        {400, R"({"error":"invalid_grant","error_description":"Token has been revoked."})",
         "Token has been revoked."},
        // The first non-empty one counts.
        {400, R"({"error_summary":"","message":"","error_description":"late"})", "late"},
        // "message" standing only as a value is no member.
        {403, R"({"error":"message"})", "server said 403"},
        {502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "server said 502"},
        {404, "", "server said 404"},
        {200, "not JSON at all {", ""},
        {202, "", ""},
        {399, R"({"message":"not an error"})", ""},
    };
    // Shared with the handler, which reads it on a server thread. That works because it changes
    // only between requests, while no reply is being made.
    int index = 0;
    auto server = serve([&](const httplib::Request&, httplib::Response& response) {
        response.status = cases[index].status;
        response.set_content(cases[index].body, "text/plain");
    });
    for (; index < static_cast<int>(std::size(cases)); ++index) {
        const Case& c = cases[index];
        const HttpResult result = httpRequest(request(server->base() + "/x"));
        EXPECT_EQ(result.status, c.status) << c.body;
        EXPECT_EQ(result.error, c.error) << c.body;
        EXPECT_EQ(result.body, c.body);  // kept for callers that read more of it
    }

    // A POST is read the same way.
    index = 1;
    const std::string sent = "{}";
    const HttpResult posted =
        httpRequest(request(server->base() + "/x", {"Content-Type: application/json"}, &sent));
    EXPECT_EQ(posted.status, 401);
    EXPECT_EQ(posted.body, cases[1].body);
    EXPECT_EQ(posted.error, "Invalid Credentials");
    EXPECT_EQ(server->seen().back().method, "POST");
}

// Tests the line parser by itself first, then the headers that a whole reply leaves in the result.
TEST_F(WebRequestTest, ResponseHeadersGiveTheirValuesAlone) {
    struct Case {
        std::string line;
        std::string value;  // "-" when the line is no Dropbox-API-Result header
    };
    const Case cases[] = {
        {"DrOpBoX-aPi-ReSuLt:  \t{\"name\": \"a b\"} \t\r\n", "{\"name\": \"a b\"}"},
        {"dropbox-api-result:{}\r\n", "{}"},
        {"Dropbox-API-Result:   \r\n", ""},
        {"Dropbox-API-Result:", ""},
        {"Dropbox-API-Resul: {}\r\n", "-"},
        {"X-Dropbox-API-Result: {}\r\n", "-"},
        {"HTTP/1.1 200 OK\r\n", "-"},
        {"\r\n", "-"},
    };
    for (const Case& c : cases) {
        std::string name;
        std::string value;
        // The name comes back in lower case and the value without the blanks around it or the line
        // end. An empty value still counts as a header, which is why "-" and not "" marks the
        // lines that aren't this one.
        const bool header = online::readHeaderLine(c.line, name, value);
        const bool isApiResult = header && name == "dropbox-api-result";
        EXPECT_EQ(isApiResult ? value : "-", c.value) << c.line;
    }

    // Through a real reply; the last such header wins.
    auto server = serve([](const httplib::Request&, httplib::Response& response) {
        response.set_header("Dropbox-API-Result", R"({"rev":"first"})");
        // Adds a second header line rather than replacing the first, since the server library
        // keeps repeated names.
        response.set_header("DROPBOX-API-RESULT", R"({"rev":"second"})");
        response.set_content("body", "application/octet-stream");
    });
    const HttpResult result = httpRequest(request(server->base() + "/2/files/download"));
    EXPECT_EQ(result.header("dropbox-api-result"), R"({"rev":"second"})");
    EXPECT_EQ(result.body, "body");
}

// Each case fails before any HTTP reply, so status is 0 and body is empty throughout. What differs
// is end, and with it the words shown to the user.
TEST_F(WebRequestTest, UnreachableOrUnverifiedServersGiveNoStatus) {
    auto server = serve();
    auto otherName = std::make_unique<LocalServer>(otherName_, echo);
    // Made without a certificate, so it speaks plain HTTP. An https request does connect to it,
    // which makes the outcome failed and not unreachable.
    auto plain = std::make_unique<LocalServer>(echo);
    struct Case {
        const char* what;
        std::string url;
        const Certificate* trusted;  // null: no cacert.pem, so the system store decides
        HttpEnd end;                 // unreachable only where no connection was made
        std::string told;            // requestFailureWords
    };
    const std::string untrustedByBundle = "the server's certificate isn't trusted by cacert.pem";
    const Case cases[] = {
        {"nothing listening", "https://127.0.0.1:" + std::to_string(webtest::deadPort()) + "/",
         &trusted_, HttpEnd::unreachable,
         "the server couldn't be reached (check the internet connection)"},
        {"a cacert.pem that doesn't vouch for the server", server->base() + "/", &stranger_,
         HttpEnd::untrusted, untrustedByBundle},
        {"the system store doesn't know a self-signed server", server->base() + "/", nullptr,
         HttpEnd::untrusted, "the server's certificate isn't trusted"},
        {"a trusted certificate for another name", otherName->base() + "/", &otherName_,
         HttpEnd::untrusted, untrustedByBundle},
        {"plain http", plain->base() + "/", &trusted_, HttpEnd::failed,
         "the connection to the server failed"},
    };
    for (const Case& c : cases) {
        if (c.trusted) {
            trust(*c.trusted);
        } else {
            std::filesystem::remove(data() + "/config/quorvex/cacert.pem");
        }
        // Gives the request a token and a body worth protecting; the empty seen() lists below show
        // that neither was delivered to a server that failed the check.
        const std::string body = "token=secret";
        const HttpResult result =
            httpRequest(request(c.url, {"Authorization: Bearer secret"}, &body));
        EXPECT_EQ(result.end, c.end) << c.what;
        EXPECT_EQ(result.status, 0) << c.what;
        EXPECT_NE(result.error, "") << c.what;
        EXPECT_EQ(result.body, "") << c.what;
        EXPECT_EQ(requestFailureWords(result), c.told) << c.what;
    }
    // Refused before any request was sent.
    EXPECT_TRUE(server->seen().empty());
    EXPECT_TRUE(otherName->seen().empty());
    EXPECT_TRUE(plain->seen().empty());

    // The counter-check: with the right bundle back, the same server answers, so the refusals came
    // from trust and not from a broken server.
    trust(trusted_);
    EXPECT_EQ(httpRequest(request(server->base() + "/")).status, 200);
}

// A cacert.pem as users keep one: many certificates with titles and comments between them, CRLF
// line ends, a byte-order mark, a blank left after a marker line. Each is trusted on both
// systems (Schannel by itself stops reading at such a blank and trusts no certificate after
// it); a bundle without the server's certificate is told as such, nothing asked of the server.
// A server named by its address can't be verified by curl's Schannel, which matches a
// certificate's names alone: that is told the same way, never as no answer at all.
TEST_F(WebRequestTest, ABundleAsUsersKeepItIsReadWholeAndOneThatDoesntVouchIsTold) {
    std::string others;
    for (int i = 0; i < 12; ++i) {
        const Certificate made =
            webtest::makeCertificate(certificates_->path(), "other" + std::to_string(i));
        others += "\nCertificate authority " + std::to_string(i) + "\n=========================\n" +
                  qxtest::readFile(made.cert);
    }
    // Expects bare line feeds: "a\nb" becomes "a\r\nb", while text that already had CRLF would get
    // a second carriage return.
    const auto crlf = [](const std::string& text) {
        std::string lines;
        for (char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return lines;
    };
    const std::string server = qxtest::readFile(trusted_.cert);
    const std::string heading = "##\n## Bundle of CA Root Certificates\n##\n\n";
    std::string blankAfterBegin = others + server;
    // The marker line is 27 characters long, so the blank lands right behind it. find() gives the
    // first marker, which belongs to one of the others, so a reader that stops there never reaches
    // the server's certificate.
    blankAfterBegin.replace(blankAfterBegin.find("-----BEGIN CERTIFICATE-----") + 27, 0, " ");
    // Places the server's certificate after twelve others and before the same twelve again, so
    // neither reading just the first nor just the last would find it. The byte-order mark must
    // come first in the file.
    const std::string kept = crlf("\xEF\xBB\xBF" + heading + others + server + others);
#ifdef _WIN32
    const HttpEnd byAddress = HttpEnd::untrusted;
#else
    const HttpEnd byAddress = HttpEnd::completed;
#endif
    auto served = serve();
    const std::string byName = served->base() + "/";
    const std::string address = "https://127.0.0.1:" + byName.substr(byName.rfind(':') + 1);
    struct Case {
        const char* what;
        std::string bundle;
        std::string url;
        HttpEnd end;
    };
    const Case cases[] = {
        {"the server's among many, CRLF, a byte-order mark", kept, byName, HttpEnd::completed},
        {"a blank after a BEGIN line before the server's", blankAfterBegin, byName,
         HttpEnd::completed},
        {"many, none the server's", crlf(heading + others), byName, HttpEnd::untrusted},
        {"the server named by its address", kept, address, byAddress},
    };
    for (const Case& c : cases) {
        qxtest::writeFile(data() + "/config/quorvex/cacert.pem", c.bundle);
        // Earlier cases may have reached this same server, so a refusal is judged by the list not
        // growing rather than by it being empty.
        const size_t before = served->seen().size();
        const HttpResult result = httpRequest(request(c.url));
        EXPECT_EQ(result.end, c.end) << c.what << ": " << result.error;
        if (c.end == HttpEnd::completed) {
            EXPECT_EQ(result.status, 200) << c.what;
            EXPECT_EQ(requestFailureWords(result), "") << c.what;
        } else {
            EXPECT_EQ(result.status, 0) << c.what;
            EXPECT_EQ(requestFailureWords(result),
                      "the server's certificate isn't trusted by cacert.pem")
                << c.what;
            EXPECT_EQ(served->seen().size(), before) << c.what;
        }
    }
}

// A port that never answers the connection: as unreachable as one that refuses it, unlike a
// server that was reached and then fell silent (TheTimeOutBoundsTheWholeRequest).
TEST_F(WebRequestTest, AConnectionThatIsNeverAnsweredIsUnreachable) {
    webtest::UnansweredPort unanswered;
    HttpRequest asked = request("https://127.0.0.1:" + std::to_string(unanswered.port()) + "/");
    // Far below the 20 s for the whole request, so the limit on connecting is the one that runs
    // out.
    asked.connectSeconds = 1;
    const HttpResult result = httpRequest(asked);
    // The error text is the same time-out as for a server that connected and fell silent, so only
    // end tells the two apart.
    EXPECT_EQ(result.end, HttpEnd::unreachable);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
}

// Three servers: one that redirects, an HTTPS target that reports the method and body it got, and
// a plain one that must never be asked.
TEST_F(WebRequestTest, RedirectsAreFollowedOnlyOnHttps) {
    auto target = serve([](const httplib::Request& request, httplib::Response& response) {
        response.status = 201;
        response.set_content("moved:" + request.method + ":" + request.body, "text/plain");
    });
    auto plain = std::make_unique<LocalServer>(echo);
    const std::string targetBase = target->base();
    const std::string plainBase = plain->base();
    auto server = serve([&](const httplib::Request& request, httplib::Response& response) {
        // After a 302 the GET stays a GET, whereas 307 obliges the client to repeat the method and
        // body, so /keep-post must arrive as a POST with its JSON.
        if (request.target == "/to-https") response.set_redirect(targetBase + "/new", 302);
        if (request.target == "/keep-post") response.set_redirect(targetBase + "/new", 307);
        if (request.target == "/to-http") response.set_redirect(plainBase + "/new", 302);
    });
    const std::vector<std::string> headers = {"Authorization: Bearer secret-token"};

    HttpResult result = httpRequest(request(server->base() + "/to-https", headers));
    EXPECT_EQ(result.status, 201);  // the final response's
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.body, "moved:GET:");
    // The token stays with the host it was meant for.
    EXPECT_FALSE(target->seen().back().hasHeader("Authorization"));

    const std::string body = R"({"keep":true})";
    result = httpRequest(request(server->base() + "/keep-post", headers, &body));
    EXPECT_EQ(result.status, 201);
    EXPECT_EQ(result.body, "moved:POST:" + body);

    result = httpRequest(request(server->base() + "/to-http", headers));
    EXPECT_NE(result.error, "");
    // The plain server would have answered 200, so any other status will do here; the empty list
    // below is the firm proof.
    EXPECT_NE(result.status, 200);
    EXPECT_TRUE(plain->seen().empty());
}

// The server holds its reply until the test lets it go, so the time-out is what ends the request.
class HeldReply {
public:
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition covers both a wake-up without cause and a release that came before the
        // wait. The 30 s bound lets a server thread finish even if release() is never called.
        released_.wait_for(lock, std::chrono::seconds(30), [this] { return free_; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so a waiter that has just found it false can't miss the
        // notification. It is never reset: one release frees present and later waiters alike.
        free_ = true;
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool free_ = false;
};

TEST_F(WebRequestTest, TheTimeOutBoundsTheWholeRequest) {
    // Declared before the server so that it outlives the handlers waiting on it.
    HeldReply held;
    auto server = serve([&](const httplib::Request& request, httplib::Response& response) {
        if (request.target == "/silent") {
            held.wait();
            response.set_content("late", "text/plain");
            return;
        }
        // Headers and the first bytes arrive, the rest never does.
        response.set_chunked_content_provider("text/plain",
                                              [&](size_t offset, httplib::DataSink& sink) {
                                                  // The provider is called again with the offset
                                                  // reached: at 0 it sends four bytes, at 4 it waits
                                                  // and then gives up, leaving the reply unfinished.
                                                  if (offset == 0) return sink.write("part", 4);
                                                  held.wait();
                                                  return false;
                                              });
    });
    const HttpResult silent = httpRequest(request(server->base() + "/silent", {}, nullptr, 1));
    const HttpResult stalled = httpRequest(request(server->base() + "/stalled", {}, nullptr, 1));
    // Comes after both requests have run out their one second, and before the server is destroyed,
    // so that its waiting threads can end.
    held.release();

    // No header had arrived, so there is no status to report.
    EXPECT_EQ(silent.status, 0);
    EXPECT_EQ(silent.end, HttpEnd::failed);  // connected, so the server was reached
    EXPECT_EQ(silent.error, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
    EXPECT_EQ(stalled.status, 200);  // what arrived before the failure
    EXPECT_EQ(stalled.error, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
    EXPECT_EQ(stalled.body, "part");
}

TEST_F(WebRequestTest, ARedirectToItselfIsFollowedFiveTimesAtMost) {
    // Filled in once the server is running, since its address isn't known before. The handler
    // holds a reference and is first called after that.
    std::string self;
    auto server = serve([&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(self + "/again", 302);
    });
    self = server->base();
    const HttpResult result = httpRequest(request(server->base() + "/start"));
    EXPECT_EQ(result.end, HttpEnd::failed);
    EXPECT_EQ(result.error, curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS));
    // The first request counts too: with five redirects followed, the server sees six requests.
    EXPECT_EQ(server->seen().size(), static_cast<size_t>(online::maxRedirects + 1));
}

// A server that sends a byte and then nothing: the request's stop flag, its session's, and the
// low-speed limit each end the transfer, whatever its time-out.
TEST_F(WebRequestTest, AStalledTransferEndsOnAStopOrBelowTheLowestSpeed) {
    webtest::StalledBody stalled;
    auto server = serve([&](const httplib::Request&, httplib::Response& response) {
        stalled.answer(response, "application/octet-stream", "p");
    });
    // Runs the call and stores its duration in seconds. The steady clock is used because changes
    // to the system time don't affect it.
    const auto timed = [](const std::function<HttpResult()>& call, double& seconds) {
        const auto begun = std::chrono::steady_clock::now();
        HttpResult result = call();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        return result;
    };
    // Without a stop or the low-speed limit this request would wait for its 600 s.
    HttpRequest asked = request(server->base() + "/held", {}, nullptr, 600);
    double seconds = 0;
    {
        std::atomic<bool> stop{false};
        asked.stop = &stop;
        std::thread stopper([&] {
            // The flag is raised once the body has begun, so the stop hits a running transfer and
            // not a request yet to start.
            if (stalled.awaitStarted(1)) stop = true;
        });
        const HttpResult result = timed([&] { return httpRequest(asked); }, seconds);
        // The thread uses stop by reference, so it must end before the flag goes out of scope.
        stopper.join();
        EXPECT_EQ(result.end, HttpEnd::stopped);
        EXPECT_LT(seconds, 30) << "a safety bound only";
        // asked is used again below, and the flag it points to ends with this block.
        asked.stop = nullptr;
    }
    {
        std::atomic<bool> stop{false};
        // Here the flag belongs to the session while the request's own is null, so a stop can only
        // come through the session.
        online::HttpSession session(true, &stop);
        std::thread stopper([&] {
            if (stalled.awaitStarted(2)) stop = true;
        });
        const HttpResult result = timed([&] { return session.request(asked); }, seconds);
        stopper.join();
        EXPECT_EQ(result.end, HttpEnd::stopped);
        EXPECT_LT(seconds, 30) << "a safety bound only";
    }
    {
        online::setLowSpeedLimit(1000, 1);
        const HttpResult result = timed([&] { return httpRequest(asked); }, seconds);
        // The limit isn't tied to one request, so it is lifted before the checks; left in place it
        // could end slow transfers in later tests.
        online::setLowSpeedLimit(0, 0);
        EXPECT_EQ(result.end, HttpEnd::failed);
        // curl reports low speed with its time-out code. With 600 s allowed, the short duration is
        // what shows that the speed limit acted.
        EXPECT_EQ(result.error, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
        EXPECT_EQ(result.body, "p");
        EXPECT_LT(seconds, 30) << "a safety bound only";
    }
    // Lets the held replies finish before the server is taken down.
    stalled.release();
}

// An answer past the request's limit ends the transfer, whether its length was announced or it
// never ends, and its words name the limit as people read sizes.
TEST_F(WebRequestTest, AnAnswerPastItsLimitEndsAndIsToldWithTheLimit) {
    webtest::EndlessBody endless;
    auto server = serve([&](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/endless") {
            endless.answer(response, "application/json", "{");
        } else {
            response.set_content(std::string(1000, 'a'), "application/octet-stream");
        }
    });
    struct Case {
        const char* path;
        int64_t limit;
        HttpEnd end;
        std::string told;
    };
    const std::string larger = "the server's answer was larger than ";
    // The first two cases fix the edge: 1000 bytes fail a limit of 999 and pass one of 1000, so
    // the limit itself is allowed. 524287 is 512 * 1024 - 1, yet it is told as 512 KB, so sizes
    // are rounded and not cut down to 511.
    const Case cases[] = {
        {"/announced", 999, HttpEnd::tooLarge, larger + "999 bytes"},
        {"/announced", 1000, HttpEnd::completed, ""},
        {"/endless", 524287, HttpEnd::tooLarge, larger + "512 KB"},
        {"/endless", int64_t{4} << 20, HttpEnd::tooLarge, larger + "4 MB"},
    };
    for (const Case& c : cases) {
        HttpRequest asked = request(server->base() + c.path);
        asked.answerLimit = c.limit;
        const HttpResult result = httpRequest(asked);
        EXPECT_EQ(result.end, c.end) << c.path << " " << c.limit;
        // Holds after a failure too: whatever was kept never exceeds the limit.
        EXPECT_LE(static_cast<int64_t>(result.body.size()), c.limit) << c.path;
        EXPECT_EQ(requestFailureWords(result), c.told) << c.path << " " << c.limit;
    }
    EXPECT_TRUE(endless.cutShort());
    // Given the end alone there is no limit to name, so the words stay general.
    EXPECT_EQ(requestFailureWords(HttpEnd::tooLarge), larger + "Quorvex accepts");
}

// Each request carries a text of its own, such as "thread2-5", which comes back once in a header
// and twice in the body. Results mixed up between threads would show in either.
TEST_F(WebRequestTest, RequestsFromSeveralThreadsKeepTheirOwnResults) {
    auto server = serve([](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Dropbox-API-Result", request.body);
        response.set_content(request.body + request.body, "text/plain");
    });
    const int threads = 4;
    const int requests = 6;
    // Sized before the threads start and not resized after. Each thread appends to its own inner
    // vector, so no lock is needed.
    std::vector<std::vector<HttpResult>> results(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is copied because the loop goes on changing it while the thread runs; the rest is
        // shared by reference and outlives the join.
        workers.emplace_back([&, t] {
            for (int r = 0; r < requests; ++r) {
                const std::string body = "thread" + std::to_string(t) + "-" + std::to_string(r);
                results[t].push_back(httpRequest(request(server->base() + "/", {}, &body, 30)));
            }
        });
    }
    // The results may be read only once each writer has ended.
    for (std::thread& worker : workers) worker.join();
    for (int t = 0; t < threads; ++t) {
        for (int r = 0; r < requests; ++r) {
            const std::string body = "thread" + std::to_string(t) + "-" + std::to_string(r);
            EXPECT_EQ(results[t][r].status, 200);
            EXPECT_EQ(results[t][r].body, body + body);
            EXPECT_EQ(results[t][r].header("dropbox-api-result"), body);
        }
    }
}

TEST(UrlEscape, EveryByteButTheUnreservedOnesIsEncoded) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // A space becomes %20 and not +, hex digits are upper case, and text is escaped byte by byte,
    // so the two-byte é gives %C3%A9. The NUL case passes its length of 7, because a string built
    // from the bare literal would end at "nul".
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"Nintendo - Game Boy", "Nintendo%20-%20Game%20Boy"},
        {"a/b?c=d&e+f#g%", "a%2Fb%3Fc%3Dd%26e%2Bf%23g%25"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {std::string("nul\0end", 7), "nul%00end"},
    };
    for (const Case& c : cases) EXPECT_EQ(online::urlEscape(c.text), c.escaped) << c.text;
}

}  // namespace
