/*
 * Drives online::Account through pairing, sign-out, deletion and sync scheduling against a local
 * HTTPS fake, then checks messages, flags, account.ini and the requests the fake recorded. A test
 * sets the fake's replies, starts a job such as signIn(), waits with finished() and then reads the
 * results. The job runs on its own thread, so tests that look at it midway keep a reply back until
 * they have looked. The fixture replaces the client's clock and pauses, which lets a ten-minute
 * pairing run in moments. Service addresses belong to the whole process and are set anew around a
 * test.
 */
#include "online/account.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "library/play_records.h"
#include "online/random_text.h"
#include "online/web_request.h"
#include "online/web_service.h"
#include "platform/json_text.h"
#include "platform/log.h"
#include "tests/support/account_fake.h"
#include "tests/support/hostile_replies.h"
#include "tests/support/test_folders.h"
#include "tests/support/waits.h"

using namespace online;

namespace {

using webtest::AccountFake;

// This is also the exact text save() must write for these values:
// SavingReplacesAnOpenFileWithAPrivateOne compares the whole file with it, so a new header line or
// key order has to be made here too.
const char* const signedInIni =
    "# Quorvex account (signed in on this device). Delete this file to sign out here.\n"
    "token = tok-A\nname = Ann\nproviders = google\nlast_sync = 0\n";

// SetUp loads no account, so the fixture's account begins signed out until a test pairs it, or
// writes account.ini and calls load().
class AccountTest : public webtest::HttpsFolderTest {
protected:
    void SetUp() override {
        HttpsFolderTest::SetUp();
        // The variable can supply the service address by itself, so a value left in the shell
        // could lead requests away from the fake.
        unsetenv(online::accountApiVariable);
        trust(trusted_);
        fake = std::make_unique<AccountFake>(trusted_);
        ASSERT_TRUE(online::setSiteBase(fake->base()));
        ASSERT_TRUE(online::setBuiltInAccountBase(fake->accountBase()));
        fastClock(account);
    }
    void TearDown() override {
        // Stopped before the fake goes: a test that failed halfway gets here with its job still
        // running, perhaps waiting for a reply.
        account.stop();
        fake.reset();
        online::setSiteBase("");
        online::setBuiltInAccountBase("");
        unsetenv(online::accountApiVariable);
        qxtest::FoldersTest::TearDown();
    }

    // Pauses cost no real time; each one moves a fake wall clock on by its length.
    void fastClock(Account& a) {
        // The client's clock counts whole seconds, so ten pauses of 100 ms move it by one:
        // 1700000000900 still reads 1700000000, and 1700000001000 reads 1700000001.
        a.clockForTest = [this] { return fakeNow.load() / 1000; };
        a.pauseForTest = [this](uint32_t ms) {
            fakeNow += ms;
            std::this_thread::yield();
        };
    }
    // Waits (generously) for the job to end and takes its done flag.
    static bool finished(Account& a) { return qxtest::takeWhenRaised(a.done); }
    std::string iniPath() const { return data() + "/config/quorvex/account.ini"; }
    // Signs in through the file instead of a pairing, so the fake records no request for it. The
    // ASSERT ends this helper alone; the calling test goes on after a failure here.
    void signInAs(const std::string& token, const std::string& name = "Ann") {
        qxtest::writeFile(iniPath(), "# x\ntoken = " + token + "\nname = " + name +
                                         "\nproviders = google\nlast_sync = 0\n");
        account.load();
        ASSERT_TRUE(account.signedIn());
    }
    // The mask drops the file type and keeps the permission bits, so st_mode 0100600 gives 0600. A
    // missing file gives -1, which no real mode equals.
    int fileMode(const std::string& path) {
        struct stat status;
        return stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 0777) : -1;
    }

    std::unique_ptr<AccountFake> fake;
    // Atomic because the job's thread adds to it in its pauses while the test's thread may read
    // it.
    std::atomic<int64_t> fakeNow{1700000000000};  // milliseconds
    // Declared last and so destroyed first: its hooks point into this fixture, and fakeNow must
    // exist for as long as a job can call them.
    Account account;
};

// ---- Pairing ----

TEST(PairingValues, RandomCodesAndShortCodesUseTheirWholeAlphabets) {
    EXPECT_EQ(online::randomCode(0), "");
    EXPECT_EQ(online::randomCode(-3), "");
    const std::string id = online::randomCode(40);
    EXPECT_EQ(id.size(), 40u);
    EXPECT_NE(id, online::randomCode(40));
    std::set<char> letters, symbols;
    // 20000 draws from 57 letters give about 350 of each, and 2000 codes of 6 symbols give 12000
    // draws from 32, or 375 of each. With even draws a missing one is so unlikely that it points
    // to a symbol the generator can't reach.
    for (char c : online::randomCode(20000)) letters.insert(c);
    for (int i = 0; i < 2000; ++i) {
        const std::string code = online::makeShortCode();
        ASSERT_EQ(code.size(), 6u);
        symbols.insert(code.begin(), code.end());
    }
    // Comparing whole sets also catches a character from outside the alphabet. The lengths 57 and
    // 32 are fixed here and must follow a change to either alphabet.
    EXPECT_EQ(letters, std::set<char>(online::randomCodeAlphabet, online::randomCodeAlphabet + 57));
    // Every one of the 32 symbols turns up, 'A' and '5' to '9' included.
    EXPECT_EQ(symbols, std::set<char>(online::shortCodeAlphabet, online::shortCodeAlphabet + 32));
}

TEST_F(AccountTest, PairingSignsInAfterThePhoneAndWritesAPrivateAccountFile) {
    platform::openLog(data() + "/config/quorvex");
    // Three polls see the phone still busy; the test looks at the waiting state meanwhile.
    std::promise<void> sawWaiting;
    // The poll handler runs on a server thread. It reports through sawWaiting and then blocks
    // until looked is set, so busy and waiting can't change while the test reads them.
    std::promise<void> looked;
    std::shared_future<void> lookedDone = looked.get_future().share();
    fake->answerPolls([&](int poll, httplib::Response& r) {
        // Tied to one poll number because a promise takes a single value; a second set_value()
        // would throw. Polls 1 to 3 keep the fake's waiting reply, and the fourth brings the
        // token.
        if (poll == 2) {
            sawWaiting.set_value();
            lookedDone.wait();
        }
        if (poll >= 4) {
            r.status = 200;
            r.set_content(
                "{\"token\":\"secret-tok-123\",\"name\":\"Ann \\u00e9\","
                "\"drive_refresh\":\"drive-rt\"}",
                "application/json");
        }
    });
    account.signIn("PC", "linux", true);
    sawWaiting.get_future().wait();
    EXPECT_TRUE(account.busy);
    EXPECT_TRUE(account.waiting);
    EXPECT_EQ(account.statusLine(), "Waiting for your phone...");
    std::string url, code;
    account.pairingInfo(url, code);
    looked.set_value();
    ASSERT_TRUE(finished(account));

    EXPECT_EQ(account.message(), "Signed in as Ann \xC3\xA9. Syncing favourites and play time...");
    EXPECT_FALSE(account.busy);
    EXPECT_FALSE(account.waiting);
    EXPECT_FALSE(account.linkMode);
    EXPECT_TRUE(account.signedIn());
    EXPECT_TRUE(online::accountSignedIn());
    // The token is handed over once; the second call finds nothing left.
    EXPECT_EQ(account.takeDriveRefreshToken(), "drive-rt");
    EXPECT_EQ(account.takeDriveRefreshToken(), "");

    // The start request, byte for byte, and the pairing values it carries.
    const auto starts = fake->seen("/api/account/start");
    ASSERT_EQ(starts.size(), 1u);
    // The id is random, so the expected body is built from the id found in it. The length and
    // alphabet checks keep a malformed id from confirming itself.
    const std::string id = platform::jsonValue(starts[0].body, "id");
    ASSERT_EQ(id.size(), 40u);
    EXPECT_EQ(id.find_first_not_of(online::randomCodeAlphabet), std::string::npos);
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(code.find_first_not_of(online::shortCodeAlphabet), std::string::npos);
    EXPECT_EQ(starts[0].body, "{\"id\":\"" + id + "\",\"short\":\"" + code +
                                  "\",\"device\":\"PC\",\"platform\":\"linux\",\"drive\":true}");
    EXPECT_EQ(starts[0].header("Content-Type"), "application/json");
    EXPECT_FALSE(starts[0].hasHeader("Authorization"));
    EXPECT_EQ(starts[0].header("User-Agent"), "Quorvex-Cloud/1");
    EXPECT_EQ(url, fake->base() + "/acc?i=" + id);
    const auto polls = fake->seen("/api/account/pair/" + id);
    // The pause comes before a poll, the first one included, so four polls take 12 s of fake time
    // and not 9.
    EXPECT_EQ(polls.size(), 4u);
    for (const auto& poll : polls) {
        EXPECT_EQ(poll.method, "GET");
        EXPECT_FALSE(poll.hasHeader("Authorization"));
    }
    // Three seconds between polls, as 100 ms pauses.
    EXPECT_EQ(fakeNow.load() - 1700000000000, 4 * 3000);

    EXPECT_EQ(qxtest::readTextFile(iniPath()),
              "# Quorvex account (signed in on this device). Delete this file to sign out "
              "here.\ntoken = secret-tok-123\nname = Ann \xC3\xA9\nproviders = \nlast_sync = 0\n");
    EXPECT_EQ(fileMode(iniPath()), 0600);
    EXPECT_FALSE(qxtest::pathExists(iniPath() + ".tmp"));
    const std::string log = qxtest::readFile(data() + "/config/quorvex/halvorn.log");
    EXPECT_NE(log.find("account: signed in"), std::string::npos);
    EXPECT_EQ(log.find("secret-tok-123"), std::string::npos);

    online::Account again;
    again.load();
    EXPECT_TRUE(again.signedIn());
    EXPECT_EQ(again.name(), "Ann \xC3\xA9");
}

TEST_F(AccountTest, PairingOutcomes) {
    // One pairing from the start reply to the final message. A pollStatus of 0 leaves the fake's
    // waiting reply alone; another value is sent together with pollReply. With link set the device
    // is signed in first and addSignIn() runs in place of signIn().
    struct Case {
        const char* what;
        bool link;
        int startStatus;
        std::string startBody;
        std::string pollReply;  // empty: keep answering 202 ... unless pollStatus
        int pollStatus;
        std::string message;
        bool signedInAfter;
        std::string nameAfter;
    };
    // A pairing stops at the start only when ready is false: the text "soon" goes on to the polls.
    // A 401 there means a lost sign-in in link mode, and is otherwise reported as a plain server
    // status. Provider names keep their case, so "Google" gets the general wording, and an empty
    // account name becomes Player.
    const Case cases[] = {
        {"not switched on", false, 200, "{\"ready\":false}", "", 0,
         "Quorvex accounts aren't switched on yet. Check back soon", false, ""},
        {"ready other than false goes on", false, 200, "{\"ready\":\"soon\"}",
         "{\"token\":\"t2\",\"name\":\"Bo\"}", 200,
         "Signed in as Bo. Syncing favourites and play time...", true, "Bo"},
        {"start fails", false, 503, "{\"message\":\"maintenance\"}", "", 0,
         "Couldn't reach the account service: maintenance", false, ""},
        {"start fails without a text", false, 500, "oops", "", 0,
         "Couldn't reach the account service: server said 500", false, ""},
        {"link refused", true, 401, "{}", "", 0, "This device was signed out. Sign in again first",
         true, "Ann"},
        {"401 outside link mode", false, 401, "{}", "", 0,
         "Couldn't reach the account service: server said 401", false, ""},
        {"unexpected poll status", false, 200, "{\"ready\":true}", "{}", 404,
         "Sign-in timed out. Try again from Settings", false, ""},
        {"200 without a token", false, 200, "{\"ready\":true}", "{\"name\":\"Bo\"}", 200,
         "Sign-in timed out. Try again from Settings", false, ""},
        {"empty name", false, 200, "{\"ready\":true}", "{\"token\":\"t3\",\"name\":\"\"}", 200,
         "Signed in as Player. Syncing favourites and play time...", true, "Player"},
        {"accounts merged", true, 200, "{\"ready\":true}",
         "{\"linked\":true,\"provider\":\"discord\",\"merged\":true}", 200,
         "Accounts combined. Syncing favourites and play time...", true, "Ann"},
        {"google added", true, 200, "{\"ready\":true}",
         "{\"linked\":true,\"provider\":\"google\",\"merged\":false}", 200,
         "Google added: it opens this account too", true, "Ann"},
        {"discord added", true, 200, "{\"ready\":true}",
         "{\"linked\":true,\"provider\":\"discord\"}", 200,
         "Discord added: it opens this account too", true, "Ann"},
        {"other provider", true, 200, "{\"ready\":true}",
         "{\"linked\":true,\"provider\":\"Google\"}", 200,
         "That sign-in added: it opens this account too", true, "Ann"},
        {"link reply with a token signs in anew", true, 200, "{\"ready\":true}",
         "{\"token\":\"t4\",\"name\":\"Cy\"}", 200,
         "Signed in as Cy. Syncing favourites and play time...", true, "Cy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qxtest::writeFile(iniPath(), signedInIni);
        if (c.link) {
            account.load();
        } else {
            std::remove(iniPath().c_str());
            // With the file gone, load() also clears the sign-in that an earlier case left in the
            // object, for example Bo's.
            account.load();
        }
        fake->answerStart(c.startStatus, c.startBody);
        const std::string reply = c.pollReply;
        const int status = c.pollStatus;
        fake->answerPolls([reply, status](int, httplib::Response& r) {
            if (status == 0) return;
            r.status = status;
            r.set_content(reply, "application/json");
        });
        if (c.link) {
            account.addSignIn("PC", "linux");
        } else {
            account.signIn("PC", "linux", true);
        }
        ASSERT_TRUE(finished(account));
        EXPECT_EQ(account.message(), c.message);
        EXPECT_FALSE(account.linkMode);
        EXPECT_FALSE(account.busy);
        EXPECT_FALSE(account.waiting);
        EXPECT_EQ(account.signedIn(), c.signedInAfter);
        EXPECT_EQ(account.name(), c.nameAfter);
        const auto starts = fake->seen("/start");
        ASSERT_FALSE(starts.empty());
        // The fake's record grows through the loop, so the last start is the one of this case.
        const std::string& body = starts.back().body;
        // The closing brace in the search text makes link the last member of the body. Link mode
        // sends the account's token and no drive member; a plain sign-in does the reverse.
        EXPECT_EQ(body.find(",\"link\":true}") != std::string::npos, c.link) << body;
        EXPECT_EQ(body.find("\"drive\":true") != std::string::npos, !c.link) << body;
        EXPECT_EQ(starts.back().header("Authorization"), c.link ? "Bearer tok-A" : "");
    }
}

// After a link-mode pairing that ended early, a plain sign-in must not send the link member
// with a token the device no longer holds.
TEST_F(AccountTest, ASignInAfterAFailedLinkPairingIsAPlainSignIn) {
    signInAs("tok-A");
    fake->answerStart(500, "{}");
    account.addSignIn("PC", "linux");
    EXPECT_TRUE(account.linkMode);
    ASSERT_TRUE(finished(account));
    account.signOut();
    ASSERT_TRUE(finished(account));
    ASSERT_FALSE(account.signedIn());

    fake->answerStart(200, "{\"ready\":true}");
    fake->phoneDone("{\"token\":\"t9\",\"name\":\"Di\"}");
    account.signIn("PC", "linux", true);
    EXPECT_FALSE(account.linkMode);
    ASSERT_TRUE(finished(account));
    const auto starts = fake->seen("/start");
    // The first start is the refused link pairing and the second the plain sign-in; the sign-out
    // between them goes to another address and isn't counted.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].body.find("link"), std::string::npos);
    EXPECT_FALSE(starts[1].hasHeader("Authorization"));
    EXPECT_EQ(account.message(), "Signed in as Di. Syncing favourites and play time...");
}

TEST_F(AccountTest, CancelDuringTheWaitEndsQuietlyAndKeepsThePhonePage) {
    // Shared with the server's handler, which outlives a test that failed before the poll.
    const auto polled = std::make_shared<std::promise<void>>();
    std::future<void> firstPoll = polled->get_future();
    fake->answerPolls([polled](int poll, httplib::Response&) {
        if (poll == 1) polled->set_value();
    });
    account.cancelPairing();  // nothing waits yet: no effect on what follows
    // Real pauses here, so the cancel lands in the wait between polls.
    account.pauseForTest = nullptr;
    account.signIn("PC", "linux", true);
    // A pairing that ended before its first poll says why.
    ASSERT_EQ(firstPoll.wait_for(qxtest::kWaitLimit), std::future_status::ready)
        << account.message();
    account.cancelPairing();
    ASSERT_TRUE(finished(account));
    EXPECT_EQ(account.message(), "");
    EXPECT_FALSE(account.waiting);
    EXPECT_FALSE(account.busy);
    EXPECT_FALSE(account.signedIn());
    std::string url, code;
    account.pairingInfo(url, code);
    EXPECT_NE(url.find("/acc?i="), std::string::npos);
    // The cancel comes soon after the first poll, with real seconds to go before the next, so a
    // second poll would mean the wait wasn't cut short.
    EXPECT_EQ(fake->polls(), 1);
}

// Rounds begin at 0, 3, 6 and so on up to 597 s of fake time, which makes 597 / 3 + 1 = 200 polls.
// At 600 s the limit has passed and no further round begins.
TEST_F(AccountTest, APhoneThatNeverFinishesEndsThePairingAfterTenMinutes) {
    account.signIn("PC", "linux", true);
    ASSERT_TRUE(finished(account));
    EXPECT_EQ(account.message(), "Sign-in timed out. Try again from Settings");
    // A poll every 3 s while no more than 599 s have passed.
    EXPECT_EQ(fake->polls(), 200);
    EXPECT_FALSE(account.signedIn());
}

TEST_F(AccountTest, APollThatCannotConnectIsTriedAgain) {
    // The first two polls go to a port nobody listens on.
    const std::string dead = "https://127.0.0.1:" + std::to_string(webtest::deadPort()) + "/";
    const std::string live = fake->accountBase();
    int pauses = 0;
    // Thirty pauses of 100 ms come before a poll, so the polls fall after pauses 30, 60 and 90.
    // The address goes dead at pause 1, once the start request has its answer, and comes back at
    // pause 61, between the second and the third poll.
    account.pauseForTest = [&](uint32_t ms) {
        fakeNow += ms;
        ++pauses;
        if (pauses == 1) online::setBuiltInAccountBase(dead);
        if (pauses == 61) online::setBuiltInAccountBase(live);
    };
    fake->phoneDone("{\"token\":\"t5\",\"name\":\"Ed\"}");
    account.signIn("PC", "linux", false);
    ASSERT_TRUE(finished(account));
    EXPECT_EQ(account.message(), "Signed in as Ed. Syncing favourites and play time...");
    EXPECT_EQ(pauses, 90);  // three polls, the first two without a reply
    EXPECT_EQ(fake->polls(), 1);
}

TEST_F(AccountTest, StartersDoNothingWhileBusyOrWithoutAnAccount) {
    account.addSignIn("PC", "linux");  // signed out
    account.signOut();
    account.deleteAccount();
    account.syncNow(library::Library());
    EXPECT_FALSE(account.busy);
    EXPECT_FALSE(account.linkMode);
    EXPECT_TRUE(fake->seen().empty());

    // Holding the start request keeps the account busy for the calls that follow. Without it the
    // first pairing could already be over, and the second signIn() would rightly start another.
    fake->hold("/start");
    account.signIn("PC", "linux", true);
    ASSERT_TRUE(fake->arrived());
    account.signIn("PC", "linux", true);
    account.addSignIn("PC", "linux");
    EXPECT_FALSE(account.linkMode);
    EXPECT_EQ(account.statusLine(), "Waiting for your phone...");
    fake->answerStart(200, "{\"ready\":false}");
    fake->release();
    ASSERT_TRUE(finished(account));
    EXPECT_EQ(fake->seen("/start").size(), 1u);
}

TEST_F(AccountTest, AnUntrustedCertificateIsToldAsTheReason) {
    // The client now trusts a different certificate, so the TLS handshake fails before a request
    // is sent and the fake has nothing to record.
    trust(stranger_);
    account.signIn("PC", "linux", true);
    ASSERT_TRUE(finished(account));
    EXPECT_EQ(account.message(),
              "Couldn't reach the account service: the server's certificate isn't trusted by "
              "cacert.pem");
    EXPECT_TRUE(fake->seen().empty());
}

TEST_F(AccountTest, TheVariableReplacesTheBaseUnchanged) {
    online::setBuiltInAccountBase("");
    setenv(online::accountApiVariable, (fake->base() + "/v2").c_str(), 1);
    fake->answerStart(200, "{\"ready\":false}");
    account.signIn("PC", "linux", true);
    ASSERT_TRUE(finished(account));
    ASSERT_EQ(fake->seen().size(), 1u);
    // The endpoint's name is appended as it is: "/v2" and "start" give "/v2start". A value meant
    // as a folder has to bring its own closing slash.
    EXPECT_EQ(fake->seen()[0].target, "/v2start");
}

// ---- account.ini, status line ----

TEST_F(AccountTest, AccountFileReading) {
    struct Case {
        const char* what;
        std::string file;  // empty: none
        bool signedIn;
        std::string name, providers;
        int32_t lastSync;
    };
    const std::string longToken(3000, 'k');
    // A key counts only in its own case and with " = " after it, so "NAME = x" and
    // "providers=google" are passed over. The value begins after the first " = " and keeps a
    // trailing blank but not the CR: "name = A = B " gives "A = B ". The token of 3000 characters
    // would be cut by a short line buffer.
    const Case cases[] = {
        {"missing", "", false, "", "", 0},
        {"only a token", "token = abc\n", true, "", "", 0},
        {"whole", signedInIni, true, "Ann", "google", 0},
        {"CR LF and odd lines",
         "# c\r\ntoken = abc\r\nname = A = B \r\nNAME = x\r\njunk\r\n"
         "last_sync = 1700000000\r\nproviders=google\r\n",
         true, "A = B ", "", 1700000000},
        {"no blank around =", "token=abc\n", false, "", "", 0},
        {"a long token", "token = " + longToken + "\nname = L\n", true, "L", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(iniPath().c_str());
        if (!c.file.empty()) qxtest::writeFile(iniPath(), c.file);
        online::Account a;
        a.load();
        EXPECT_EQ(a.signedIn(), c.signedIn);
        EXPECT_EQ(online::accountSignedIn(), c.signedIn);
        EXPECT_EQ(a.name(), c.name);
        EXPECT_EQ(a.providers(), c.providers);
        EXPECT_EQ(a.lastSync(), c.lastSync);
    }
    qxtest::writeFile(iniPath(), "token = " + longToken + "\n");
    account.load();
    account.save();
    EXPECT_NE(qxtest::readTextFile(iniPath()).find("token = " + longToken + "\n"),
              std::string::npos);
}

TEST_F(AccountTest, SavingReplacesAnOpenFileWithAPrivateOne) {
    qxtest::writeFile(iniPath(), signedInIni);
    // Both files start out open to other users. A save that wrote into the left-over .tmp without
    // setting its mode could carry 0666 over to account.ini.
    chmod(iniPath().c_str(), 0644);
    qxtest::writeFile(iniPath() + ".tmp", "left over");
    chmod((iniPath() + ".tmp").c_str(), 0666);
    account.load();
    // Private as soon as it is read, before any save.
    EXPECT_EQ(fileMode(iniPath()), 0600);
    account.save();
    EXPECT_EQ(fileMode(iniPath()), 0600);
    EXPECT_EQ(qxtest::readTextFile(iniPath()), signedInIni);
    EXPECT_FALSE(qxtest::pathExists(iniPath() + ".tmp"));
}

TEST_F(AccountTest, ProvidersAndStatusLines) {
    qxtest::writeFile(iniPath(), "token = t\nname = Ann\nproviders = google,discord\n");
    account.load();
    for (const char* p : {"google", "discord"}) EXPECT_TRUE(account.hasProvider(p)) << p;
    // Names are compared whole and with their case, so the beginning of a listed name doesn't
    // count, nor does one with its comma.
    for (const char* p : {"goo", "", "Google", "google,"}) {
        EXPECT_FALSE(account.hasProvider(p)) << p;
    }

    const int64_t now = 1700000000;
    struct Case {
        int64_t ago;  // lastSync = now - ago; INT64_MIN: never
        std::string part;
    };
    // Ages are cut down to whole units: 119 s is 1 min, and 200000 / 86400 gives 2 days. Less than
    // 90 s counts as just now, and so does -5000, a last sync that lies in the future after the
    // clock was set back.
    const Case cases[] = {
        {INT64_MIN, "not synced yet"}, {0, "synced just now"},       {89, "synced just now"},
        {-5000, "synced just now"},    {90, "synced 1 min ago"},     {119, "synced 1 min ago"},
        {3599, "synced 59 min ago"},   {3600, "synced 1 h ago"},     {7200, "synced 2 h ago"},
        {86399, "synced 23 h ago"},    {86400, "synced 1 days ago"}, {200000, "synced 2 days ago"},
    };
    for (const Case& c : cases) {
        const int32_t last = c.ago == INT64_MIN ? 0 : static_cast<int32_t>(now - c.ago);
        EXPECT_EQ(online::syncAgeText(last, now), c.part) << c.ago;
    }
    // 1700000000 - 1699992800 is 7200 s, hence 2 h. Below, waiting outranks busy, because a
    // pairing that waits for the phone has both flags up.
    qxtest::writeFile(iniPath(), "token = t\nname = Ann\nlast_sync = 1699992800\n");
    account.load();
    EXPECT_EQ(account.statusLine(now), "Ann  \xC2\xB7  synced 2 h ago");
    account.busy = true;
    EXPECT_EQ(account.statusLine(now), "Syncing...");
    account.waiting = true;
    EXPECT_EQ(account.statusLine(now), "Waiting for your phone...");
    account.busy = account.waiting = false;
    std::remove(iniPath().c_str());
    account.load();
    EXPECT_EQ(account.statusLine(now), "Sign in");
}

// ---- Sign-out and deletion ----

TEST_F(AccountTest, SignOutAndDeletion) {
    struct Case {
        const char* what;
        bool deleting;
        int status;  // 0: the fake's own answer; -1: nothing listens
        std::string message;
        bool signedInAfter;
    };
    // Signing out forgets the account on this device whatever the server says, even offline.
    // Deletion forgets it after a success or a 401, where the token no longer works anyway; after
    // other failures the sign-in stays, so that the user can try again.
    const Case cases[] = {
        {"sign-out", false, 0, "Signed out. Favourites and play time stay on this device", false},
        {"sign-out refused", false, 500, "Signed out. Favourites and play time stay on this device",
         false},
        {"sign-out offline", false, -1, "Signed out. Favourites and play time stay on this device",
         false},
        {"deletion", true, 0, "Quorvex account deleted, with everything synced to it", false},
        {"deletion with a stale token", true, 401,
         "Quorvex account deleted, with everything synced to it", false},
        {"deletion fails", true, 500, "Couldn't delete the account right now. Try again later",
         true},
        {"deletion offline", true, -1, "Couldn't delete the account right now. Try again later",
         true},
    };
    fake->addDevice("tok-A", "acct");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qxtest::writeFile(iniPath(),
                          "token = tok-A\nname = Ann\nproviders = google\n"
                          "last_sync = 1700000000\n");
        account.load();
        online::setBuiltInAccountBase(
            c.status < 0 ? "https://127.0.0.1:" + std::to_string(webtest::deadPort()) + "/"
                         : fake->accountBase());
        fake->answerActions(c.status < 0 ? 0 : c.status);
        // The fake's record runs on through the cases, so the count from before shows that this
        // job sent exactly one request.
        const size_t before = fake->seen().size();
        if (c.deleting) {
            account.deleteAccount();
        } else {
            account.signOut();
        }
        ASSERT_TRUE(finished(account));
        EXPECT_EQ(account.message(), c.message);
        EXPECT_EQ(account.signedIn(), c.signedInAfter);
        EXPECT_EQ(online::accountSignedIn(), c.signedInAfter);
        EXPECT_EQ(qxtest::pathExists(iniPath()), c.signedInAfter);
        EXPECT_EQ(account.lastSync(), c.signedInAfter ? 1700000000 : 0);
        EXPECT_EQ(account.hasProvider("google"), true);  // kept in memory
        if (c.status >= 0) {
            const auto seen = fake->seen();
            ASSERT_EQ(seen.size(), before + 1);
            const auto& request = seen.back();
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.target,
                      std::string("/api/account/") + (c.deleting ? "delete" : "signout"));
            EXPECT_EQ(request.body, "{}");
            EXPECT_EQ(request.header("Authorization"), "Bearer tok-A");
            EXPECT_EQ(request.header("Content-Type"), "application/json");
        }
    }
}

// ---- Scheduling and stopping ----

TEST_F(AccountTest, RequestedSyncsWaitFiveSecondsAfterTheLastChange) {
    uint32_t ticks = 0xFFFFF000u;  // the due time wraps past zero
    account.ticksForTest = [&] { return ticks; };
    library::Library library;
    library.entries["sdmc:/roms/a.gba"].fav = true;

    account.requestSync();  // signed out: nothing
    account.tick(library);
    ticks += 6000;
    account.tick(library);
    EXPECT_FALSE(account.busy);

    // This is 4096 ticks below the wrap. The second request, at +3000, moves the due time to
    // +8000, which is 8000 - 4096 = 3904 after the wrap. So tick() does nothing at 3903 and starts
    // the sync at 3904.
    ticks = 0xFFFFF000u;
    fake->addDevice("tok-A", "acct");
    signInAs("tok-A");
    account.requestSync();
    ticks += 3000;
    account.requestSync();  // pushed back
    ticks += 4999;
    account.tick(library);
    EXPECT_FALSE(account.busy);
    ticks += 1;
    account.tick(library);
    EXPECT_TRUE(account.busy);
    ASSERT_TRUE(finished(account));
    ticks += 100000;
    account.tick(library);  // the due time was spent
    EXPECT_FALSE(account.busy);
    EXPECT_EQ(fake->seen("/sync").size(), 1u);
}

TEST_F(AccountTest, StopCutsTheSyncInFlightShort) {
    online::setLowSpeedLimit(1, 3600);  // only the stop may end the held sync
    fake->addDevice("tok-A", "acct");
    signInAs("tok-A");
    fake->hold("/sync");
    library::Library library;
    account.syncNow(library);
    ASSERT_TRUE(fake->arrived());
    // The server still holds the sync when stop() returns; the bound is a safety net only, below
    // the sync's own 60 s time-out.
    auto stopped = std::async(std::launch::async, [&] { account.stop(); });
    // Checked before the release, so that a stop() that merely waits for the reply fails here. The
    // release must still come before get(), or a stop() that hangs would block the test for
    // longer.
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    fake->release();
    stopped.get();
    online::setLowSpeedLimit(0, 0);
    EXPECT_FALSE(account.busy);
    EXPECT_TRUE(account.done);
    EXPECT_EQ(account.message(), "");  // quietly: the next session syncs the same values
    EXPECT_EQ(account.lastSync(), 0);

    // A pairing cancelled while its poll is in flight ends quietly once the poll returns.
    std::remove(iniPath().c_str());
    // With its file removed the account is signed out again, and the same object takes a new job
    // after stop().
    account.load();
    fake->hold("/pair/");
    account.signIn("PC", "linux", true);
    ASSERT_TRUE(fake->arrived());
    account.cancelPairing();
    auto stopping = std::async(std::launch::async, [&] { account.stop(); });
    fake->release();
    stopping.get();
    EXPECT_TRUE(account.done.exchange(false));
    EXPECT_EQ(account.message(), "");
    EXPECT_FALSE(account.waiting);
    // The server counts the held poll once it answers, which can be after the client gave up on
    // it; no second poll follows.
    EXPECT_TRUE(qxtest::waitUntil([&] { return fake->polls() == 1; }));
    EXPECT_EQ(fake->polls(), 1);
}

// Replies that never end are stopped at the cap, and a reply cut short is no answer.
TEST_F(AccountTest, EndlessRepliesStopAtTheCap) {
    // The body opens with complete ready and token members, so a client that used the part it had
    // received would go on to the polls. The message about the size shows that the whole reply was
    // dropped.
    webtest::EndlessBody endless;
    webtest::LocalServer hostile(trusted_, [&](const httplib::Request&, httplib::Response& r) {
        endless.answer(r, "application/json", R"({"ready":true,"token":"t","pad":")");
    });
    ASSERT_TRUE(online::setBuiltInAccountBase(hostile.base() + "/api/account/"));
    account.signIn("PC", "linux", false);
    ASSERT_TRUE(finished(account));
    EXPECT_EQ(account.message(),
              "Couldn't reach the account service: the server's answer was larger than 4 MB");
    EXPECT_FALSE(account.signedIn());
    EXPECT_TRUE(endless.cutShort());
    EXPECT_LT(endless.sent(), 4 * online::jsonReplyLimit);  // the cap, and what the socket held
}

TEST_F(AccountTest, TheDestructorJoinsARunningPairing) {
    auto owned = std::make_unique<online::Account>();
    // The clock stays real here, so the ten-minute limit is far away while polls follow each other
    // without delay. That way reset() meets a pairing that is still running.
    owned->pauseForTest = [](uint32_t) { std::this_thread::yield(); };  // polls without end
    owned->signIn("PC", "linux", true);
    while (fake->polls() < 3) std::this_thread::yield();
    owned.reset();  // returns once the pairing has ended
    EXPECT_GE(fake->polls(), 3);
}

}  // namespace
