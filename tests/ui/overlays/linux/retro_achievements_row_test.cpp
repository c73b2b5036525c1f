// The RetroAchievements row against a local HTTPS fake of the login request: the dialogs'
// answers, the request, retroachievements.ini and the toasts, and the sign-out's second press.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <string>

#include "online/retro_achievements_login.h"
#include "platform/program_version.h"
#include "platform/text_prompt.h"
#include "tests/support/local_https.h"
#include "ui/overlays/settings_actions.h"
#include "ui/overlays/settings_rows.h"
#include "ui/session/app.h"
#include "ui/settings/retro_achievements_user.h"

namespace {

using namespace ui;

// The at sign, space and ampersand each need escaping in a form body, so the request test can see
// the encoding: the body must carry p%40ss%20w%26rd.
constexpr const char* kPassword = "p@ss w&rd";
constexpr const char* kSignedIn =
    "Signed in to RetroAchievements as Ada. Achievements work in Quorvex Pellion games";

// The dialogs' answers in order; a dialog with none left is cancelled.
std::deque<std::string> answers;
// One entry per dialog opened, cancelled ones included: false for the name, true for the password,
// in the order they were asked.
std::deque<bool> passwordModes;

// Returns 1 for a cancelled dialog, leaving the buffer untouched, and 0 for an answered one. At
// most size - 1 characters are copied and std::string::copy adds no terminating null, so the
// buffer has to arrive zero-filled.
int scriptedAnswer(const char*, const char*, bool password, char* buffer, size_t size) {
    passwordModes.push_back(password);
    if (answers.empty()) return 1;
    const std::string answer = answers.front();
    answers.pop_front();
    answer.copy(buffer, size - 1);
    return 0;
}

// The prompt hook and the login's base URL are process-wide, so SetUp and TearDown set and clear
// them around each test. A test queues answers, starts a server with serve(), runs the sign-in and
// then calls collect() before it looks at the toast or the file.
class RetroAchievementsRowTest : public webtest::HttpsFolderTest {
protected:
    void SetUp() override {
        HttpsFolderTest::SetUp();
        trust(trusted_);
        answers.clear();
        passwordModes.clear();
        platform::promptAnswerForTest = scriptedAnswer;
        dropRetroAchievementsUser();
    }
    void TearDown() override {
        platform::promptAnswerForTest = nullptr;
        online::setRetroAchievementsBase("");
        dropRetroAchievementsUser();
        HttpsFolderTest::TearDown();
    }

    // A fake of the login that answers every request with the status and body.
    void serve(int status, const std::string& body) {
        // The handler runs after serve() has returned, so it captures status and body by value. A
        // further call replaces the server, and its seen() list starts empty again.
        server_ = std::make_unique<webtest::LocalServer>(
            trusted_, [status, body](const httplib::Request&, httplib::Response& response) {
                response.status = status;
                // The target is a different port from the fake's, so a client that followed the
                // redirect would leave this server and not end with the plain "sign-in failed"
                // toast that the 302 case expects.
                if (status == 302) response.set_header("Location", "https://127.0.0.1:1/away");
                response.set_content(body, "application/json");
            });
        // A failed ASSERT leaves only serve(), not the test that called it.
        ASSERT_TRUE(online::setRetroAchievementsBase(server_->base()));
    }
    std::string file() const { return data() + "/config/quorvex/retroachievements.ini"; }
    // The tests compare the whole file with this text, so a changed heading, spacing or final line
    // break in the written file fails them.
    static std::string fileFor(const std::string& user, const std::string& token) {
        return "# RetroAchievements sign-in for Quorvex Pellion. Keep it private; sign out in "
               "Quorvex's Settings.\nuser = " +
               user + "\ntoken = " + token + "\n";
    }
    // No file of the data folder holds the password.
    void expectPasswordNowhere() {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data())) {
            if (!entry.is_regular_file()) continue;
            EXPECT_EQ(qxtest::readFile(entry.path()).find(kPassword), std::string::npos)
                << entry.path();
        }
    }
    // The sign-in's worker ended and its result taken, as the next frame takes it.
    void collect() {
        // The join comes first because the result is complete only once the worker has ended;
        // taking it earlier would race with the request.
        app_.retroAchievementsSignIn.join();
        takeRetroAchievementsResult(app_);
    }
    void signIn(const std::string& user = "Ada") {
        // Assigning replaces the whole queue, so an answer left from an earlier sign-in can't
        // shift the name into the password's dialog.
        answers = {user, kPassword};
        signInToRetroAchievements(app_);
        collect();
    }

    App app_;
    std::unique_ptr<webtest::LocalServer> server_;
};

TEST_F(RetroAchievementsRowTest, ASignInWritesTheNameAndTokenPrivatelyAndSendsTheLoginOnce) {
    serve(200, R"({"Success":true,"User":"Ada","Token":"tok123","Score":5})");
    // The typed name differs from the answer's "Ada", so the file and toast show that the server's
    // spelling is kept, while the request still carries the typed one as ada%20l.
    answers = {"ada l", kPassword};
    app_.settingsRow = SettingsRow::RetroAchievements;
    pressRetroAchievementsRow(app_, SettingsPress{1, true, 1000});
    collect();

    EXPECT_EQ(passwordModes, (std::deque<bool>{false, true}));
    // An ASSERT, since the next line indexes the first request; the count also shows that the
    // login isn't repeated.
    ASSERT_EQ(server_->seen().size(), 1u);
    const webtest::SeenRequest request = server_->seen()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/dorequest.php");
    EXPECT_EQ(request.body, "r=login2&u=ada%20l&p=p%40ss%20w%26rd");
    EXPECT_EQ(request.header("User-Agent"), std::string("Quorvex/") + platform::versionText());

    EXPECT_EQ(qxtest::readFile(file()), fileFor("Ada", "tok123"));
    struct stat status {};
    ASSERT_EQ(stat(file().c_str(), &status), 0);
    // The mask drops the file type bits; 0600 lets only the owner read and write the token.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(app_.toastText, kSignedIn);
    EXPECT_EQ(settingsValue(app_, SettingsRow::RetroAchievements), "Ada (A: sign out)");
    expectPasswordNowhere();
}

TEST_F(RetroAchievementsRowTest, AnAnswerWithoutItsUserKeepsTheTypedName) {
    serve(200, R"({"Success":true,"Token":"tok9"})");
    signIn("typed_name");
    EXPECT_EQ(qxtest::readFile(file()), fileFor("typed_name", "tok9"));
}

TEST_F(RetroAchievementsRowTest, EveryFailureHasItsToastAndKeepsTheOldFile) {
    struct Case {
        const char* name;
        int status;  // 0: no server; -1: a 200 from a server that cacert.pem doesn't vouch for
        std::string body;
        std::string toast;
    };
    // In the case with the added line, the JSON escape decodes to a real line break, so writing
    // that token would give the file a second user line naming Eve. It has to be refused although
    // the answer reports success.
    const Case cases[] = {
        {"wrong password", 200,
         R"({"Success":false,"Error":"Invalid User/Password combination. Please try again"})",
         "RetroAchievements: Invalid User/Password combination. Please try again"},
        {"success without a token", 200, R"({"Success":true,"Token":""})",
         "RetroAchievements sign-in failed"},
        {"success without a token, with a reason", 200,
         R"({"Success":true,"Token":"","Error":"Locked"})", "RetroAchievements: Locked"},
        {"malformed answer", 200, "<html>busy</html>", "RetroAchievements sign-in failed"},
        {"a redirect is not followed", 302, "", "RetroAchievements sign-in failed"},
        {"a server error", 500, "", "RetroAchievements sign-in failed"},
        {"a token that would add a line", 200, R"({"Success":true,"Token":"t\nuser = Eve"})",
         "RetroAchievements sign-in failed"},
        {"unreachable server", 0, "",
         "Couldn't reach RetroAchievements. Check the internet connection"},
        {"a server cacert.pem doesn't vouch for", -1, "",
         "Couldn't reach RetroAchievements: the server's certificate isn't trusted by "
         "cacert.pem"},
    };
    const std::string old = fileFor("Old", "oldtoken");
    for (const Case& c : cases) {
        // Written anew for each case, so a file damaged by one failure can't affect the next.
        qxtest::writeFile(file(), old);
        // The fake presents the trusted_ certificate in every case; trusting stranger_ instead is
        // what makes its check fail.
        trust(c.status < 0 ? stranger_ : trusted_);
        if (c.status != 0) {
            // The -1 case serves a 200, which leaves the certificate as the only reason to fail.
            serve(c.status < 0 ? 200 : c.status, c.body);
        } else {
            server_.reset();
            online::setRetroAchievementsBase("https://127.0.0.1:" +
                                             std::to_string(webtest::deadPort()));
        }
        // Without this, a sign-in that showed no toast could pass on the previous case's equal
        // text.
        app_.toastText.clear();
        signIn();
        EXPECT_EQ(app_.toastText, c.toast) << c.name;
        EXPECT_EQ(qxtest::readFile(file()), old) << c.name;
        if (c.status == 302) {
            EXPECT_EQ(server_->seen().size(), 1u);
        }
    }
    expectPasswordNowhere();
}

TEST_F(RetroAchievementsRowTest, CancelledDialogsSendNothing) {
    serve(200, R"({"Success":true,"Token":"t"})");
    // With no answers queued the name dialog itself is cancelled, which gives the keyboard toast.
    // Below, the name is answered and the password cancelled, which stays silent.
    signInToRetroAchievements(app_);
    EXPECT_EQ(app_.toastText,
              "Sign in to RetroAchievements on the Switch (the keyboard isn't available here)");
    answers = {"Ada"};
    app_.toastText.clear();
    signInToRetroAchievements(app_);
    EXPECT_EQ(app_.toastText, "");
    EXPECT_TRUE(server_->seen().empty());
    EXPECT_FALSE(qxtest::pathExists(file()));
}

TEST_F(RetroAchievementsRowTest, SigningOutTakesASecondPressWithinThreeSeconds) {
    qxtest::writeFile(file(), fileFor("Ada", "tok"));
    // The last field is the time of the press in milliseconds. This one arms until 4000, so 4001
    // is too late and arms until 7001; the press at exactly 7001 still signs out, as the deadline
    // itself counts.
    pressRetroAchievementsRow(app_, SettingsPress{1, true, 1000});
    EXPECT_EQ(app_.toastText, "Press A again to sign out of RetroAchievements");
    // Too late: it only arms again.
    pressRetroAchievementsRow(app_, SettingsPress{1, true, 4001});
    EXPECT_EQ(app_.toastText, "Press A again to sign out of RetroAchievements");
    EXPECT_TRUE(qxtest::pathExists(file()));
    pressRetroAchievementsRow(app_, SettingsPress{1, true, 7001});
    EXPECT_EQ(app_.toastText, "Signed out of RetroAchievements");
    EXPECT_FALSE(qxtest::pathExists(file()));
    EXPECT_EQ(settingsValue(app_, SettingsRow::RetroAchievements), "Sign in");
    // Zero means that nothing is armed, so a later press can't confirm a finished sign-out.
    EXPECT_EQ(app_.confirmDeadline, 0u);
}

TEST_F(RetroAchievementsRowTest, AnotherRowsArmedSignOutDoesNotSignOutHere) {
    qxtest::writeFile(file(), fileFor("Ada", "tok"));
    app_.confirmAction = ConfirmAction::SignOut;
    // The press at 1000 falls well inside this deadline, so only the differing action keeps it
    // from confirming. It arms this row's own sign-out in place of the other.
    app_.confirmDeadline = 3000;
    pressRetroAchievementsRow(app_, SettingsPress{1, true, 1000});
    EXPECT_TRUE(qxtest::pathExists(file()));
    EXPECT_EQ(app_.confirmAction, ConfirmAction::RetroAchievementsSignOut);
    EXPECT_EQ(app_.toastText, "Press A again to sign out of RetroAchievements");
}

}  // namespace
