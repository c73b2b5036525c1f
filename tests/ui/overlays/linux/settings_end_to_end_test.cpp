// End to end: the settings overlay of the real program on a private X display, driven by key
// presses (Tab is Minus, q and e are L and R), with what it stores read back from settings.ini
// and the files its rows write. The program is its test build: each key returns once the
// program has acted on it, and the two-press rules' time windows run on the test's clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "online/web_service.h"
#include "platform/json_text.h"
#include "platform/text_utils.h"
#include "tests/online/cloud_fakes.h"
#include "tests/support/account_fake.h"
#include "tests/support/child_process.h"
#include "tests/support/local_https.h"
#include "tests/support/name_fixer_fixture.h"
#include "tests/support/screen_probes.h"
#include "tests/support/thumb_server.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/online_end_to_end.h"
#include "tests/ui/settings_steps.h"

namespace {

namespace fs = std::filesystem;
using qxtest::changedIn;
using qxtest::Rgb;
using qxtest::Screenshot;
using qxtest::screenShowing;
using qxtest::showsColour;
using qxtest::typeText;
using qxtest::UiDriver;

const Rgb kPanel = qxtest::kBuiltInPanel;
const Rgb kBluePanel{16, 64, 160};  // the test theme's panel

// Sanitized builds report blocks of a library unloaded before exit as leaks; see the other
// end-to-end tests.
const std::map<std::string, std::string> kChildEnvironment = {{"ASAN_OPTIONS", "detect_leaks=0"}};

// The overlay's rows: the first at y 136, 62 px apart; labels from x 406, values right-aligned
// at 1174. A page of more than six rows shows six, with the selection on the fourth line
// wherever the list allows.
int rowY(int line) {
    return 136 + 62 * line;
}
int lineOf(int row, int rows) {
    return row - std::max(0, std::min(row - 3, rows - 6));
}

// The panel's body left of the page column.
bool overlayShown(const Screenshot& shot, Rgb panel = kPanel) {
    return showsColour(shot, 64, 300, panel, 4);
}
// Every pixel of the box is within the tolerance of the other's: the same picture, give or
// take the glow of an animation.
bool sameIn(const Screenshot& a, const Screenshot& b, int x, int y, int w, int h) {
    for (int yy = y; yy < y + h; ++yy) {
        for (int xx = x; xx < x + w; ++xx) {
            if (!qxtest::near(a.at(xx, yy), b.at(xx, yy), 24)) return false;
        }
    }
    return true;
}
bool labelChanged(const Screenshot& a, const Screenshot& b, int line) {
    return changedIn(a, b, 406, rowY(line) - 4, 360, 40);
}
bool valueChanged(const Screenshot& a, const Screenshot& b, int line) {
    return changedIn(a, b, 800, rowY(line) - 4, 380, 40);
}
// The in-window text dialog: its frame in the middle of the screen, its dark edit line.
bool textDialogShown(const Screenshot& shot) {
    return showsColour(shot, 390, 300, {36, 28, 66}) && showsColour(shot, 410, 347, {14, 10, 30});
}

// A key, then the screenshot in which the box around that row's label or value changed.
Screenshot pressAndSee(UiDriver& driver, const std::string& key, const std::string& name,
                       const Screenshot& before, int line, bool value = true) {
    driver.pressKey(key);
    Screenshot shot = screenShowing(driver, name, [&](const Screenshot& s) {
        return value ? valueChanged(s, before, line) : labelChanged(s, before, line);
    });
    EXPECT_TRUE(value ? valueChanged(shot, before, line) : labelChanged(shot, before, line))
        << shot.path;
    return shot;
}

// Down to the row labelled `label`, then the screenshot with the selection's box on its line.
Screenshot moveDown(UiDriver& driver, const std::string& label, int line, const std::string& name,
                    const Screenshot& before) {
    EXPECT_TRUE(qxtest::selectSettingsRow(driver, label)) << label << "\n" << driver.log();
    return screenShowing(driver, name, [&](const Screenshot& s) {
        return changedIn(s, before, 390, rowY(line) - 8, 10, 20);
    });
}

std::string settingValue(const UiDriver& driver, const std::string& key) {
    const auto values = platform::readIni(driver.configFolder() + "/settings.ini");
    const auto found = values.find(key);
    return found == values.end() ? "<none>" : found->second;
}

// Three systems with two games each; a second theme and a font file of the test's own.
void prepare(UiDriver& driver, const std::string& settings) {
    qxtest::writeThreeSystems(driver);
    driver.writeAppFile("config/quorvex/themes/blue/theme.ini",
                        "name = Blue Night\nbg_top = #102040\nbg_bottom = #081020\n"
                        "panel = #1040A0\ntext = #80FF80\n");
    driver.writeAppFile("config/quorvex/fonts/zz-test_serif.ttf",
                        qxtest::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
    driver.writeSettings(settings);
}

bool startAndWait(UiDriver& driver, const std::map<std::string, std::string>& environment = {}) {
    std::error_code ignored;
    fs::remove(driver.configFolder() + "/logs/halvorn.log", ignored);
    std::map<std::string, std::string> all = kChildEnvironment;
    for (const auto& [name, value] : environment) all[name] = value;
    return driver.start(all) && driver.waitForLog("first frame shown");
}

Screenshot openSettings(UiDriver& driver, const std::string& name, Rgb panel = kPanel) {
    driver.pressKey("Tab");
    Screenshot shot =
        screenShowing(driver, name, [&](const Screenshot& s) { return overlayShown(s, panel); });
    EXPECT_TRUE(overlayShown(shot, panel)) << shot.path;
    return shot;
}

TEST(SettingsEndToEnd, TheLookChangesShowAtOnceAndStayAfterARestart) {
    UiDriver driver(qxtest::testBuild());
    prepare(driver, std::string(qxtest::kQuietSettings) + "layout=1\n");
    ASSERT_TRUE(startAndWait(driver));
    const Screenshot home = driver.screenshot("0-home");
    EXPECT_FALSE(overlayShown(home));
    driver.pressKey("Return");
    const Screenshot vexa = driver.screenshotChangedIn("1-games", home, 300, 150, 680, 400);
    driver.pressKey("Escape");
    screenShowing(driver, "2-home-again",
                  [&](const Screenshot& s) { return !changedIn(s, home, 300, 300, 680, 100); });

    // Look and sound: theme, text colour, font, then down twice to the animations.
    const Screenshot opened = openSettings(driver, "3-settings");
    driver.pressKey("Right");
    const Screenshot themed = screenShowing(
        driver, "4-theme", [](const Screenshot& s) { return overlayShown(s, kBluePanel); });
    ASSERT_TRUE(overlayShown(themed, kBluePanel)) << themed.path;
    Screenshot shot = moveDown(driver, "Text color", 1, "5-colour-row", themed);
    driver.pressKey("Right");
    const Screenshot coloured = screenShowing(driver, "6-colour", [&](const Screenshot& s) {
        return changedIn(s, shot, 126, 58, 180, 40);  // the "Settings" title's colour
    });
    EXPECT_TRUE(changedIn(coloured, shot, 126, 58, 180, 40)) << coloured.path;
    shot = moveDown(driver, "Font", 2, "7-font-row", coloured);
    shot = pressAndSee(driver, "Left", "8-font", shot, 2, false);
    shot = moveDown(driver, "Animations", lineOf(4, 8), "9-animations-row", shot);
    shot = pressAndSee(driver, "Right", "10-animations", shot, lineOf(4, 8));

    // Home and games: home screen, then down twice to the games view and twice to card size.
    driver.pressKey("e");
    shot = screenShowing(driver, "11-home-page", [&](const Screenshot& s) {
        return changedIn(s, shot, 82, 184, 20, 40);  // the page column's second entry
    });
    shot = pressAndSee(driver, "Right", "12-home-grid", shot, 0);
    shot = moveDown(driver, "Games view", 2, "13-view-row", shot);
    shot = pressAndSee(driver, "Right", "14-grid-view", shot, 2);
    shot = moveDown(driver, "Card size", lineOf(4, 7), "15-card-row", shot);
    shot = pressAndSee(driver, "Right", "16-large-cards", shot, lineOf(4, 7));

    // B closes with the save: the home screen is a grid of large cards in the new theme.
    driver.pressKey("Escape");
    const Screenshot closed = screenShowing(
        driver, "17-closed", [](const Screenshot& s) { return !overlayShown(s, kBluePanel); });
    EXPECT_TRUE(changedIn(closed, home, 300, 150, 680, 400)) << closed.path;
    const std::map<std::string, std::string> expected = {{"theme", "blue"},
                                                         {"text_color", "Quorvex white"},
                                                         {"font", "zz-test_serif.ttf"},
                                                         {"animations", "0"},
                                                         {"home_layout", "1"},
                                                         {"view", "1"},
                                                         {"card_size", "2"}};
    for (const auto& [key, value] : expected) EXPECT_EQ(settingValue(driver, key), value) << key;
    driver.pressKey("Return");
    const Screenshot grid = driver.screenshotChangedIn("18-games", closed, 300, 150, 680, 400);
    EXPECT_TRUE(changedIn(grid, vexa, 300, 150, 680, 400)) << grid.path;
    EXPECT_EQ(driver.stop(), 0);

    // The next start shows the same games screen's look and keeps every value.
    ASSERT_TRUE(startAndWait(driver));
    const Screenshot again = screenShowing(driver, "19-restarted", [&](const Screenshot& s) {
        return sameIn(s, closed, 300, 150, 680, 400);
    });
    EXPECT_TRUE(sameIn(again, closed, 300, 150, 680, 400)) << again.path;
    EXPECT_EQ(driver.stop(), 0);
    for (const auto& [key, value] : expected) EXPECT_EQ(settingValue(driver, key), value) << key;
}

TEST(SettingsEndToEnd, ClosingTheProgramWithTheOverlayOpenKeepsItsChanges) {
    UiDriver driver(qxtest::testBuild());
    prepare(driver, qxtest::kQuietSettings);
    ASSERT_TRUE(startAndWait(driver));
    Screenshot shot = openSettings(driver, "0-settings");
    // Down to Menu sounds, the seventh row, which is saved only when the overlay closes.
    shot = moveDown(driver, "Menu sounds", lineOf(6, 8), "1-sounds-row", shot);
    shot = pressAndSee(driver, "Return", "2-sounds-off", shot, lineOf(6, 8));
    EXPECT_EQ(settingValue(driver, "sounds"), "<none>");
    EXPECT_EQ(driver.stop(), 0);
    EXPECT_EQ(settingValue(driver, "sounds"), "false");
}

TEST(SettingsEndToEnd, TheBoxArtAndRescanRowsAct) {
    qxtest::TempFolder folder;
    const webtest::Certificate certificate = webtest::makeCertificate(folder.path(), "host");
    thumbtest::ThumbServer host(certificate, {});
    const std::string repo = "Nintendo_-_Game_Boy_Advance";
    std::string tree = R"({"sha":"0","tree":[)";
    for (int i = 0; i < 6; ++i) {
        const std::string title = "Game " + std::to_string(i);
        tree += std::string(i ? "," : "") + R"({"path":"Named_Boxarts/)" + title +
                R"(.png","type":"blob"})";
        thumbtest::Reply held{200, "image/png", "not a picture"};
        held.held = true;
        host.script("/libretro-thumbnails/" + repo + "/master/Named_Boxarts/" + title + ".png",
                    held);
    }
    host.script("/repos/libretro-thumbnails/" + repo + "/git/trees/master",
                {200, "application/json", tree + R"(],"truncated":false})"});

    UiDriver driver(qxtest::testBuild());
    driver.writeSystems("Game Boy Advance | sdmc:/roms/gba | /bin/true | gba | rom | #3050A0\n");
    for (int i = 0; i < 6; ++i) driver.writeAppFile("roms/gba/Game " + std::to_string(i) + ".gba");
    driver.writeAppFile("config/quorvex/cacert.pem", qxtest::readFile(certificate.cert));
    driver.writeSettings(std::string(qxtest::kQuietSettings) + "media=false\n");
    std::map<std::string, std::string> environment;
    for (const char* service : {"QUORVEX_SITE", "QUORVEX_GITHUB_API", "QUORVEX_GITHUB_RAW"}) {
        environment[service] = host.base();
    }
    ASSERT_TRUE(startAndWait(driver, environment));
    const Screenshot before = driver.screenshot("0-home");
    Screenshot shot = openSettings(driver, "0-settings");
    driver.pressKey("e");
    driver.pressKey("e");
    shot = screenShowing(driver, "1-box-art-page",
                         [&](const Screenshot& s) { return changedIn(s, shot, 82, 240, 20, 40); });
    // A starts the download: the row says how to stop it; A again stops it. The server holds
    // the first picture until the second A has been read, then lets only that one through.
    const Screenshot running = pressAndSee(driver, "Return", "2-running", shot, 0, false);
    EXPECT_TRUE(valueChanged(running, shot, 0)) << "Working...";
    ASSERT_TRUE(host.waitForHeld(1));
    driver.pressKey("Return");
    host.letThrough();
    const Screenshot stopped = screenShowing(
        driver, "3-stopped", [&](const Screenshot& s) { return labelChanged(s, running, 0); });
    EXPECT_FALSE(labelChanged(stopped, shot, 0)) << stopped.path;
    EXPECT_EQ(host.passed(), 1u);

    // Rescan games, on the Library page, finds a game added meanwhile.
    driver.writeAppFile("roms/gba/Game 6.gba");
    driver.pressKey("e");
    shot = screenShowing(driver, "4-library-page", [&](const Screenshot& s) {
        return changedIn(s, stopped, 82, 296, 20, 40);
    });
    driver.pressKey("Return");
    shot = screenShowing(driver, "5-rescanned",
                         [](const Screenshot& s) { return qxtest::toastShown(s); });
    EXPECT_TRUE(qxtest::toastShown(shot)) << shot.path;
    driver.pressKey("Escape");
    // The system's card counts seven games now.
    const Screenshot home = screenShowing(driver, "6-home", [&](const Screenshot& s) {
        return !overlayShown(s) && changedIn(s, before, 300, 150, 680, 400);
    });
    EXPECT_TRUE(changedIn(home, before, 300, 150, 680, 400)) << home.path;
    EXPECT_EQ(driver.stop(), 0);
}

// The frames go on: `count` frames drawn one after another, each begun after the last was
// waited for.
bool framesGoOn(UiDriver& driver, int count) {
    for (int i = 0; i < count; ++i) {
        if (!driver.waitForFrame()) return false;
    }
    return true;
}

// The RetroAchievements sign-in and the unlink of the cloud saves against a server that takes
// their requests and doesn't answer until the end: the row says it is working, the frames go on
// and no hang is reported; once the server answers, each result is its toast.
TEST(SettingsEndToEnd, ASignInAndAnUnlinkWaitingForTheirServerLeaveTheFramesGoing) {
    qxtest::TempFolder folder;
    const webtest::Certificate certificate = webtest::makeCertificate(folder.path(), "held");
    webtest::ListingGate gate;
    gate.close();
    // One server for both: the start-up sync's token refresh is refused at once; the login and
    // the revoke wait at the gate.
    webtest::LocalServer service(
        certificate, [&gate](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/token") {
                response.status = 400;
                return;
            }
            gate.pass();
            response.set_content("{}", "application/json");
        });
    struct OpenAtTheEnd {
        webtest::ListingGate& gate;
        ~OpenAtTheEnd() { gate.open(); }
    } openAtTheEnd{gate};
    UiDriver driver(qxtest::testBuild());
    prepare(driver, qxtest::kQuietSettings);
    driver.writeAppFile("config/quorvex/cacert.pem", qxtest::readFile(certificate.cert));
    driver.writeAppFile("config/quorvex/cloud.ini",
                        "provider = gdrive\nrefresh = held-refresh\nclient_id = id\n"
                        "client_secret = secret\n");
    ASSERT_TRUE(startAndWait(driver, {{"QUORVEX_RETROACHIEVEMENTS", service.base()},
                                      {"QUORVEX_GOOGLE_OAUTH", service.base()}}));
    ASSERT_TRUE(driver.waitForLog("cloud: ")) << driver.log();
    Screenshot shot = openSettings(driver, "0-settings");
    for (int i = 0; i < 4; ++i) driver.pressKey("e");
    shot = screenShowing(driver, "1-saves-page",
                         [&](const Screenshot& s) { return changedIn(s, shot, 82, 352, 20, 40); });
    // Linked, signed out of the account: Quorvex account, sync now, Unlink Google Drive, Back up,
    // RetroAchievements. The unlink: A, and A again within three seconds, which the clock held
    // between the two keeps.
    shot = moveDown(driver, "Unlink Google Drive", 2, "2-unlink-row", shot);
    ASSERT_TRUE(driver.holdClock(true));
    driver.pressKey("Return");
    driver.pressKey("Return");
    ASSERT_TRUE(driver.holdClock(false));
    ASSERT_TRUE(onlinetest::waitFor([&] { return gate.held() == 1; }, 30)) << driver.log();
    // The revoke has a time limit of its own (8 s), which a loaded machine can pass while the
    // sign-in below is typed: the unlink's end is looked for from here on, and the walk to the
    // sign-in's row goes by its label, whatever the unlink's end does to the rows meanwhile.
    const size_t unlinkFrom = driver.log().size();
    EXPECT_TRUE(framesGoOn(driver, 3)) << driver.log();
    const Screenshot unlinking = screenShowing(
        driver, "3-unlinking", [&](const Screenshot& s) { return valueChanged(s, shot, 2); });
    EXPECT_TRUE(valueChanged(unlinking, shot, 2)) << unlinking.path;
    EXPECT_TRUE(qxtest::pathExists(driver.configFolder() + "/cloud.ini"));

    // The sign-in, while the unlink still waits.
    shot = moveDown(driver, "RetroAchievements", 4, "4-ra-row", unlinking);
    driver.pressKey("Return");
    Screenshot dialog = screenShowing(driver, "5-name-dialog", textDialogShown);
    ASSERT_TRUE(textDialogShown(dialog)) << dialog.path;
    typeText(driver, "adal");
    driver.pressKey("Return");
    dialog = screenShowing(driver, "6-password-dialog", [&](const Screenshot& s) {
        return textDialogShown(s) && changedIn(s, dialog, 400, 300, 400, 24);
    });
    typeText(driver, "secret pw");
    driver.pressKey("Return");
    ASSERT_TRUE(onlinetest::waitFor([&] { return gate.held() == 2; }, 30)) << driver.log();
    EXPECT_TRUE(framesGoOn(driver, 3)) << driver.log();
    const Screenshot signingIn = screenShowing(driver, "7-signing-in", [&](const Screenshot& s) {
        return !textDialogShown(s) && valueChanged(s, shot, 4);
    });
    EXPECT_TRUE(valueChanged(signingIn, shot, 4)) << signingIn.path;

    // The server answers: the unlink is done, and the login's empty answer signs no one in.
    gate.open();
    EXPECT_TRUE(driver.waitForLog("cloud: Cloud saves unlinked", 30, unlinkFrom)) << driver.log();
    EXPECT_FALSE(qxtest::pathExists(driver.configFolder() + "/cloud.ini"));
    const Screenshot ended = screenShowing(
        driver, "8-ended", [&](const Screenshot& s) { return valueChanged(s, signingIn, 4); });
    EXPECT_TRUE(valueChanged(ended, signingIn, 4)) << ended.path;
    EXPECT_FALSE(qxtest::pathExists(driver.configFolder() + "/retroachievements.ini"));
    EXPECT_EQ(driver.log().find("NO FRAMES"), std::string::npos) << driver.log();
    EXPECT_EQ(driver.stop(), 0);
}

TEST(SettingsEndToEnd, RetroAchievementsSignInThroughTheDialogAndSignOutWithASecondPress) {
    qxtest::TempFolder folder;
    const webtest::Certificate certificate = webtest::makeCertificate(folder.path(), "ra");
    webtest::LocalServer service(
        certificate, [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"Success":true,"User":"AdaL","Token":"tok-77"})",
                                 "application/json");
        });
    UiDriver driver(qxtest::testBuild());
    prepare(driver, qxtest::kQuietSettings);
    driver.writeAppFile("config/quorvex/cacert.pem", qxtest::readFile(certificate.cert));
    ASSERT_TRUE(startAndWait(driver, {{"QUORVEX_RETROACHIEVEMENTS", service.base()}}));
    Screenshot shot = openSettings(driver, "0-settings");
    for (int i = 0; i < 4; ++i) driver.pressKey("e");
    shot = screenShowing(driver, "1-saves-page",
                         [&](const Screenshot& s) { return changedIn(s, shot, 82, 352, 20, 40); });
    // Signed out of the account: Quorvex account, the two cloud rows, Back up, RetroAchievements.
    const int line = 4;
    shot = moveDown(driver, "RetroAchievements", line, "1-ra-row", shot);

    driver.pressKey("Return");
    Screenshot dialog = screenShowing(driver, "2-name-dialog", textDialogShown);
    ASSERT_TRUE(textDialogShown(dialog)) << dialog.path;
    typeText(driver, "adal");
    driver.pressKey("Return");
    dialog = screenShowing(driver, "3-password-dialog", [&](const Screenshot& s) {
        return textDialogShown(s) && changedIn(s, dialog, 400, 300, 400, 24);  // its guide
    });
    typeText(driver, "secret pw");
    driver.screenshot("4-password-typed");  // the dialog shows bullets for what was typed
    driver.pressKey("Return");
    const Screenshot signedIn = screenShowing(driver, "5-signed-in", [&](const Screenshot& s) {
        return !textDialogShown(s) && qxtest::toastShown(s) && valueChanged(s, shot, line);
    });
    EXPECT_TRUE(qxtest::toastShown(signedIn)) << signedIn.path;
    ASSERT_EQ(service.seen().size(), 1u);
    EXPECT_EQ(service.seen()[0].body, "r=login2&u=adal&p=secret%20pw");

    const std::string file = driver.configFolder() + "/retroachievements.ini";
    EXPECT_EQ(qxtest::readFile(file),
              "# RetroAchievements sign-in for Quorvex Pellion. Keep it private; sign out in "
              "Quorvex's Settings.\nuser = AdaL\ntoken = tok-77\n");
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // The first A arms the sign-out; one after its three seconds arms again; a second within
    // them signs out. The clock stands still but where the test moves it.
    ASSERT_TRUE(driver.holdClock(true));
    driver.pressKey("Return");
    ASSERT_TRUE(driver.moveClock(3001));
    driver.pressKey("Return");
    EXPECT_TRUE(qxtest::pathExists(file));
    ASSERT_TRUE(driver.moveClock(2999));
    driver.pressKey("Return");
    const Screenshot signedOut = screenShowing(
        driver, "6-signed-out", [&](const Screenshot& s) { return !valueChanged(s, shot, line); });
    EXPECT_FALSE(valueChanged(signedOut, shot, line)) << signedOut.path;
    EXPECT_FALSE(qxtest::pathExists(file));
    EXPECT_EQ(driver.stop(), 0);

    // The password was never written: not in the log, the settings or any other file.
    for (const auto& entry : fs::recursive_directory_iterator(driver.configFolder())) {
        if (!entry.is_regular_file()) continue;
        EXPECT_EQ(qxtest::readFile(entry.path()).find("secret pw"), std::string::npos)
            << entry.path();
    }
    EXPECT_EQ(driver.output().find("secret pw"), std::string::npos);
}

TEST(SettingsEndToEnd, TheLibraryRowsCheckFixStopUndoAndBackUp) {
    UiDriver driver(qxtest::testBuild());
    driver.writeSystems("Test | sdmc:/roms/test | /bin/true | sfc | rom | #3050A0\n");
    driver.writeSettings(qxtest::kQuietSettings);
    const std::map<std::string, std::string> named = {{"tom.sfc", "Tom (USA).sfc"},
                                                      {"bob.sfc", "Bob (Europe).sfc"}};
    std::string dat;
    for (const auto& [file, datName] : named) {
        driver.writeAppFile("roms/test/" + file, "bytes of " + file);
        dat += qxtest::datRom(datName, "bytes of " + file);
    }
    driver.writeAppFile("config/quorvex/dats/test.dat",
                        "<?xml version=\"1.0\"?>\n<datafile>\n" + dat + "</datafile>\n");
    // Large files no DAT entry names, read whole, so that a check lasts long enough to stop.
    constexpr int kFillers = 48;
    for (int i = 0; i < kFillers; ++i) {
        const std::string filler = driver.app() + "/roms/test/filler " + std::to_string(i) + ".sfc";
        qxtest::writeFile(filler, "");
        fs::resize_file(filler, 64u << 20);
    }
    const auto game = [&](const std::string& name) {
        return qxtest::pathExists(driver.app() + "/roms/test/" + name);
    };
    const auto snapshotLines = [&] {
        const std::string table = qxtest::readFile(driver.configFolder() + "/library-snapshot.tsv");
        return std::count(table.begin(), table.end(), '\n');
    };
    ASSERT_TRUE(startAndWait(driver));
    // The start's library check has read every game, listed under a heading line.
    ASSERT_TRUE(onlinetest::waitFor([&] { return snapshotLines() == 1 + 2 + kFillers; }, 300));

    // Library: Rescan games, Library check, Fix file names, Undo last rename, ...
    Screenshot shot = openSettings(driver, "0-settings");
    for (int i = 0; i < 3; ++i) driver.pressKey("e");
    shot = screenShowing(driver, "1-library-page",
                         [&](const Screenshot& s) { return changedIn(s, shot, 82, 296, 20, 40); });
    shot = moveDown(driver, "Library check", 1, "2-check-row", shot);
    // A on Library check opens its panel over the settings; B closes it again.
    driver.pressKey("Return");
    const Screenshot panel = screenShowing(driver, "3-check-panel", [&](const Screenshot& s) {
        return !overlayShown(s) && changedIn(s, shot, 140, 70, 1000, 560);
    });
    EXPECT_FALSE(overlayShown(panel)) << panel.path;
    driver.pressKey("Escape");
    shot = screenShowing(driver, "4-settings-again",
                         [](const Screenshot& s) { return overlayShown(s); });
    ASSERT_TRUE(overlayShown(shot)) << shot.path;

    // A on Fix file names starts the check, and the row offers to stop it; A again stops it.
    shot = moveDown(driver, "Fix file names", 2, "5-fix-row", shot);
    const Screenshot checking = pressAndSee(driver, "Return", "6-checking", shot, 2, false);
    const Screenshot stopped = pressAndSee(driver, "Return", "7-stopped", checking, 2, false);
    EXPECT_FALSE(labelChanged(stopped, shot, 2)) << stopped.path;
    EXPECT_TRUE(game("tom.sfc"));

    // Once more to its end: the rename preview takes the settings' place; A renames them all.
    driver.pressKey("Return");
    const Screenshot preview = screenShowing(
        driver, "8-preview", [](const Screenshot& s) { return !overlayShown(s); }, 300);
    ASSERT_FALSE(overlayShown(preview)) << preview.path;
    driver.pressKey("Return");
    ASSERT_TRUE(onlinetest::waitFor(
        [&] { return game("Tom (USA).sfc") && game("Bob (Europe).sfc") && !game("tom.sfc"); },
        300));

    // Undo last rename puts the names back; a second A has nothing left to undo.
    shot = openSettings(driver, "9-settings");
    for (int i = 0; i < 3; ++i) driver.pressKey("e");
    shot = moveDown(driver, "Undo last rename", 3, "10-undo-row", shot);
    driver.pressKey("Return");
    ASSERT_TRUE(onlinetest::waitFor(
        [&] { return game("tom.sfc") && game("bob.sfc") && !game("Tom (USA).sfc"); }, 300));
    // The row says so at once, and a second A says it in the toast.
    const Screenshot undone = screenShowing(
        driver, "11-undone", [&](const Screenshot& s) { return valueChanged(s, shot, 3); });
    EXPECT_TRUE(valueChanged(undone, shot, 3)) << "Nothing to undo: " << undone.path;
    driver.pressKey("Return");
    const Screenshot nothing = screenShowing(driver, "12-nothing-to-undo", qxtest::toastShown);
    EXPECT_TRUE(qxtest::toastShown(nothing)) << nothing.path;

    // Saves and sync, signed out: Quorvex account, the cloud saves' two rows, Back up saves now.
    driver.pressKey("e");
    shot = moveDown(driver, "Back up saves now", 3, "13-backup-row", nothing);
    // The start made a backup, being due; A makes another at once, written anew.
    const std::string backups = driver.configFolder() + "/backups";
    const auto archives = [&] {
        std::map<std::string, fs::file_time_type> found;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(backups, ignored)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.substr(name.size() - 4) == ".zip") {
                found[name] = entry.last_write_time(ignored);
            }
        }
        return found;
    };
    ASSERT_TRUE(onlinetest::waitFor([&] { return !archives().empty(); }, 300));
    // The archives' times set back, so that the next one's time differs however soon it comes.
    for (const auto& [name, time] : archives()) {
        fs::last_write_time(backups + "/" + name, time - std::chrono::seconds(10));
    }
    const auto automatic = archives();
    driver.pressKey("Return");
    const Screenshot backingUp = screenShowing(driver, "14-backing-up", qxtest::toastShown);
    EXPECT_TRUE(qxtest::toastShown(backingUp)) << backingUp.path;
    EXPECT_TRUE(onlinetest::waitFor([&] { return archives() != automatic; }, 300));
    EXPECT_EQ(driver.stop(), 0);
}

// A device signed in to the local account service, its web site the same server.
class SettingsAccountEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        fake_.addDevice("tokDevice", "acct");
        prepare(driver_, qxtest::kQuietSettings);
        trust_.trustIn(driver_);
        driver_.writeAppFile("config/quorvex/account.ini",
                             "token = tokDevice\nname = Ann\nproviders = google\nlast_sync = 0\n");
    }
    bool start() {
        return startAndWait(driver_, {{online::accountApiVariable, fake_.accountBase()},
                                      {"QUORVEX_SITE", fake_.base()}});
    }
    // The settings open on the page `page` presses of R from the first.
    Screenshot openOnPage(int page) {
        Screenshot shot = openSettings(driver_, "0-settings");
        for (int i = 0; i < page; ++i) driver_.pressKey("e");
        const int entryY = 128 + 56 * page;
        return screenShowing(driver_, "1-page", [&](const Screenshot& s) {
            return changedIn(s, shot, 82, entryY, 20, 40);
        });
    }
    // Moves the selection down to the row labelled `label`, on the line.
    Screenshot selectLine(const Screenshot& from, const std::string& label, int line,
                          const std::string& name) {
        return moveDown(driver_, label, line, name, from);
    }
    std::string accountFile() const { return driver_.configFolder() + "/account.ini"; }

    onlinetest::LocalTrust trust_;
    webtest::AccountFake fake_{trust_.certificate()};
    UiDriver driver_{qxtest::testBuild()};
};

TEST_F(SettingsAccountEndToEnd, SignOutTakesASecondAWithinItsThreeSeconds) {
    ASSERT_TRUE(start());
    const Screenshot page =
        openOnPage(4);  // Quorvex account, Sign-ins, Sign out, RetroAchievements
    selectLine(page, "Sign out", 2, "2-sign-out-row");
    ASSERT_TRUE(driver_.holdClock(true));
    driver_.pressKey("Return");
    ASSERT_TRUE(driver_.moveClock(3001));
    driver_.pressKey("Return");
    EXPECT_TRUE(fake_.seen("/signout").empty());
    ASSERT_TRUE(driver_.moveClock(2999));
    driver_.pressKey("Return");
    EXPECT_TRUE(onlinetest::waitFor([&] { return !qxtest::pathExists(accountFile()); }, 300));
    EXPECT_EQ(fake_.seen("/signout").size(), 1u);
    // Sign-ins and Sign out are gone from the page: the cloud saves' row is its second.
    const Screenshot signedOut = screenShowing(driver_, "3-signed-out", [&](const Screenshot& s) {
        return changedIn(s, page, 406, rowY(1), 300, 30);
    });
    EXPECT_TRUE(changedIn(signedOut, page, 406, rowY(1), 300, 30)) << signedOut.path;
    EXPECT_EQ(driver_.stop(), 0);
}

TEST_F(SettingsAccountEndToEnd, DeleteTakesASecondYWithinItsFourSecondsAndAIsNoSecondY) {
    ASSERT_TRUE(start());
    const Screenshot page = openOnPage(4);
    selectLine(page, "Sign out", 2, "2-sign-out-row");
    ASSERT_TRUE(driver_.holdClock(true));
    driver_.pressKey("y");
    driver_.pressKey("Return");  // arms the sign-out instead
    driver_.pressKey("y");       // arms the deletion again
    ASSERT_TRUE(driver_.moveClock(4001));
    driver_.pressKey("y");  // too late: armed again
    EXPECT_TRUE(fake_.seen("/delete").empty());
    EXPECT_TRUE(fake_.seen("/signout").empty());
    EXPECT_TRUE(qxtest::pathExists(accountFile()));
    ASSERT_TRUE(driver_.moveClock(3999));
    driver_.pressKey("y");
    EXPECT_TRUE(onlinetest::waitFor([&] { return !qxtest::pathExists(accountFile()); }, 300));
    EXPECT_EQ(fake_.seen("/delete").size(), 1u);
    EXPECT_EQ(driver_.stop(), 0);
}

TEST_F(SettingsAccountEndToEnd, TheSystemRowsSaveAtOnceAndTheGuidesRowShowsItsCode) {
    ASSERT_TRUE(start());
    const Screenshot page = openOnPage(5);  // Automatic updates, Performance overlay, crash, usage
    driver_.pressKey("Return");
    EXPECT_TRUE(
        onlinetest::waitFor([&] { return settingValue(driver_, "auto_update") == "true"; }, 300));
    EXPECT_TRUE(
        onlinetest::waitFor([&] { return !fake_.seen("/download/latest-pc.json").empty(); }, 300))
        << "turning automatic updates on checks for an update";
    Screenshot shot = selectLine(page, "Send crash reports", 2, "2-crash-row");
    driver_.pressKey("Right");
    EXPECT_TRUE(
        onlinetest::waitFor([&] { return settingValue(driver_, "crash_reports") == "true"; }, 300));
    ASSERT_TRUE(qxtest::selectSettingsRow(driver_, "Send anonymous usage stats")) << driver_.log();
    driver_.pressKey("Return");
    EXPECT_TRUE(
        onlinetest::waitFor([&] { return settingValue(driver_, "usage_stats") == "true"; }, 300));
    driver_.pressKey("Return");
    EXPECT_TRUE(
        onlinetest::waitFor([&] { return settingValue(driver_, "usage_stats") == "false"; }, 300));

    // About: A on Guides & help shows the guides page's code.
    driver_.pressKey("e");
    driver_.pressKey("Return");
    std::string symbol;
    onlinetest::waitFor(
        [&] {
            symbol =
                onlinetest::qrOverlaySymbol(driver_.screenshot("3-guides"), driver_.outputFolder());
            return !symbol.empty();
        },
        300);
    EXPECT_EQ(symbol, fake_.base() + "/guides/");
    EXPECT_EQ(driver_.stop(), 0);
}

// Signed out, A on Quorvex account shows the pairing's code; once the phone approves, the page
// has the sign-in rows, A on the account row syncs and A on Sign-ins pairs another sign-in.
TEST_F(SettingsAccountEndToEnd, TheAccountRowSignsInSyncsAndAddsASignIn) {
    std::filesystem::remove(accountFile());  // this one starts signed out
    ASSERT_TRUE(start());
    const Screenshot page = openOnPage(4);  // Quorvex account, the cloud saves' rows, ...
    const auto symbolShown = [&](const std::string& name) {
        std::string symbol;
        onlinetest::waitFor(
            [&] {
                symbol =
                    onlinetest::qrOverlaySymbol(driver_.screenshot(name), driver_.outputFolder());
                return !symbol.empty();
            },
            300);
        return symbol;
    };
    driver_.pressKey("Return");
    const std::string symbol = symbolShown("2-pairing");
    ASSERT_EQ(fake_.seen("/start").size(), 1u);
    const std::string id = platform::jsonValue(fake_.seen("/start")[0].body, "id");
    EXPECT_EQ(symbol, fake_.base() + "/acc?i=" + id);
    fake_.approve(id, "tokPaired", "acct", "Ann");
    ASSERT_TRUE(onlinetest::waitFor([&] { return qxtest::pathExists(accountFile()); }, 300));

    // The overlay closes by itself; the settings show Sign-ins and Sign out on lines 1 and 2.
    const Screenshot signedIn = screenShowing(driver_, "3-signed-in", [&](const Screenshot& s) {
        return overlayShown(s) && changedIn(s, page, 406, rowY(1), 300, 30);
    });
    ASSERT_TRUE(changedIn(signedIn, page, 406, rowY(1), 300, 30)) << signedIn.path;
    const auto syncs = [&] {
        size_t count = 0;
        for (const webtest::SeenRequest& sync : fake_.seen("/sync")) {
            count += sync.header("Authorization") == "Bearer tokPaired";
        }
        return count;
    };
    // A press made while the sign-in's own first sync runs only says to wait: pressed again,
    // while the settings are on top, until it acts.
    const auto pressUntil = [&](const std::function<bool()>& acted) {
        return onlinetest::waitFor(
            [&] {
                if (overlayShown(driver_.screenshot("pressing"))) driver_.pressKey("Return");
                return onlinetest::waitFor(acted, 2);
            },
            300);
    };
    ASSERT_TRUE(onlinetest::waitFor([&] { return syncs() >= 1; }, 300));
    EXPECT_TRUE(pressUntil([&] { return syncs() >= 2; }));

    // Sign-ins pairs again, this time with the device's token.
    selectLine(signedIn, "Add another sign-in", 1, "4-sign-ins-row");
    ASSERT_TRUE(pressUntil([&] { return fake_.seen("/start").size() == 2; }));
    EXPECT_EQ(fake_.seen("/start")[1].header("Authorization"), "Bearer tokPaired");
    EXPECT_FALSE(symbolShown("5-another-sign-in").empty());
    EXPECT_EQ(driver_.stop(), 0);
}

}  // namespace
