// Two devices of one account, each a real launcher with its own data folder, meeting through a
// local account service.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "library/play_records.h"
#include "online/web_service.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"
#include "tests/support/account_fake.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/online_end_to_end.h"
#include "ui/settings/settings_sync_records.h"

namespace {

using onlinetest::waitFor;
using qxtest::UiDriver;

const std::string kSystems = "Test Console|sdmc:/roms/test|/bin/true|bin|rom|#3050A0\n";
const std::string kGameOne = "sdmc:/roms/test/Game One.bin";
const std::string kGameTwo = "sdmc:/roms/test/Game Two.bin";

int32_t now() {
    return static_cast<int32_t>(std::time(nullptr));
}

// A device signed in to the account with its own token, with the two games.
void prepareDevice(UiDriver& ui, const onlinetest::LocalTrust& trust, const std::string& token,
                   const std::string& settings) {
    ui.writeSystems(kSystems);
    ui.writeSettings(settings);
    ui.writeAppFile("roms/test/Game One.bin", "one");
    ui.writeAppFile("roms/test/Game Two.bin", "two");
    trust.trustIn(ui);
    ui.writeAppFile("config/quorvex/account.ini",
                    "# Quorvex account (signed in on this device). Delete this file to sign out "
                    "here.\ntoken = " +
                        token + "\nname = Ann\nproviders = google\nlast_sync = 0\n");
}

// The play records in a device's data folder, read or written through the real loader.
library::Library recordsOf(const UiDriver& ui) {
    platform::platformSetFoldersForTest(ui.app(), ui.app());
    library::Library records;
    records.load();
    platform::platformSetFoldersForTest("", "");
    return records;
}

void saveRecords(const UiDriver& ui, library::Library& records) {
    platform::platformSetFoldersForTest(ui.app(), ui.app());
    records.save();
    platform::platformSetFoldersForTest("", "");
}

// The device's sync requests hold every text of `parts`.
bool synced(webtest::AccountFake& fake, const std::string& token,
            const std::vector<std::string>& parts) {
    for (const webtest::SeenRequest& sync : fake.seen("/sync")) {
        if (sync.header("Authorization") != "Bearer " + token) continue;
        bool all = true;
        for (const std::string& part : parts)
            all = all && sync.body.find(part) != std::string::npos;
        if (all) return true;
    }
    return false;
}

TEST(AccountSyncEndToEnd, AFavouriteAndASettingSetOnOneDeviceReachTheOtherByTheirChangeTimes) {
    onlinetest::LocalTrust trust;
    webtest::AccountFake fake(trust.certificate());
    fake.addDevice("tokDeviceA", "acct");
    fake.addDevice("tokDeviceB", "acct");
    const std::map<std::string, std::string> env = {
        {online::accountApiVariable, fake.accountBase()}};

    // Device A: Y on the home screen shows every system (a synced setting); Game One becomes a
    // favourite in its game options. Both go out with the sync that follows the changes.
    UiDriver a(qxtest::testBuild());
    prepareDevice(a, trust, "tokDeviceA", qxtest::kQuietSettings);
    ASSERT_TRUE(a.start(env));
    ASSERT_TRUE(a.waitForLog("first frame shown")) << a.log() << a.output();
    ASSERT_TRUE(waitFor([&] { return synced(fake, "tokDeviceA", {}); }, 300)) << a.log();
    const int32_t changedFrom = now();
    const qxtest::Screenshot first = a.screenshot("first");
    a.pressKey("y", 200);  // show all: the header says so
    const qxtest::Screenshot home = a.screenshotChangedIn("show-all", first, 100, 10, 500, 80);
    a.pressKey("Return", 200);  // Test Console, with Game One selected
    const qxtest::Screenshot games = a.screenshotChangedIn("games", home, 0, 100, 1280, 540);
    a.pressKey("y", 200);  // its game options, on Favourite
    a.screenshotChangedIn("options", games, 0, 100, 1280, 540);
    a.pressKey("Return", 200);  // favourite; the test build has read it before the next key
    a.pressKey("Escape", 200);  // closed, saved
    EXPECT_TRUE(waitFor(
        [&] {
            return synced(fake, "tokDeviceA", {kGameOne + "\t1\t", "#set\tshow_all\ttrue\t"});
        },
        300))
        << a.log();
    EXPECT_EQ(a.stop(), 0) << a.log();
    const library::LibraryEntry onA = recordsOf(a).entries[kGameOne];
    EXPECT_TRUE(onA.fav);
    EXPECT_GE(onA.fav_changed, changedFrom);

    // Meanwhile another device made Game Two a favourite, before device B cleared that mark.
    fake.addRecord("acct", kGameTwo + "\t1\t" + std::to_string(now() - 1000) + "\t0\t0\t3\t600\t" +
                               std::to_string(now() - 1000));

    // Device B: its own records say Game Two is no favourite since a moment ago, and that it
    // turned the sounds off after A's session; every other setting it has never changed.
    UiDriver b(qxtest::testBuild());
    prepareDevice(b, trust, "tokDeviceB", std::string(qxtest::kQuietSettings) + "sounds=false\n");
    library::Library records;
    library::LibraryEntry& two = records.entries[kGameTwo];
    two.fav = false;
    two.fav_changed = now() - 10;
    saveRecords(b, records);
    std::string sync;
    const auto settings = platform::readIni(b.configFolder() + "/settings.ini");
    for (const char* key : ui::syncedSettingKeys) {
        const auto found = settings.find(key);
        const std::string value = found == settings.end() ? "" : found->second;
        sync += std::string(key) + "\t" + value + "\t" +
                (std::string(key) == "sounds" ? std::to_string(now()) : "0") + "\n";
    }
    b.writeAppFile("config/quorvex/settings-sync.ini", sync);

    ASSERT_TRUE(b.start(env));
    ASSERT_TRUE(b.waitForLog("first frame shown")) << b.log() << b.output();
    // Its start-up sync brings A's changes; the settings are merged as they arrive.
    EXPECT_TRUE(waitFor(
        [&] { return platform::readIni(b.configFolder() + "/settings.ini")["show_all"] == "true"; },
        300))
        << b.log();
    EXPECT_EQ(b.stop(), 0) << b.log();

    library::Library onB = recordsOf(b);
    EXPECT_TRUE(onB.entries[kGameOne].fav);
    EXPECT_EQ(onB.entries[kGameOne].fav_changed, onA.fav_changed);
    EXPECT_FALSE(onB.entries[kGameTwo].fav);  // its own change is the later one
    EXPECT_EQ(onB.entries[kGameTwo].other_plays, 3);
    const auto merged = platform::readIni(b.configFolder() + "/settings.ini");
    EXPECT_EQ(merged.at("show_all"), "true");
    EXPECT_EQ(merged.at("sounds"), "false");  // changed here after A's change
}

}  // namespace
