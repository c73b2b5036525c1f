// Cloud saves in the real program: launchers with their own data folders, each linked to the
// same local Dropbox or Google Drive, syncing at their start. The program is its test build, so
// that each key has been acted on before the next is sent and the unlink's two presses fall
// within their window on a held clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "online/web_service.h"
#include "platform/platform_names.h"
#include "platform/text_utils.h"
#include "tests/online/cloud_fakes.h"
#include "tests/support/account_fake.h"
#include "tests/support/screen_probes.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/game_launch_steps.h"
#include "tests/ui/online_end_to_end.h"
#include "tests/ui/settings_steps.h"

namespace {

using onlinetest::waitFor;
using qxtest::UiDriver;

const std::string kSystems = "Test Console|sdmc:/roms/test|/bin/true|bin|rom|#3050A0\n";
const std::string kSave = "config/quorvex/saves/Game One.srm";
const std::string kState = "config/quorvex/states/test/Game One.state";

// One provider as the tests see it: its fake's remote side by key ("config/quorvex/..."), the
// link a device keeps in cloud.ini, and the gate that holds its listings.
struct Provider {
    std::string name;   // "dropbox" or "gdrive"
    std::string label;  // "Dropbox" or "Google Drive"
    std::function<std::string()> grant;
    std::string clientId;
    std::string clientSecret;
    std::function<void(const std::string&, const std::string&)> put;
    std::function<std::string(const std::string&)> bytes;
    webtest::ListingGate* gate = nullptr;
    // The phone's part of the link, given the overlay's symbol; false for a wrong symbol.
    std::function<bool(const std::string&)> phone;
    // Whether the provider still takes a refresh token.
    std::function<bool(const std::string&)> refreshValid;
};

class CloudSavesEndToEnd : public ::testing::Test {
protected:
    Provider dropbox() {
        return {"dropbox",
                "Dropbox",
                [this] { return dropbox_.grant(site_.dropboxClientId); },
                site_.dropboxClientId,
                "",
                [this](const std::string& key, const std::string& bytes) {
                    dropbox_.put("/" + key, bytes);
                },
                [this](const std::string& key) { return dropbox_.bytes("/" + key); },
                &dropbox_.listingGate,
                [this](const std::string& symbol) {
                    return symbol.rfind(site_.base() + "/ldb?i=", 0) == 0 &&
                           site_.phoneLinksDropbox(symbol);
                },
                [this](const std::string& refresh) { return dropbox_.refreshValid(refresh); }};
    }
    Provider googleDrive() {
        return {
            "gdrive", "Google Drive", [this] { return google_.grant(); }, google_.clientId,
            google_.clientSecret,
            [this](const std::string& key, const std::string& bytes) { google_.put(key, bytes); },
            [this](const std::string& key) { return google_.bytes(key); }, &google_.listingGate,
            // The symbol is Google's device page; the phone enters the code shown beside it.
            [this](const std::string& symbol) {
                if (symbol != "https://www.google.com/device") return false;
                google_.approve();
                return true;
            },
            [this](const std::string& refresh) { return google_.refreshValid(refresh); }};
    }

    // Every address of the cloud saves on the fakes; the account service nowhere.
    std::map<std::string, std::string> environment() const {
        return {{"QUORVEX_SITE", site_.base()},
                {"QUORVEX_DROPBOX_API", dropbox_.apiBase()},
                {"QUORVEX_DROPBOX_CONTENT", dropbox_.contentBase()},
                {"QUORVEX_GOOGLE_OAUTH", google_.oauthBase()},
                {"QUORVEX_GOOGLE_API", google_.apiBase()},
                {online::accountApiVariable, account_.accountBase()}};
    }
    // A device with the one game, trusting the fakes.
    void prepare(UiDriver& ui, const std::string& settings = qxtest::kQuietSettings) {
        ui.writeSystems(kSystems);
        ui.writeSettings(settings);
        ui.writeAppFile("roms/test/Game One.bin", "one");
        trust_.trustIn(ui);
    }
    // The device keeps a link to the provider, as an earlier link left it; its refresh token.
    std::string linkTo(UiDriver& ui, const Provider& provider) {
        const std::string refresh = provider.grant();
        ui.writeAppFile("config/quorvex/cloud.ini",
                        "# Quorvex cloud saves.\nprovider = " + provider.name +
                            "\nrefresh = " + refresh + "\nclient_id = " + provider.clientId +
                            "\nclient_secret = " + provider.clientSecret +
                            "\naccount = \nlast_sync = 0\n");
        refreshTokens_.push_back(refresh);
        return refresh;
    }
    // Starts the program and waits for the end of its start-up sync; its log line. Each start
    // begins a new log.
    std::string startAndSync(UiDriver& ui) {
        // What the earlier start wrote, for the check that no token was ever written.
        seen_ += ui.log() + ui.output();
        EXPECT_TRUE(ui.start(environment()));
        EXPECT_TRUE(ui.waitForLog("first frame shown")) << ui.log() << ui.output();
        return syncEnded(ui, 0);
    }
    // The outcome the cloud job that ends after `from` bytes of the log logs; the lines the job
    // writes on its way and the one after its end that says the play records were read again
    // are no outcome.
    static std::string syncEnded(UiDriver& ui, size_t from) {
        std::string outcome;
        const auto ended = [&] {
            const std::string log = ui.log();
            for (size_t at = log.find("cloud: ", from); at != std::string::npos;
                 at = log.find("cloud: ", at + 1)) {
                const size_t end = log.find('\n', at);
                if (end == std::string::npos) break;
                const std::string text = log.substr(at + 7, end - at - 7);
                if (text.rfind("download of ", 0) == 0 || text.rfind("play records ", 0) == 0) {
                    continue;
                }
                outcome = text;
                return true;
            }
            return false;
        };
        waitFor([&] { return ended() || !ui.running(); }, 300);
        // It may have written the line just before it ended.
        EXPECT_TRUE(ended()) << ui.log();
        return outcome;
    }
    // No token handed out in this test is in the program's log or output.
    void expectNoTokenIn(const UiDriver& ui) {
        const std::string written = seen_ + ui.log() + ui.output();
        for (const char* prefix : {"dbx-refresh-", "dbx-access-", "goog-refresh-", "goog-access-"})
            EXPECT_EQ(written.find(prefix), std::string::npos) << prefix << "\n" << written;
        for (const std::string& token : refreshTokens_)
            EXPECT_EQ(written.find(token), std::string::npos) << written;
    }
    static std::string fileOf(const UiDriver& ui, const std::string& key) {
        return qxtest::readFile(ui.app() + "/" + key);
    }
    // Sets a local file's modification time back by `seconds`.
    static void age(const UiDriver& ui, const std::string& key, int seconds) {
        const std::filesystem::path file = ui.app() + "/" + key;
        std::filesystem::last_write_time(
            file, std::filesystem::last_write_time(file) - std::chrono::seconds(seconds));
    }

    // Opens the settings on the Saves and sync page and selects its row labelled `label`.
    static void openSavesAndSyncRow(UiDriver& ui, const std::string& label) {
        ui.pressKey("Tab");                            // Minus: the settings, on their first page
        for (int i = 0; i < 4; ++i) ui.pressKey("e");  // R: the next page
        EXPECT_TRUE(qxtest::selectSettingsRow(ui, label)) << label << "\n" << ui.log();
    }
    // Links the provider from the running program's settings: its row, the QR overlay, the
    // phone's part played by the test. The first sync's log line after `from`, and the stored
    // refresh token, which the provider must still take.
    std::string linkThroughSettings(UiDriver& ui, const Provider& provider, size_t from,
                                    std::string& refresh) {
        openSavesAndSyncRow(ui, "Cloud saves with " + provider.label);
        ui.pressKey("Return");
        std::string symbol;
        EXPECT_TRUE(waitFor(
            [&] {
                symbol = onlinetest::qrOverlaySymbol(ui.screenshot("link"), ui.outputFolder());
                return !symbol.empty();
            },
            300))
            << ui.log();
        EXPECT_TRUE(provider.phone(symbol)) << symbol;
        const std::string message = syncEnded(ui, from);
        refresh = iniValue(fileOf(ui, "config/quorvex/cloud.ini"), "refresh");
        EXPECT_TRUE(provider.refreshValid(refresh)) << refresh;
        refreshTokens_.push_back(refresh);
        // The overlay has closed by itself.
        EXPECT_TRUE(waitFor(
            [&] {
                return onlinetest::qrOverlaySymbol(ui.screenshot("linked"), ui.outputFolder())
                    .empty();
            },
            300));
        ui.pressKey("Escape");  // B: the settings close
        return message;
    }
    // Unlinks from the settings: the second press within three seconds revokes the link at the
    // provider and forgets it here; the clock stands still between the two. The settings are
    // closed afterwards.
    static void unlinkThroughSettings(UiDriver& ui, const Provider& provider) {
        openSavesAndSyncRow(ui, "Unlink " + provider.label);
        EXPECT_TRUE(ui.holdClock(true));
        ui.pressKey("Return");
        ui.pressKey("Return");
        EXPECT_TRUE(ui.holdClock(false));
        EXPECT_TRUE(
            waitFor([&] { return !qxtest::pathExists(ui.configFolder() + "/cloud.ini"); }, 300))
            << ui.log();
        EXPECT_FALSE(qxtest::pathExists(ui.configFolder() + "/cache/cloud-sync.tsv"));
        ui.pressKey("Escape");
    }
    static std::string iniValue(const std::string& text, const std::string& key) {
        const size_t at = text.find("\n" + key + " = ");
        if (at == std::string::npos) return "";
        const size_t start = at + key.size() + 4;
        return text.substr(start, text.find('\n', start) - start);
    }

    // A device with a save, linked to the provider, started with its listings held: its
    // start-up sync waits on the remote side until the gate opens.
    void startHeldAtTheListing(UiDriver& ui, const Provider& provider) {
        prepare(ui);
        ui.writeAppFile(kSave, "a save");
        linkTo(ui, provider);
        provider.gate->close();
        ASSERT_TRUE(ui.start(environment()));
        ASSERT_TRUE(ui.waitForLog("first frame shown")) << ui.log() << ui.output();
        ASSERT_TRUE(waitFor([&] { return provider.gate->held() > 0; }, 300)) << ui.log();
    }

    // Two devices share their saves; hostile remote names write nothing; a save changed on
    // both sides keeps both copies.
    void shareSavesThrough(const Provider& provider);

    onlinetest::LocalTrust trust_;
    webtest::DropboxFake dropbox_{trust_.certificate()};
    webtest::GoogleFake google_{trust_.certificate()};
    webtest::CloudSiteFake site_{trust_.certificate(), dropbox_, google_};
    webtest::AccountFake account_{trust_.certificate()};
    std::vector<std::string> refreshTokens_;
    std::string seen_;  // what the programs wrote before their last start
};

void CloudSavesEndToEnd::shareSavesThrough(const Provider& provider) {
    // Device A links the provider through the QR overlay; the first sync uploads its save and
    // its state.
    UiDriver a(qxtest::testBuild());
    prepare(a);
    a.writeAppFile(kSave, "A's first save");
    a.writeAppFile(kState, "A's state");
    ASSERT_TRUE(a.start(environment()));
    ASSERT_TRUE(a.waitForLog("first frame shown")) << a.log() << a.output();
    std::string refresh;
    EXPECT_EQ(linkThroughSettings(a, provider, 0, refresh),
              "Cloud saves: 2 uploaded, 0 downloaded");
    EXPECT_EQ(provider.bytes(kSave), "A's first save");
    // The link is stored privately.
    struct stat status {};
    ASSERT_EQ(stat((a.configFolder() + "/cloud.ini").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(a.stop(), 0) << a.log();

    // Meanwhile names outside the synced folders reach the remote side.
    for (const char* hostile : {"config/quorvex/systems.ini", "config/quorvex/cacert.pem", "../x",
                                "config/quorvex/saves/../../account.ini"}) {
        provider.put(hostile, "hostile");
    }

    // Device B, with its own data folder and link, downloads them at its start.
    UiDriver b(qxtest::testBuild());
    prepare(b);
    linkTo(b, provider);
    const std::string trustBefore = fileOf(b, "config/quorvex/cacert.pem");
    EXPECT_EQ(startAndSync(b), "Cloud saves: 0 uploaded, 2 downloaded");
    EXPECT_EQ(fileOf(b, kSave), "A's first save");
    EXPECT_EQ(fileOf(b, kState), "A's state");
    EXPECT_EQ(fileOf(b, "config/quorvex/systems.ini").find("hostile"), std::string::npos);
    EXPECT_EQ(fileOf(b, "config/quorvex/cacert.pem"), trustBefore);
    EXPECT_FALSE(qxtest::pathExists(b.app() + "/../x"));
    EXPECT_FALSE(qxtest::pathExists(b.app() + "/config/quorvex/account.ini"));

    // B plays on and syncs on request, from its first settings row; A played too, before
    // hearing of it.
    b.writeAppFile(kSave, "B's save, played on");
    const size_t beforeRequest = b.log().size();
    openSavesAndSyncRow(b, "Cloud saves: sync now");
    b.pressKey("Return");
    EXPECT_EQ(syncEnded(b, beforeRequest), "Cloud saves: 1 uploaded, 0 downloaded");
    EXPECT_EQ(b.stop(), 0) << b.log();
    a.writeAppFile(kSave, "A's own second save");
    age(a, kSave, 3600);  // played before B's upload: the remote copy is the newer one
    EXPECT_EQ(startAndSync(a),
              "Cloud saves: 0 uploaded, 1 downloaded, 1 changed in two places (older copy kept "
              "as .conflict)");
    EXPECT_EQ(fileOf(a, kSave), "B's save, played on");
    EXPECT_EQ(fileOf(a, kSave + ".conflict"), "A's own second save");
    EXPECT_EQ(provider.bytes(kSave), "B's save, played on");

    // A unlinks: the provider no longer takes its token; the saves stay on both sides.
    unlinkThroughSettings(a, provider);
    EXPECT_FALSE(provider.refreshValid(refresh));
    EXPECT_EQ(fileOf(a, kSave), "B's save, played on");
    EXPECT_EQ(provider.bytes(kSave), "B's save, played on");
    EXPECT_EQ(a.stop(), 0) << a.log();

    expectNoTokenIn(a);
    expectNoTokenIn(b);
}

TEST_F(CloudSavesEndToEnd, TwoDevicesShareTheirSavesThroughDropbox) {
    shareSavesThrough(dropbox());
}

TEST_F(CloudSavesEndToEnd, TwoDevicesShareTheirSavesThroughGoogleDrive) {
    shareSavesThrough(googleDrive());
}

// A launch while a sync runs is held back with a toast; once the sync has ended it goes ahead.
TEST_F(CloudSavesEndToEnd, ALaunchWaitsForTheSyncThatRuns) {
    const Provider provider = dropbox();
    UiDriver ui(qxtest::testBuild());
    ASSERT_NO_FATAL_FAILURE(startHeldAtTheListing(ui, provider));

    const qxtest::Screenshot home = ui.screenshot("home");
    ui.pressKey("Return");  // Test Console
    ui.screenshotChangedIn("games", home, 0, 100, 1280, 540);
    ui.pressKey("Return");  // Game One
    ASSERT_TRUE(ui.waitForLog("launch held back: the cloud saves are syncing")) << ui.log();
    EXPECT_TRUE(waitFor([&] { return qxtest::toastShown(ui.screenshot("held-back")); }, 300));
    EXPECT_EQ(ui.log().find("launching"), std::string::npos) << ui.log();

    provider.gate->open();
    EXPECT_EQ(syncEnded(ui, 0), "Cloud saves: 1 uploaded, 0 downloaded");
    const size_t from = ui.log().size();
    ui.pressKey("Return");
    EXPECT_TRUE(ui.waitForLog("launching", 300, from)) << ui.log();
    // The game has run; the next session's sync takes the launch's play records up, as they
    // travel while signed out of the account.
    EXPECT_EQ(syncEnded(ui, ui.log().find("launching", from)),
              "Cloud saves: 1 uploaded, 0 downloaded");
    EXPECT_NE(provider.bytes("config/quorvex/library.tsv").find("Game One.bin"), std::string::npos);
    EXPECT_EQ(ui.stop(), 0) << ui.log();
    expectNoTokenIn(ui);
}

// A Drive refresh token that Google no longer takes: the refused listing is retried once with a
// fresh access token, and when that refresh is refused too the user is told to link again, which
// the settings do: unlink, link anew, and the saves sync again.
TEST_F(CloudSavesEndToEnd, AnExpiredDriveLinkIsRefreshedOnceThenTheUserIsToldToLinkAgain) {
    const Provider provider = googleDrive();
    UiDriver ui(qxtest::testBuild());
    ASSERT_NO_FATAL_FAILURE(startHeldAtTheListing(ui, provider));
    EXPECT_EQ(google_.refreshes(), 1);
    google_.expireRefreshTokens();  // the held listing's access token goes with it
    provider.gate->open();
    EXPECT_EQ(syncEnded(ui, 0),
              "Cloud sync failed: Google Drive access was removed. Link it again in Settings");
    EXPECT_EQ(google_.refreshes(), 2);
    EXPECT_TRUE(waitFor([&] { return qxtest::toastShown(ui.screenshot("expired")); }, 300));
    // The link stays until the user unlinks.
    EXPECT_NE(fileOf(ui, "config/quorvex/cloud.ini").find("refresh = goog-refresh-"),
              std::string::npos);

    unlinkThroughSettings(ui, provider);
    std::string refresh;
    EXPECT_EQ(linkThroughSettings(ui, provider, ui.log().size(), refresh),
              "Cloud saves: 1 uploaded, 0 downloaded");
    EXPECT_EQ(google_.bytes(kSave), "a save");
    EXPECT_EQ(ui.stop(), 0) << ui.log();
    expectNoTokenIn(ui);
}

// The first-run sign-in hands out a Drive link while no provider is linked: it becomes the
// cloud saves' link, checked through the account service, and the first sync uploads the saves.
TEST_F(CloudSavesEndToEnd, TheAccountsDriveLinkBecomesTheCloudSavesLink) {
    UiDriver ui(qxtest::testBuild());
    prepare(ui,
            "auto_update=false\nauto_boxart=false\ncrash_reports=false\ncrash_notice=true\n"
            "animations=2\nstatus_bar=false\nvexa_line=false\nbackground_art=false\n");
    ui.writeAppFile(kSave, "a save");
    const std::string accountToken = "tokDriveDevice";
    account_.addDevice(accountToken, "acct");
    site_.acceptAccount(accountToken);
    const std::string drive = google_.grant();
    refreshTokens_.push_back(drive);
    ASSERT_TRUE(ui.start(environment()));
    ASSERT_TRUE(ui.waitForLog("first frame shown")) << ui.log() << ui.output();
    ASSERT_TRUE(waitFor(
        [&] {
            return !onlinetest::qrOverlaySymbol(ui.screenshot("prompt"), ui.outputFolder()).empty();
        },
        300))
        << ui.log();
    const std::vector<webtest::SeenRequest> starts = account_.seen("/start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NE(starts[0].body.find("\"drive\":true"), std::string::npos) << starts[0].body;
    account_.phoneDone("{\"token\":\"" + accountToken + "\",\"name\":\"Ann\",\"drive_refresh\":\"" +
                       drive + "\"}");

    EXPECT_EQ(syncEnded(ui, 0), "Cloud saves: 1 uploaded, 0 downloaded");
    EXPECT_EQ(google_.bytes(kSave), "a save");
    EXPECT_EQ(ui.stop(), 0) << ui.log();
    const std::string link = fileOf(ui, "config/quorvex/cloud.ini");
    EXPECT_NE(
        link.find("provider = gdrive\nrefresh = " + drive + "\nclient_id = quorvex-account\n"),
        std::string::npos)
        << link;
    struct stat status {};
    ASSERT_EQ(stat((ui.configFolder() + "/cloud.ini").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    expectNoTokenIn(ui);
    EXPECT_EQ(ui.log().find(accountToken), std::string::npos) << ui.log();
}

// The shipped Game Boy Advance system run in Debian's RetroArch, with the user's own RetroArch
// settings in their home folder: the game's save lands in the data folder, the next session's
// sync takes it up, and the next backup holds it.
TEST_F(CloudSavesEndToEnd, RetroArchsSaveLandsInTheDataFolderAndIsSyncedAndBackedUp) {
    const std::string core = std::string(platform::kDebianLibretroFolder) + "/mgba_libretro.so";
    if (access("/usr/bin/retroarch", X_OK) != 0 || access(core.c_str(), R_OK) != 0) {
        GTEST_SKIP() << "RetroArch or its mGBA core is not installed";
    }
    if (qxtest::ranInsideDbusSession(
            "CloudSavesEndToEnd.RetroArchsSaveLandsInTheDataFolderAndIsSyncedAndBackedUp")) {
        return;
    }
    const Provider provider = dropbox();
    UiDriver ui;
    // The shipped line, with what lets the run end by itself and log.
    const std::string shipped =
        qxtest::readFile(std::string(QX_SOURCE_DIR) + "/data/config/quorvex/systems.ini");
    const size_t gba = shipped.find("\nGame Boy Advance |") + 1;
    std::string line = shipped.substr(gba, shipped.find('\n', gba) - gba);
    const std::string ending = "--max-frames=30 --verbose --log-file=sdmc:/ra/ra.log";
    const size_t args = line.find("| args=");
    if (args == std::string::npos) {
        line += " | args=" + ending;
    } else {
        line.insert(args + 7, ending + " ");
    }
    ui.writeSystems(line + "\n");
    ui.writeSettings();
    ui.writeAppFile("roms/gba/demo.gba", qxtest::tinyGbaRom());
    trust_.trustIn(ui);
    linkTo(ui, provider);
    // The user's own settings, which RetroArch still reads: null drivers, and a save folder of
    // its own that ours takes the place of.
    qxtest::TempFolder home;
    qxtest::writeFile(home.path() + "/.config/retroarch/retroarch.cfg",
                      std::string(qxtest::kRetroArchConfig) + "savefile_directory = \"" +
                          home.path() + "/saves\"\nsavefiles_in_content_dir = \"true\"\n");
    std::map<std::string, std::string> env = environment();
    env["HOME"] = home.path();
    env["DBUS_SESSION_BUS_ADDRESS"] = std::getenv("DBUS_SESSION_BUS_ADDRESS");

    ASSERT_TRUE(ui.start(env));
    ASSERT_TRUE(ui.waitForLog("first frame shown")) << ui.log() << ui.output();
    syncEnded(ui, 0);
    const std::string backups = ui.configFolder() + "/backups";
    std::vector<std::string> archives;
    const auto listArchives = [&] {
        archives.clear();
        if (!std::filesystem::is_directory(backups)) return;
        for (const auto& entry : std::filesystem::directory_iterator(backups)) {
            const std::string name = entry.path().filename().string();
            if (name.size() == 32 && name.rfind("quorvex-backup-", 0) == 0)
                archives.push_back(name);
        }
    };
    // The start-up backup of the first session, made before the game.
    ASSERT_TRUE(waitFor([&] {
        listArchives();
        return archives.size() == 1;
    }));
    const std::string first = archives.front();
    const size_t launched = ui.log().size();
    ASSERT_NO_FATAL_FAILURE(qxtest::launchFirstSystemsGame(ui, 1, "1"));
    const std::string save = ui.app() + "/retroarch/saves/demo.srm";
    ASSERT_TRUE(qxtest::pathExists(save)) << qxtest::readFile(ui.app() + "/ra/ra.log");
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/saves"));
    EXPECT_FALSE(qxtest::pathExists(ui.app() + "/roms/gba/demo.srm"));
    // The next session's sync carries it.
    EXPECT_NE(syncEnded(ui, ui.log().find("main loop starting", launched)), "");
    EXPECT_EQ(provider.bytes("retroarch/saves/demo.srm"), qxtest::readFile(save));
    EXPECT_EQ(ui.stop(), 0) << ui.log();

    // A day later the next start's backup holds it.
    age(ui, "config/quorvex/backups/" + first, 2 * 86400);
    ASSERT_TRUE(ui.start(env));
    ASSERT_TRUE(ui.waitForLog("first frame shown")) << ui.log() << ui.output();
    // An archive of the same minute takes the first one's name.
    std::string listing;
    EXPECT_TRUE(waitFor([&] {
        listArchives();
        for (const std::string& name : archives) {
            if (qxtest::pathExists(backups + "/" + name + ".tmp")) continue;
            listing = qxtest::runChild({"/usr/bin/unzip", "-Z1", backups + "/" + name}).output;
            if (listing.find("retroarch/saves/demo.srm\n") != std::string::npos) return true;
        }
        return false;
    })) << listing;
    EXPECT_EQ(ui.stop(), 0) << ui.log();
}

}  // namespace
