/*
 * Checks how the base addresses of web requests are chosen and used: settings that accept only
 * https, an environment variable that replaces the account base alone, and real requests to local
 * servers. The bases and the variable belong to the whole process, so the fixture clears them
 * between tests. Request addresses are made by appending text straight to a base, so the account
 * bases used for requests end in a slash while the site base has none. The last test follows such
 * addresses through httpRequest() and looks at which server received them.
 */
#include "online/web_service.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "online/github_bases.h"
#include "online/web_request.h"
#include "tests/support/local_https.h"
#include "tests/support/test_folders.h"

using namespace online;

namespace {

class WebServiceTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        qxtest::FoldersTest::SetUp();
        // A value inherited from the shell that runs the tests would otherwise reach
        // accountApiBase() and break the checks of the defaults.
        unsetenv(accountApiVariable);
    }
    void TearDown() override {
        unsetenv(accountApiVariable);
        // Empty text puts a base back to its default. Without these calls a base set by one test
        // would still be in force in the next.
        setSiteBase("");
        setBuiltInAccountBase("");
        setGithubApiBase("");
        setGithubRawBase("");
        qxtest::FoldersTest::TearDown();
    }
};

TEST_F(WebServiceTest, BasesAreHttpsSettingsWithDefaults) {
    EXPECT_EQ(siteBase(), "https://quorvex.app");
    EXPECT_EQ(builtInAccountBase(), "https://quorvex.app/api/account/");
    EXPECT_EQ(accountApiBase(), builtInAccountBase());

    struct Case {
        std::string base;
        bool taken;
    };
    // The scheme is matched without regard to case, but an accepted base is kept exactly as given,
    // so the upper-case one comes back in upper case. A scheme with no host after it is refused,
    // and so is a leading space, which isn't trimmed.
    const Case cases[] = {
        {"https://127.0.0.1:4443", true},
        {"HTTPS://Example.test", true},
        {"http://127.0.0.1:8080", false},
        {"ftp://example.test", false},
        {"https://", false},
        {"127.0.0.1:4443", false},
        {" https://example.test", false},
    };
    for (const Case& c : cases) {
        // Each case starts from a known earlier value that isn't the default. That tells a
        // refusal, which must leave the earlier value in place, from a setter that falls back to
        // the default.
        setSiteBase("https://before.test");
        setBuiltInAccountBase("https://before.test/api/account/");
        setGithubApiBase("https://before.test");
        setGithubRawBase("https://before.test");
        EXPECT_EQ(setSiteBase(c.base), c.taken) << c.base;
        EXPECT_EQ(setBuiltInAccountBase(c.base), c.taken) << c.base;
        EXPECT_EQ(setGithubApiBase(c.base), c.taken) << c.base;
        EXPECT_EQ(setGithubRawBase(c.base), c.taken) << c.base;
        EXPECT_EQ(siteBase(), c.taken ? c.base : "https://before.test") << c.base;
        EXPECT_EQ(builtInAccountBase(), c.taken ? c.base : "https://before.test/api/account/")
            << c.base;
        EXPECT_EQ(githubApiBase(), c.taken ? c.base : "https://before.test") << c.base;
        EXPECT_EQ(githubRawBase(), c.taken ? c.base : "https://before.test") << c.base;
    }
    EXPECT_TRUE(setSiteBase(""));
    EXPECT_TRUE(setBuiltInAccountBase(""));
    EXPECT_TRUE(setGithubApiBase(""));
    EXPECT_TRUE(setGithubRawBase(""));
    EXPECT_EQ(siteBase(), defaultSiteBase);
    EXPECT_EQ(builtInAccountBase(), defaultAccountBase);
    EXPECT_EQ(githubApiBase(), defaultGithubApiBase);
    EXPECT_EQ(githubRawBase(), defaultGithubRawBase);
}

TEST(AddressHost, IsTheTextBetweenTheSchemeAndThePath) {
    // A port counts as part of the host, an address without a scheme still gives its host, and
    // empty text gives an empty one.
    const std::pair<const char*, const char*> cases[] = {
        {"https://quorvex.app", "quorvex.app"},
        {"https://quorvex.app/api/account/", "quorvex.app"},
        {"https://127.0.0.1:4443/x", "127.0.0.1:4443"},
        {"quorvex.app/guides", "quorvex.app"},
        {"", ""},
    };
    for (const auto& [address, host] : cases) EXPECT_EQ(addressHost(address), host) << address;
}

TEST_F(WebServiceTest, TheEnvironmentReplacesOnlyTheAccountBase) {
    setBuiltInAccountBase("https://built-in.test/api/account/");
    struct Case {
        const char* value;  // null: unset
        std::string base;
    };
    // A variable that is set but empty counts the same as one that is unset.
    const Case cases[] = {
        {nullptr, "https://built-in.test/api/account/"},
        {"", "https://built-in.test/api/account/"},
        {"https://127.0.0.1:9/acct/", "https://127.0.0.1:9/acct/"},
        // Used unchanged: no '/' is added, nothing is trimmed.
        {"https://127.0.0.1:9/v2", "https://127.0.0.1:9/v2"},
    };
    // The variable changes between rounds of one process, so accountApiBase() has to read it at
    // each call. A value remembered from the first round would fail in the third.
    for (const Case& c : cases) {
        if (c.value) {
            setenv(accountApiVariable, c.value, 1);
        } else {
            unsetenv(accountApiVariable);
        }
        EXPECT_EQ(accountApiBase(), c.base) << (c.value ? c.value : "unset");
        EXPECT_EQ(siteBase(), defaultSiteBase);
    }
}

TEST_F(WebServiceTest, AccountRequestsFollowTheVariableAndTheRestStaysOnTheSite) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    qxtest::TempFolder certificates;
    const webtest::Certificate certificate =
        webtest::makeCertificate(certificates.path(), "server");
    // The servers' own certificate goes into the data folder's certificate file before the first
    // request, so that verifying these local servers can succeed.
    qxtest::writeFile(data() + "/config/quorvex/cacert.pem", qxtest::readFile(certificate.cert));
    const auto answer = [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{}", "application/json");
    };
    auto site = std::make_unique<webtest::LocalServer>(certificate, answer);
    auto account = std::make_unique<webtest::LocalServer>(certificate, answer);
    // Made without a certificate, this server speaks plain http. It is there to show that no
    // request arrives.
    auto plain = std::make_unique<webtest::LocalServer>(answer);
    ASSERT_TRUE(setSiteBase(site->base()));
    // The built-in account base points at the site server too, so only the variable can bring a
    // request to the account server.
    ASSERT_TRUE(setBuiltInAccountBase(site->base() + "/api/account/"));

    const auto get = [](const std::string& url) {
        online::HttpRequest request;
        request.url = url;
        request.totalSeconds = 20;
        return online::httpRequest(request).status;
    };
    EXPECT_EQ(get(accountApiBase() + "sync"), 200);
    setenv(accountApiVariable, (account->base() + "/acct/").c_str(), 1);
    EXPECT_EQ(get(accountApiBase() + "pair/abc"), 200);            // read anew
    EXPECT_EQ(get(siteBase() + "/api/account/drive-token"), 200);  // never follows it
    // The site server got the request made before the variable was set and the one built on
    // siteBase(). The account server got only the one in between, with the variable's own path in
    // front: /acct/ and pair/abc.
    ASSERT_EQ(site->seen().size(), 2u);
    EXPECT_EQ(site->seen()[0].target, "/api/account/sync");
    EXPECT_EQ(site->seen()[1].target, "/api/account/drive-token");
    ASSERT_EQ(account->seen().size(), 1u);
    EXPECT_EQ(account->seen()[0].target, "/acct/pair/abc");

    // A plain-http override is taken as it stands, and the request, which only speaks https,
    // refuses it rather than sending the token in the clear.
    setenv(accountApiVariable, (plain->base() + "/").c_str(), 1);
    EXPECT_EQ(accountApiBase(), plain->base() + "/");
    const std::string body = "{}";
    online::HttpRequest signOut;
    signOut.url = accountApiBase() + "signout";
    signOut.headers = {"Authorization: Bearer secret-token"};
    // The request holds a pointer to the body, so the string has to live until httpRequest() has
    // returned.
    signOut.body = &body;
    signOut.totalSeconds = 20;
    const online::HttpResult refused = online::httpRequest(signOut);
    // Status 0 with an error text stands for a request that got no HTTP answer.
    EXPECT_EQ(refused.status, 0);
    EXPECT_NE(refused.error, "");
    EXPECT_TRUE(plain->seen().empty());
    curl_global_cleanup();
}

}  // namespace
