/*
 * Checks how a device's play records become the tab-separated lines sent to the account service,
 * and how the lines of its reply are merged back. The first tests call the text functions
 * directly. The later ones run an Account against an in-process fake service: syncNow sends the
 * records and settings, the account's done flag is waited for, and applyPulled then merges the
 * reply into the library and saves it if a record changed. Merging needs that order, and a reply
 * can be merged only once. The service addresses are set for the whole process, so the fixture
 * sets and clears them around each test.
 */
#include "online/account_sync.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "library/play_records.h"
#include "online/account.h"
#include "online/web_service.h"
#include "tests/support/account_fake.h"
#include "tests/support/test_folders.h"
#include "tests/support/waits.h"

using namespace online;

namespace {

using library::Library;
using library::LibraryEntry;

// A change time of 0 stands for a flag that was set without a recorded time.
LibraryEntry favourite(int32_t changed) {
    LibraryEntry e;
    e.fav = true;
    e.fav_changed = changed;
    return e;
}

// The records are added in mixed order, while the expected lines come in key order.
TEST(AccountSyncText, PushLinesCarryWhatIsWorthSending) {
    Library library;
    LibraryEntry played;
    played.plays = 3;
    played.play_seconds = 4000;
    played.last_played = 1700000000;
    played.other_plays = 9;  // never sent
    library.entries["sdmc:/roms/gba/Played.gba"] = played;
    // A set flag without a time is sent with time 1, as the Fav line shows, so that it still beats
    // a record that was never changed, whose time is 0.
    library.entries["sdmc:/roms/gba/Fav.gba"] = favourite(0);
    // A last-played time alone, with no plays and no seconds, isn't worth a line.
    LibraryEntry lastOnly;
    lastOnly.last_played = 1700000000;
    library.entries["sdmc:/roms/gba/LastOnly.gba"] = lastOnly;
    LibraryEntry emulatorOnly;
    emulatorOnly.emulator_name = "mgba";
    emulatorOnly.emulator_changed = 1700000100;
    library.entries["sdmc:/roms/gba/Emu.gba"] = emulatorOnly;
    // A tab inside the name would split it into two fields and shift the ones after it. The line
    // therefore ends after its first 8 fields, and the emulator's change time is left out with the
    // name; the owned flag is what still gets the record sent.
    LibraryEntry tabbedEmulator = emulatorOnly;
    tabbedEmulator.emulator_name = "m\tgba";
    tabbedEmulator.owned = true;
    library.entries["sdmc:/roms/gba/TabEmu.gba"] = tabbedEmulator;
    LibraryEntry clockOnly;
    clockOnly.clock = "fast";
    // A negative time is sent as it stands. With no emulator chosen, the line still holds an empty
    // name and a 0, so that the clock keeps its place as fields 11 and 12.
    clockOnly.clock_changed = -5;
    clockOnly.owned = true;
    clockOnly.owned_changed = 1700000200;
    library.entries["sdmc:/roms/gba/Clock.gba"] = clockOnly;
    // A tab or line break in the key would break the line format, so the whole record is skipped,
    // favourite or not.
    library.entries["sdmc:/roms/gba/Tab\tKey.gba"] = favourite(5);
    library.entries["sdmc:/roms/gba/Line\nKey.gba"] = favourite(5);
    LibraryEntry cleared;
    cleared.fav_changed = 1700000300;  // unfavourited: the clear must travel too
    library.entries["sdmc:/roms/gba/Cleared.gba"] = cleared;
    library.entries["sdmc:/roms/gba/Empty.gba"] = LibraryEntry();

    // Fields in order: key, favourite and its time, owned and its time, plays, seconds, last
    // played. Emulator and clock, each with its time, follow only when one of them is worth
    // sending, so a line has 8 or 12 fields.
    EXPECT_EQ(online::syncPushLines(library),
              "sdmc:/roms/gba/Cleared.gba\t0\t1700000300\t0\t0\t0\t0\t0\n"
              "sdmc:/roms/gba/Clock.gba\t0\t0\t1\t1700000200\t0\t0\t0\t\t0\tfast\t-5\n"
              "sdmc:/roms/gba/Emu.gba\t0\t0\t0\t0\t0\t0\t0\tmgba\t1700000100\t\t0\n"
              "sdmc:/roms/gba/Fav.gba\t1\t1\t0\t0\t0\t0\t0\n"
              "sdmc:/roms/gba/Played.gba\t0\t0\t0\t0\t3\t4000\t1700000000\n"
              "sdmc:/roms/gba/TabEmu.gba\t0\t0\t1\t1\t0\t0\t0\n");
}

// Leading blanks are skipped, reading stops at the first character that isn't a digit, text
// without a number gives 0, and a number too large for 32 bits stops at the nearest limit instead
// of wrapping round.
TEST(AccountSyncText, NumbersReadLikeTheStandardRule) {
    EXPECT_EQ(online::syncNumber("  42abc"), 42);
    EXPECT_EQ(online::syncNumber("-7"), -7);
    EXPECT_EQ(online::syncNumber("x1"), 0);
    EXPECT_EQ(online::syncNumber(""), 0);
    EXPECT_EQ(online::syncNumber("99999999999"), INT32_MAX);
    EXPECT_EQ(online::syncNumber("-99999999999"), INT32_MIN);
}

TEST(AccountSyncText, PulledRowsMergeByChangeTime) {
    struct Case {
        const char* what;
        LibraryEntry local;
        std::string row;  // after the key
        LibraryEntry merged;
        bool changed;
    };
    // Every change time is 100, so rows with 99, 100 and 101 fall before, on and after it.
    LibraryEntry base;
    base.fav = true;
    base.fav_changed = 100;
    base.owned = false;
    base.owned_changed = 100;
    base.emulator_name = "mgba";
    base.emulator_changed = 100;
    base.clock = "slow";
    base.clock_changed = 100;
    base.other_plays = 2;
    base.other_seconds = 60;
    base.other_last = 50;
    base.plays = 7;
    base.play_seconds = 700;
    base.last_played = 70;
    // Builds an expected record from the base and the fields that should differ, so a field
    // changed by mistake fails the comparison.
    const auto with = [&](auto change) {
        LibraryEntry e = base;
        change(e);
        return e;
    };
    // Field counts in the names include the key: the row with vba and 999 has 10 fields, so its
    // emulator isn't taken although 999 is later than 100.
    const Case cases[] = {
        {"local newer everywhere", base, "\t0\t99\t1\t99\t2\t60\t50\tvba\t99\tfast\t99", base,
         false},
        {"equal times keep the local values", base,
         "\t0\t100\t1\t100\t2\t60\t50\tvba\t100\tfast\t100", base, false},
        {"remote newer everywhere", base, "\t0\t101\t1\t102\t2\t60\t50\tvba\t103\tfast\t104",
         with([](LibraryEntry& e) {
             e.fav = false;
             e.fav_changed = 101;
             e.owned = true;
             e.owned_changed = 102;
             e.emulator_name = "vba";
             e.emulator_changed = 103;
             e.clock = "fast";
             e.clock_changed = 104;
         }),
         true},
        {"only 1 sets a flag", base, "\ttrue\t200\t1\t0\t2\t60\t50", with([](LibraryEntry& e) {
             // The word true isn't 1 and so reads as a cleared flag, which wins with 200 over 100.
             // The row's owned flag is 1, but its time of 0 loses.
             e.fav = false;
             e.fav_changed = 200;
         }),
         true},
        {"other devices' figures replace ours when they differ", base, "\t1\t0\t0\t0\t5\t61\t50",
         with([](LibraryEntry& e) {
             // These figures carry no change time of their own, so a difference is enough: 5 plays
             // and 61 seconds replace 2 and 60. The device's own 7 plays stay.
             e.other_plays = 5;
             e.other_seconds = 61;
         }),
         true},
        {"8 to 11 fields leave emulator and clock", base, "\t1\t100\t0\t100\t2\t60\t50\tvba\t999",
         base, false},
        {"7 fields are no row", base, "\t0\t900\t1\t900\t9\t9", base, false},
        {"carriage returns are dropped", base, "\t0\t300\r\t0\t0\t2\t60\t50\r",
         with([](LibraryEntry& e) {
             e.fav = false;
             e.fav_changed = 300;
         }),
         true},
        {"unreadable times never win", base, "\t0\tsoon\t1\t-\t2\t60\t50", base, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Library library;
        library.entries["k"] = c.local;
        const PulledSync pulled = mergePulledBody("k" + c.row + "\n", library);
        // The flag must be exact in both directions, as applyPulled's result and the saving of the
        // library follow it.
        EXPECT_EQ(pulled.libraryChanged, c.changed);
        EXPECT_EQ(library.entries["k"], c.merged);
    }
}

TEST(AccountSyncText, PulledBodyLinesOfEveryKind) {
    Library library;
    // Too long for a name or a provider list; such a line is ignored, and the Ann read earlier in
    // the body stays.
    const std::string longName(65, 'n');
    const PulledSync pulled = mergePulledBody(
        "#name\tAnn  \r\n#providers\tgoogle,discord\r\n#set\ttheme\tdark\t1700000000\r\n"
        "#set\tmusic\t\t5\n#other\tx\n\n\tno key\t0\t0\t0\t0\t0\t0\n"
        "sdmc:/roms/new.gba\t1\t50\t0\t0\t1\t2\t3\n#name\t" +
            longName + "\n#name\t\n",
        library);
    EXPECT_TRUE(pulled.hasName);
    EXPECT_EQ(pulled.name, "Ann");
    EXPECT_TRUE(pulled.hasProviders);
    EXPECT_EQ(pulled.providers, "google,discord");
    ASSERT_EQ(pulled.settingLines.size(), 2u);
    // Setting lines are handed on unparsed, even with their carriage return, whereas the name is
    // trimmed.
    EXPECT_EQ(pulled.settingLines[0], "#set\ttheme\tdark\t1700000000\r");
    EXPECT_EQ(pulled.settingLines[1], "#set\tmusic\t\t5");
    EXPECT_TRUE(pulled.libraryChanged);
    // Neither the line with an empty key nor any line starting with # may create a record.
    ASSERT_EQ(library.entries.size(), 1u);
    const LibraryEntry& created = library.entries["sdmc:/roms/new.gba"];
    EXPECT_TRUE(created.fav);
    EXPECT_EQ(created.other_last, 3);

    // An empty provider list is a valid value and replaces the old one, while an empty name is
    // ignored.
    const PulledSync emptied = mergePulledBody("#providers\t\n", library);
    EXPECT_TRUE(emptied.hasProviders);
    EXPECT_EQ(emptied.providers, "");
    EXPECT_FALSE(emptied.hasName);
    EXPECT_FALSE(online::mergePulledBody("#providers\t" + longName + "\n", library).hasProviders);
}

// ---- Through the service ----

class AccountSyncTest : public webtest::HttpsFolderTest {
protected:
    void SetUp() override {
        HttpsFolderTest::SetUp();
        // An address set in the environment of whoever runs the tests must not take the place of
        // the fake's.
        unsetenv(online::accountApiVariable);
        trust(trusted_);
        fake = std::make_unique<webtest::AccountFake>(trusted_);
        ASSERT_TRUE(online::setSiteBase(fake->base()));
        ASSERT_TRUE(online::setBuiltInAccountBase(fake->accountBase()));
        // Both tokens belong to the same account, so what one device pushes the other pulls.
        fake->addDevice("tok-A", "acct", "Ann", "google");
        fake->addDevice("tok-B", "acct", "Ann", "google");
    }
    void TearDown() override {
        fake.reset();
        online::setSiteBase("");
        online::setBuiltInAccountBase("");
        qxtest::FoldersTest::TearDown();
    }
    std::string iniPath() const { return data() + "/config/quorvex/account.ini"; }
    std::string libraryFile() const { return data() + "/config/quorvex/library.tsv"; }
    // Signs in without the service, by writing the stored account file and loading it. The old
    // name and last_sync of 0 make it visible when a reply replaces them. The clock reads the
    // fixture's now at each call.
    void signIn(Account& account, const std::string& token) {
        qxtest::writeFile(iniPath(),
                          "# x\ntoken = " + token + "\nname = Old\nproviders = \nlast_sync = 0\n");
        account.load();
        account.clockForTest = [this] { return now; };
    }
    static bool finished(Account& a) { return qxtest::takeWhenRaised(a.done); }
    // One whole sync as the frame loop runs it.
    bool syncAndMerge(Account& account, Library& library) {
        // Busy and the status line must already hold when syncNow returns. The library changes
        // only in applyPulled, after the wait; its result tells whether a play record changed.
        account.syncNow(library);
        EXPECT_TRUE(account.busy);
        EXPECT_EQ(account.statusLine(), "Syncing...");
        EXPECT_TRUE(finished(account));
        return account.applyPulled(library);
    }

    std::unique_ptr<webtest::AccountFake> fake;
    int64_t now = 1700001000;
};

TEST_F(AccountSyncTest, TwoDevicesMeetThroughTheService) {
    // Device A: a favourite, play time, an emulator choice and its settings.
    online::Account a;
    signIn(a, "tok-A");
    Library libraryA;
    libraryA.entries["sdmc:/roms/gba/Zelda.gba"] = favourite(1700000000);
    libraryA.entries["sdmc:/roms/gba/Zelda.gba"].plays = 2;
    libraryA.entries["sdmc:/roms/gba/Zelda.gba"].play_seconds = 600;
    libraryA.entries["sdmc:/roms/gba/Zelda.gba"].last_played = 1700000500;
    libraryA.entries["sdmc:/roms/gba/Metroid.gba"].emulator_name = "mgba";
    libraryA.entries["sdmc:/roms/gba/Metroid.gba"].emulator_changed = 1700000010;
    a.setSettingsLines("#set\ttheme\tdark\t1700000000\n");
    syncAndMerge(a, libraryA);
    EXPECT_EQ(a.message(), "");
    EXPECT_EQ(a.name(), "Ann");
    EXPECT_EQ(a.providers(), "google");
    EXPECT_EQ(a.lastSync(), 1700001000);
    EXPECT_NE(qxtest::readTextFile(iniPath()).find("name = Ann\nproviders = google\nlast_sync = "
                                                   "1700001000\n"),
              std::string::npos);
    // 7200 seconds after the sync make 2 hours; the two escaped bytes are a middle dot in UTF-8.
    EXPECT_EQ(a.statusLine(now + 7200), "Ann  \xC2\xB7  synced 2 h ago");
    const auto pushed = fake->seen("/api/account/sync");
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].method, "POST");
    EXPECT_EQ(pushed[0].header("Authorization"), "Bearer tok-A");
    EXPECT_EQ(pushed[0].header("Content-Type"), "text/tab-separated-values");
    // Records come first, in key order, and the settings lines follow them.
    EXPECT_EQ(pushed[0].body,
              "sdmc:/roms/gba/Metroid.gba\t0\t0\t0\t0\t0\t0\t0\tmgba\t1700000010\t\t0\n"
              "sdmc:/roms/gba/Zelda.gba\t1\t1700000000\t0\t0\t2\t600\t1700000500\n"
              "#set\ttheme\tdark\t1700000000\n");
    EXPECT_EQ(a.takePulledSettingLines(),
              std::vector<std::string>{"#set\ttheme\tdark\t1700000000"});
    // Taking the lines empties the list, so a setting isn't applied twice.
    EXPECT_TRUE(a.takePulledSettingLines().empty());

    // Device B has Zelda unfavourited earlier, and newer: owned Metroid; it plays Zelda too.
    online::Account b;
    signIn(b, "tok-B");
    Library libraryB;
    LibraryEntry zeldaB;
    // Cleared at 1600000000, before A's favourite of 1700000000, so A's choice wins on B.
    zeldaB.fav_changed = 1600000000;
    zeldaB.plays = 1;
    zeldaB.play_seconds = 100;
    zeldaB.last_played = 1700000900;
    libraryB.entries["sdmc:/roms/gba/Zelda.gba"] = zeldaB;
    libraryB.entries["sdmc:/roms/gba/Metroid.gba"].owned = true;
    libraryB.entries["sdmc:/roms/gba/Metroid.gba"].owned_changed = 1700000800;
    EXPECT_TRUE(syncAndMerge(b, libraryB));
    const LibraryEntry& zelda = libraryB.entries["sdmc:/roms/gba/Zelda.gba"];
    EXPECT_TRUE(zelda.fav);
    EXPECT_EQ(zelda.fav_changed, 1700000000);
    EXPECT_EQ(zelda.plays, 1);  // its own figures are never merged
    EXPECT_EQ(zelda.other_plays, 2);
    EXPECT_EQ(zelda.other_seconds, 600);
    EXPECT_EQ(zelda.other_last, 1700000500);
    EXPECT_EQ(libraryB.entries["sdmc:/roms/gba/Metroid.gba"].emulator_name, "mgba");
    EXPECT_EQ(b.takePulledSettingLines().size(), 1u);

    // The library was saved; a second sync with nothing new leaves the file alone.
    Library reloaded;
    ASSERT_TRUE(reloaded.load());
    EXPECT_EQ(reloaded.entries["sdmc:/roms/gba/Zelda.gba"], zelda);
    // With the file gone, any save in the next sync would show by creating it again.
    std::remove(libraryFile().c_str());
    EXPECT_FALSE(syncAndMerge(b, libraryB));
    EXPECT_FALSE(qxtest::pathExists(libraryFile()));

    // Back on A: B's owned flag and B's play figures arrive.
    EXPECT_TRUE(syncAndMerge(a, libraryA));
    EXPECT_TRUE(libraryA.entries["sdmc:/roms/gba/Metroid.gba"].owned);
    EXPECT_EQ(libraryA.entries["sdmc:/roms/gba/Zelda.gba"].other_plays, 1);
    EXPECT_EQ(libraryA.entries["sdmc:/roms/gba/Zelda.gba"].other_last, 1700000900);
    // B's play was added to the other devices' figures only; A's own count stays 2, or each sync
    // would count plays again.
    EXPECT_EQ(libraryA.entries["sdmc:/roms/gba/Zelda.gba"].plays, 2);
}

TEST_F(AccountSyncTest, NothingIsMergedUntilAReplyWaits) {
    online::Account account;
    Library library;
    EXPECT_FALSE(account.applyPulled(library));
    signIn(account, "tok-A");
    account.syncNow(library);
    ASSERT_TRUE(finished(account));
    // The reply only holds the name and provider lines: no change of the play records.
    EXPECT_FALSE(account.applyPulled(library));
    EXPECT_EQ(account.name(), "Ann");
    // The reply was used up by the call before, so there is nothing left to merge.
    EXPECT_FALSE(account.applyPulled(library));
    EXPECT_FALSE(qxtest::pathExists(libraryFile()));
}

TEST_F(AccountSyncTest, FailedSyncs) {
    struct Case {
        const char* what;
        std::string token;
        int status;  // scripted status; 0: the fake's own
        bool untrusted;
        std::string message;  // empty: "Account sync failed: " + some error text
        bool signedInAfter;
    };
    const Case cases[] = {
        {"refused token", "tok-unknown", 0, false, "Signed out of your Quorvex account", false},
        {"server error", "tok-A", 500, false, "Account sync failed: store is down", true},
        {"untrusted certificate", "tok-A", 0, true,
         "Account sync failed: the server's certificate isn't trusted by cacert.pem", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each case, as the trust and the scripted status would otherwise carry over
        // from the one before.
        trust(c.untrusted ? stranger_ : trusted_);
        fake->answerSync(c.status);
        online::Account account;
        signIn(account, c.token);
        // Replaces the file signIn wrote with one that has a last sync time, so that the test can
        // tell whether a failure keeps it.
        qxtest::writeFile(iniPath(),
                          "token = " + c.token + "\nname = Ann\nlast_sync = 1600000000\n");
        account.load();
        Library library;
        library.entries["sdmc:/roms/a.gba"] = favourite(5);
        const Library untouched = library;
        account.syncNow(library);
        ASSERT_TRUE(finished(account));
        if (c.message.empty()) {
            EXPECT_EQ(account.message().rfind("Account sync failed: ", 0), 0u) << account.message();
            EXPECT_GT(account.message().size(), std::string("Account sync failed: ").size());
        } else {
            EXPECT_EQ(account.message(), c.message);
        }
        // Only the refused token signs the device out, which removes the account file and resets
        // the last sync to 0. After the other failures the account and its 1600000000 stay, so a
        // later sync can try again.
        EXPECT_EQ(account.signedIn(), c.signedInAfter);
        EXPECT_EQ(qxtest::pathExists(iniPath()), c.signedInAfter);
        EXPECT_EQ(account.lastSync(), c.signedInAfter ? 1600000000 : 0);
        EXPECT_FALSE(account.applyPulled(library));
        // A failed sync leaves the records as they were, whatever its cause, and writes no library
        // file.
        EXPECT_EQ(library.entries, untouched.entries);
        EXPECT_FALSE(qxtest::pathExists(libraryFile()));
    }
}

}  // namespace
