// The Store of the real program on a private X display, driven by key presses, against local
// HTTPS stand-ins of the web site (catalog, release proxy, direct downloads, the buildbot's
// cores) and GitHub's API: a core installed and a game run with it; stand-alone emulators from a
// zip and a .7z installed, launched, updated and removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/platform_names.h"
#include "tests/support/child_process.h"
#include "tests/support/local_https.h"
#include "tests/support/screen_probes.h"
#include "tests/support/store_sources.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/support/update_archives.h"
#include "tests/ui/game_launch_steps.h"
#include "tests/ui/online_end_to_end.h"

namespace fs = std::filesystem;

namespace {

using qxtest::Rgb;
using qxtest::Screenshot;
using qxtest::UiDriver;
using storetest::StoreSources;

const Rgb kAccent{204, 119, 255};  // the built-in theme's
const Rgb kText{244, 238, 255};
const std::string kStamp = "Tue, 05 Mar 2024 10:00:00 GMT";

enum class Badge { Update, Installed, Get, None };

const char* badgeName(Badge badge) {
    return badge == Badge::Update      ? "Update"
           : badge == Badge::Installed ? "Installed"
           : badge == Badge::Get       ? "Get"
                                       : "none";
}

// A row's badge by its colours: "Update" is a box in the accent colour, "Installed" a label in
// it, "Get" a label in the text colour.
Badge badgeOf(const Screenshot& shot, int row) {
    int accent = 0, text = 0;
    for (int y = 119 + 66 * row; y < 151 + 66 * row; ++y) {
        for (int x = 560; x < 700; ++x) {
            accent += qxtest::near(shot.at(x, y), kAccent, 40);
            text += qxtest::near(shot.at(x, y), kText, 40);
        }
    }
    if (accent > 1200) return Badge::Update;
    if (accent > 30) return Badge::Installed;
    if (text > 30) return Badge::Get;
    return Badge::None;
}

// Waits for the row to show the badge; the last screenshot taken.
Screenshot waitForBadge(UiDriver& driver, int row, Badge badge, const std::string& name,
                        double seconds = 300) {
    const Screenshot shot = qxtest::screenShowing(
        driver, name, [&](const Screenshot& s) { return badgeOf(s, row) == badge; }, seconds, 250);
    if (shot.ok() && badgeOf(shot, row) == badge) return shot;
    ADD_FAILURE() << "row " << row << " never showed " << badgeName(badge) << ", but "
                  << badgeName(badgeOf(shot, row)) << " (" << name << ")";
    return shot;
}

// What an installed program printed; "" when it couldn't run.
std::string runInstalled(const std::string& path) {
    const qxtest::ChildResult ran = qxtest::runChild({path});
    return ran.exited && ran.exitCode == 0 ? ran.output : "";
}

unsigned modeOf(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

// The program with the local sources, trusted through the data folder's cacert.pem, its Trash
// in the test's folder.
class StoreEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        certificate_ = webtest::makeCertificate(certificates_.path(), "trusted");
        sources_ = std::make_unique<StoreSources>(certificate_);
        driver_.writeAppFile("config/quorvex/cacert.pem", qxtest::readFile(certificate_.cert));
        driver_.writeSettings();
    }
    std::map<std::string, std::string> environment() const {
        std::map<std::string, std::string> variables = {
            {"QUORVEX_SITE", sources_->site()},
            {"QUORVEX_GITHUB_API", sources_->api()},
            {"QUORVEX_BUILDBOT", sources_->site()},
            {"QUORVEX_STORE_DOWNLOADS", sources_->site() + "/dl/"},
            {"XDG_DATA_HOME", xdg()},
            // A sanitized program reports what libraries unloaded at exit leave as leaks.
            {"ASAN_OPTIONS", "detect_leaks=0"},
        };
        if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
            variables["DBUS_SESSION_BUS_ADDRESS"] = bus;
        }
        return variables;
    }
    std::string xdg() const { return certificates_.path() + "/xdg"; }
    std::string made(const std::string& name) const { return certificates_.path() + "/" + name; }
    std::string records() const {
        return qxtest::readFile(driver_.configFolder() + "/store-pc-installed.tsv");
    }
    // From the home screen: X, then the catalog's rows.
    Screenshot openStore(const std::string& name, Badge firstRow) {
        EXPECT_TRUE(driver_.waitForLog("main loop starting"));
        driver_.pressKey("x");
        return waitForBadge(driver_, 0, firstRow, name);
    }
    // Presses the key until the site is asked for the target: a press while a Store job runs
    // (the catalog refresh that opening the Store starts) only says to wait. The test build
    // has acted on each press before it returns; one that started the job has asked by the
    // time the job's line shows.
    bool pressUntilAsked(const std::string& key, const std::string& target) {
        const int before = sources_->siteHits(target);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (std::chrono::steady_clock::now() < deadline) {
            driver_.pressKey(key);
            if (onlinetest::waitFor([&] { return sources_->siteHits(target) > before; }, 3)) {
                return true;
            }
        }
        ADD_FAILURE() << key << " never asked for " << target;
        return false;
    }

    qxtest::TempFolder certificates_;
    webtest::Certificate certificate_;
    std::unique_ptr<StoreSources> sources_;
    UiDriver driver_{qxtest::testBuild()};
};

TEST_F(StoreEndToEnd, ACoreFromTheStoreRunsTheGame) {
    const std::string debianCore =
        std::string(platform::kDebianLibretroFolder) + "/mgba_libretro.so";
    if (access("/usr/bin/retroarch", X_OK) != 0 || access(debianCore.c_str(), R_OK) != 0) {
        GTEST_SKIP() << "RetroArch or its mGBA core is not installed";
    }
    if (qxtest::ranInsideDbusSession("StoreEndToEnd.ACoreFromTheStoreRunsTheGame")) return;

    // The buildbot's zip of a core that nothing else on the machine provides: Debian's mGBA
    // under a name of its own.
    fs::copy_file(debianCore, made("qxmgba_libretro.so"));
    const auto zipped =
        qxtest::runChild({"/usr/bin/zip", "-j", made("core.zip"), made("qxmgba_libretro.so")});
    ASSERT_TRUE(zipped.exited && zipped.exitCode == 0) << zipped.output;
    sources_->onSite("/store-pc.ini",
                     {200,
                      "[qxmgba]\nname=mGBA\nkind=libretro\nsystems=Game Boy Advance\n"
                      "desc=Game Boy Advance games in the runner\nlicense=MPL-2.0\n"});
    sources_->onSite("/nightly/linux/x86_64/latest/qxmgba_libretro.so.zip",
                     {200, qxtest::readFile(made("core.zip")), kStamp});

    const std::string rom = "Tiny Game.gba";
    driver_.writeSystems(
        "Game Boy Advance | sdmc:/roms/gba | /usr/bin/retroarch | gba | rom | #5A3C8C | "
        "core=qxmgba | args=--config=sdmc:/ra/ra.cfg --max-frames=30 --verbose "
        "--log-file=sdmc:/ra/ra.log\n");
    driver_.writeAppFile("roms/gba/" + rom, qxtest::tinyGbaRom());
    driver_.writeAppFile("ra/ra.cfg", qxtest::kRetroArchConfig);
    ASSERT_TRUE(driver_.start(environment()));

    openStore("1-store", Badge::Get);
    EXPECT_EQ(sources_->siteHits("/store-pc.ini"), 1);
    pressUntilAsked("Return", "/nightly/linux/x86_64/latest/qxmgba_libretro.so.zip");
    waitForBadge(driver_, 0, Badge::Installed, "2-installed");
    const std::string core = driver_.app() + "/emulators/pellion/cores/qxmgba_libretro.so";
    ASSERT_TRUE(qxtest::pathExists(core));
    EXPECT_EQ(records(), "qxmgba\t" + kStamp + "\n");

    // Home again: the system now has its emulator, and its game runs with the installed core.
    driver_.pressKey("Escape");
    qxtest::launchFirstSystemsGame(driver_, 1, "3");
    EXPECT_NE(driver_.log().find("-L " + core), std::string::npos) << driver_.log();
    const std::string raLog = qxtest::readFile(driver_.app() + "/ra/ra.log");
    EXPECT_NE(raLog.find("Loading content file: \"" + driver_.app() + "/roms/gba/" + rom + "\""),
              std::string::npos)
        << raLog;
    EXPECT_EQ(driver_.stop(), 0);
}

TEST_F(StoreEndToEnd, StandAloneEmulatorsInstallRunUpdateAndGo) {
    // A program that says which build it is and, when started for a game, notes that game.
    const auto emulator = [](const std::string& build) {
        return "#!/bin/sh\n[ -n \"$1\" ] && echo \"" + build + " $1\" >> \"$QX_PROBE_FILE\"\n" +
               "echo \"" + build + "\"\n";
    };
    // The zip of a GitHub release, its program in a folder of its own and without Unix modes.
    const auto release = [&](const std::string& tag) {
        updatetest::writeArchive(
            made(tag + ".zip"), {{"ZipEmu-" + tag + "/zipemu", emulator("zipemu " + tag), true, -1},
                                 {"ZipEmu-" + tag + "/README", "read me", true, 0100644}});
        const std::string address = sources_->site() + "/dl/" + tag + "/zipemu-linux-x86_64.zip";
        sources_->onSite(
            "/api/gh/owner/zipemu/latest",
            {200, StoreSources::release(
                      tag, {sources_->site() + "/dl/" + tag + "/zipemu-windows.zip", address})});
        sources_->onSite("/dl/" + tag + "/zipemu-linux-x86_64.zip",
                         {200, qxtest::readFile(made(tag + ".zip"))});
    };
    release("v1");
    // A direct download packed by Debian's 7-Zip, its program two folders down.
    qxtest::writeFile(made("7z-tree/SevenEmu-3.1/bin/sevenemu"), emulator("sevenemu 3.1"));
    chmod(made("7z-tree/SevenEmu-3.1/bin/sevenemu").c_str(), 0755);
    const auto packed = qxtest::runChild({"/usr/bin/7zz", "a", "-bd", made("sevenemu.7z"), "."}, {},
                                         60, made("7z-tree"));
    ASSERT_TRUE(packed.exited && packed.exitCode == 0) << packed.output;
    sources_->onSite("/dl/sevenemu-3.1.7z", {200, qxtest::readFile(made("sevenemu.7z")), kStamp});
    sources_->onSite("/store-pc.ini",
                     {200,
                      "[zipemu]\nname=Zip Emu\nkind=github\nsource=owner/zipemu\n"
                      "dest=sdmc:/emulators/zipemu/zipemu\nsystems=Zip System\n"
                      "[sevenemu]\nname=Seven Emu\nkind=url\nsource=" +
                          sources_->site() +
                          "/dl/sevenemu-3.1.7z\ndest=sdmc:/emulators/sevenemu/bin/sevenemu\n"
                          "folder=sdmc:/emulators/sevenemu\n"
                          "systems=Seven System\n"});

    driver_.writeSystems(
        "Zip System | sdmc:/roms/zip | sdmc:/emulators/zipemu/zipemu | bin | rom | #2E3A87\n"
        "Seven System | sdmc:/roms/seven | sdmc:/emulators/sevenemu/bin/sevenemu | bin | rom | "
        "#873A2E\n");
    driver_.writeAppFile("roms/zip/Zip Game.bin", "x");
    driver_.writeAppFile("roms/seven/Seven Game.bin", "x");
    const std::string probe = made("probe.txt");
    std::map<std::string, std::string> variables = environment();
    variables["QX_PROBE_FILE"] = probe;
    ASSERT_TRUE(driver_.start(variables));

    // Both rows to get; A on each installs it where systems.ini expects it, with its run bit.
    openStore("1-store", Badge::Get);
    const Screenshot catalog = driver_.screenshot("2-catalog");
    EXPECT_EQ(badgeOf(catalog, 1), Badge::Get);
    pressUntilAsked("Return", "/api/gh/owner/zipemu/latest");
    waitForBadge(driver_, 0, Badge::Installed, "3-zip-installed");
    driver_.pressKey("Down");
    pressUntilAsked("Return", "/dl/sevenemu-3.1.7z");
    waitForBadge(driver_, 1, Badge::Installed, "4-7z-installed");
    const std::string zipEmu = driver_.app() + "/emulators/zipemu/zipemu";
    const std::string sevenEmu = driver_.app() + "/emulators/sevenemu/bin/sevenemu";
    EXPECT_EQ(modeOf(zipEmu), 0755u);
    EXPECT_EQ(runInstalled(zipEmu), "zipemu v1\n");
    EXPECT_EQ(runInstalled(sevenEmu), "sevenemu 3.1\n");
    EXPECT_EQ(qxtest::readFile(driver_.app() + "/emulators/zipemu/README"), "read me");
    EXPECT_EQ(sources_->siteHits("/dl/v1/zipemu-windows.zip"), 0);

    // The installed emulator runs the Zip System's game.
    driver_.pressKey("Escape");
    qxtest::launchFirstSystemsGame(driver_, 1, "5");
    EXPECT_EQ(qxtest::readFile(probe), "zipemu v1 " + driver_.app() + "/roms/zip/Zip Game.bin\n");

    // A newer release: X finds it, A installs it.
    release("v2");
    openStore("6-store-again", Badge::Installed);
    pressUntilAsked("x", "/api/gh/owner/zipemu/latest");
    waitForBadge(driver_, 0, Badge::Update, "7-update-found");
    pressUntilAsked("Return", "/dl/v2/zipemu-linux-x86_64.zip");
    waitForBadge(driver_, 0, Badge::Installed, "8-updated");
    EXPECT_EQ(runInstalled(zipEmu), "zipemu v2\n");
    EXPECT_NE(records().find("zipemu\tv2@" + StoreSources::publishedAt + "\n"), std::string::npos)
        << records();

    // Y twice: the folder goes to the Trash and the record goes. The clock stands still
    // between the two.
    ASSERT_TRUE(driver_.holdClock(true));
    driver_.pressKey("y");
    driver_.pressKey("y");
    ASSERT_TRUE(driver_.holdClock(false));
    waitForBadge(driver_, 0, Badge::Get, "9-removed");
    EXPECT_FALSE(qxtest::pathExists(driver_.app() + "/emulators/zipemu"));
    EXPECT_TRUE(qxtest::pathExists(xdg() + "/Trash/files/zipemu/zipemu"));
    EXPECT_EQ(records().find("zipemu\t"), std::string::npos) << records();
    EXPECT_NE(records().find("sevenemu\t" + kStamp + "\n"), std::string::npos) << records();
    EXPECT_EQ(driver_.stop(), 0);
}

TEST_F(StoreEndToEnd, QuittingDuringADownloadEndsIt) {
    storetest::Stall stall;
    sources_->onSite("/store-pc.ini",
                     {200,
                      "[slowemu]\nname=Slow Emu\nkind=github\nsource=owner/slowemu\n"
                      "dest=sdmc:/emulators/slowemu/slowemu\n"});
    const std::string address = sources_->site() + "/dl/slowemu-linux.zip";
    sources_->onSite("/api/gh/owner/slowemu/latest", {200, StoreSources::release("v1", {address})});
    sources_->onSite("/dl/slowemu-linux.zip", {200, "", "", false, &stall});
    driver_.writeSystems("");
    ASSERT_TRUE(driver_.start(environment()));
    openStore("1-store", Badge::Get);
    pressUntilAsked("Return", "/api/gh/owner/slowemu/latest");
    ASSERT_TRUE(stall.waitUntilSent());
    driver_.screenshot("2-downloading");
    // The server holds the download open for a minute; quitting must not wait for it.
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(driver_.stop(15), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
    stall.release();
    EXPECT_FALSE(qxtest::pathExists(driver_.app() + "/emulators/slowemu"));
    EXPECT_FALSE(qxtest::pathExists(driver_.app() + "/emulators/.quorvex/slowemu"));
}

}  // namespace
