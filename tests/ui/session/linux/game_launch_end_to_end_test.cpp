// End to end: the real program on a private display, a system opened and a game started with
// real key presses, the emulator run and waited for, and the next UI session with the launch
// booked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "library/play_records.h"
#include "platform/platform_names.h"
#include "platform/text_utils.h"
#include "tests/support/child_process.h"
#include "tests/support/library_records.h"
#include "tests/support/linux/private_mount_namespace.h"
#include "tests/support/ui_driver.h"
#include "tests/ui/eighth_play_steps.h"
#include "tests/ui/game_launch_steps.h"

namespace {

// The play record of the key in the app's library.tsv: {plays, quick_exits}, {-1, -1} if none.
std::pair<int, int> bookedRecord(const std::string& configFolder, const std::string& key) {
    const std::vector<std::string> fields = qxtest::libraryRecord(configFolder, key);
    if (fields.size() < 7) return {-1, -1};
    return {std::atoi(fields[qxtest::kPlaysColumn].c_str()),
            std::atoi(fields[qxtest::kQuickExitsColumn].c_str())};
}

// A disk that runs full under the program's config folder: a small tmpfs in a mount namespace
// of the test's thread, which the program started from that thread inherits. The log folder is
// bound in from the real disk, so that the log still tells what happens.
class FillingConfigDisk {
public:
    FillingConfigDisk(const std::string& config, const std::string& logsAway) : config_(config) {
        if (!mounts_.ready()) {
            why_ = mounts_.why();
            return;
        }
        const std::map<std::string, std::string> files = qxtest::filesBelow(config);
        if (mount("tmpfs", config.c_str(), "tmpfs", 0, "size=1m") != 0) {
            why_ = std::string("no tmpfs could be mounted: ") + std::strerror(errno);
            return;
        }
        tmpfs_ = true;
        for (const auto& [name, bytes] : files) qxtest::writeFile(config + "/" + name, bytes);
        std::filesystem::create_directories(logsAway);
        std::filesystem::create_directories(config + "/logs");
        logs_ = mount(logsAway.c_str(), (config + "/logs").c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (!logs_) {
            why_ = std::string("the log folder could not be bound in: ") + std::strerror(errno);
        }
    }
    ~FillingConfigDisk() {
        if (logs_) umount2((config_ + "/logs").c_str(), MNT_DETACH);
        if (tmpfs_) umount2(config_.c_str(), MNT_DETACH);
    }
    FillingConfigDisk(const FillingConfigDisk&) = delete;
    FillingConfigDisk& operator=(const FillingConfigDisk&) = delete;

    bool ok() const { return logs_; }
    // The kernel gives this user no mount namespace at all.
    bool refused() const { return mounts_.refused(); }
    const std::string& why() const { return why_; }
    // Every write that needs room fails with ENOSPC from now on.
    bool fill() {
        const int fd = open(filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::string block(65536, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        const bool full = errno == ENOSPC;
        close(fd);
        return full;
    }
    void makeRoom() { std::filesystem::remove(filler()); }

private:
    std::string filler() const { return config_ + "/filler"; }
    qxtest::PrivateMountNamespace mounts_;
    std::string config_;
    std::string why_;
    bool tmpfs_ = false;
    bool logs_ = false;
};

// Opens the only system from home and presses A on its game, then waits for the emulator to
// have run and for the next session to come up.
void launchFromHome(qxtest::UiDriver& driver) {
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    qxtest::launchFirstSystemsGame(driver, 1, "1");
}

TEST(GameLaunchEndToEnd, RetroArchRunsTheRomAndTheNextSessionCountsIt) {
    const std::string retroarch = "/usr/bin/retroarch";
    const std::string core = std::string(platform::kDebianLibretroFolder) + "/mgba_libretro.so";
    if (access(retroarch.c_str(), X_OK) != 0 || access(core.c_str(), R_OK) != 0) {
        GTEST_SKIP() << "RetroArch or its mGBA core is not installed";
    }
    if (qxtest::ranInsideDbusSession(
            "GameLaunchEndToEnd.RetroArchRunsTheRomAndTheNextSessionCountsIt")) {
        return;
    }

    qxtest::UiDriver driver;
    const std::string rom = "Test Game (USA) [b1].gba";
    driver.writeSystems(
        "Game Boy Advance | sdmc:/roms/gba | /usr/bin/retroarch | gba | rom | #5A3C8C | "
        "core=mgba | args=--config=sdmc:/ra/ra.cfg --max-frames=30 --verbose "
        "--log-file=sdmc:/ra/ra.log\n");
    driver.writeSettings();
    driver.writeAppFile("roms/gba/" + rom, qxtest::tinyGbaRom());
    driver.writeAppFile("ra/ra.cfg", qxtest::kRetroArchConfig);
    // The program, and so RetroArch, joins the test's session bus.
    ASSERT_TRUE(
        driver.start({{"DBUS_SESSION_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS")}}));
    launchFromHome(driver);
    const std::string raLog = qxtest::readFile(driver.app() + "/ra/ra.log");
    EXPECT_NE(raLog.find("Loading content file: \"" + driver.app() + "/roms/gba/" + rom + "\""),
              std::string::npos)
        << raLog;
    EXPECT_EQ(driver.stop(), 0);

    EXPECT_EQ(bookedRecord(driver.configFolder(), "sdmc:/roms/gba/" + rom).first, 1);
    EXPECT_NE(qxtest::readFile(driver.configFolder() + "/cache/usage.tsv").find("retroarch\t1"),
              std::string::npos);
}

TEST(GameLaunchEndToEnd, AnEmulatorThatEndsAtOnceIsBookedAsAQuickExit) {
    qxtest::UiDriver driver;
    const std::string probe = driver.app() + "/probe.txt";
    driver.writeSystems("Test System | sdmc:/roms/test | " + qxtest::testProgram("quick_emulator") +
                        " | bin | rom | #2E3A87\n");
    driver.writeSettings();
    driver.writeAppFile("roms/test/Short Game.bin", "x");
    ASSERT_TRUE(driver.start({{"QX_PROBE_FILE", probe}}));
    launchFromHome(driver);
    EXPECT_EQ(driver.stop(), 0);

    EXPECT_NE(qxtest::readFile(probe).find("arg:" + driver.app() + "/roms/test/Short Game.bin\n"),
              std::string::npos);
    const auto [plays, quickExits] =
        bookedRecord(driver.configFolder(), "sdmc:/roms/test/Short Game.bin");
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(quickExits, 1);
}

// An emulator that fails at once (as RetroArch does with a core that can't load the file) is
// told of in the next session and in the log, and booked as any quick exit.
TEST(GameLaunchEndToEnd, AnEmulatorThatFailsAtOnceIsToldOf) {
    // The test build, whose clock the test holds so that the toast can't time out unseen.
    qxtest::UiDriver driver(qxtest::testBuild());
    driver.writeSystems("Test System | sdmc:/roms/test | /bin/false | bin | rom | #2E3A87\n");
    driver.writeSettings();
    driver.writeAppFile("roms/test/Short Game.bin", "x");
    ASSERT_TRUE(driver.start());
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    ASSERT_TRUE(driver.holdClock(true));
    qxtest::launchFirstSystemsGame(driver, 1, "1");
    EXPECT_NE(driver.log().find("false ended (status 1)"), std::string::npos) << driver.log();
    EXPECT_NE(driver.log().find("on screen: false ended at once (status 1)\n"), std::string::npos)
        << driver.log();
    const qxtest::Screenshot told = qxtest::screenShowing(driver, "2-told", qxtest::toastShown);
    EXPECT_TRUE(qxtest::toastShown(told)) << told.path;
    EXPECT_EQ(driver.stop(), 0);

    const auto [plays, quickExits] =
        bookedRecord(driver.configFolder(), "sdmc:/roms/test/Short Game.bin");
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(quickExits, 1);
}

// A crash is told in the next session however long the game ran, after a game of 65 s as at
// once; the play and the quick exit are booked as for any other end.
TEST(GameLaunchEndToEnd, ACrashIsToldAfterALongGameAsAfterAQuickOne) {
    const struct {
        int seconds;
        int quickExits;
    } cases[] = {{65, 0}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // The test build, whose clock the test holds so that the toast can't time out unseen,
        // and whose wall clock the emulator moves on by the length of its game.
        qxtest::UiDriver driver(qxtest::testBuild());
        ASSERT_TRUE(driver.start(qxtest::writeACrashingEmulator(driver, c.seconds)));
        ASSERT_TRUE(driver.waitForLog("first frame shown"));
        ASSERT_TRUE(driver.holdClock(true));
        qxtest::launchFirstSystemsGame(driver, 1, "1");
        EXPECT_NE(
            driver.log().find("on screen: retroarch crashed (signal 11, Segmentation fault)\n"),
            std::string::npos)
            << driver.log();
        const qxtest::Screenshot told = qxtest::screenShowing(driver, "2-told", qxtest::toastShown);
        EXPECT_TRUE(qxtest::toastShown(told)) << told.path;
        EXPECT_EQ(driver.stop(), 0);

        const std::vector<std::string> record =
            qxtest::libraryRecord(driver.configFolder(), "sdmc:/roms/test/Short Game.bin");
        ASSERT_GT(record.size(), qxtest::kPlaySecondsColumn);
        EXPECT_EQ(record[qxtest::kPlaysColumn], "1");
        EXPECT_EQ(std::stoi(record[qxtest::kQuickExitsColumn]), c.quickExits);
        EXPECT_GE(std::stoi(record[qxtest::kPlaySecondsColumn]), c.quickExits == 0 ? 65 : 0);
    }
}

// The game's chosen emulator is missing: the launch says so and which one runs instead, and the
// next session names the one that ran as it tells how it ended.
TEST(GameLaunchEndToEnd, AChosenEmulatorThatIsMissingIsToldWithTheOneThatRanInstead) {
    qxtest::UiDriver driver(qxtest::testBuild());
    driver.writeSystems(
        "Test System | sdmc:/roms/test | /bin/false | bin | rom | #2E3A87 | "
        "alt=sdmc:/emus/crash.sh\n");
    driver.writeSettings();
    driver.writeAppFile("roms/test/Short Game.bin", "x");
    driver.writeAppFile("config/quorvex/library.tsv",
                        "sdmc:/roms/test/Short Game.bin\t0\t\t1600000000\t1\t0\t1\n");
    ASSERT_TRUE(driver.start());
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    ASSERT_TRUE(driver.holdClock(true));
    qxtest::launchFirstSystemsGame(driver, 1, "1");
    const std::string log = driver.log();
    const size_t launched = log.find("launching");
    ASSERT_NE(launched, std::string::npos) << log;
    EXPECT_NE(log.rfind("crash.sh is not installed, so false runs instead\n", launched),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("on screen: false ended at once (status 1). crash.sh is not installed, so "
                       "false ran instead\n",
                       launched),
              std::string::npos)
        << log;
    const qxtest::Screenshot told = qxtest::screenShowing(driver, "2-told", qxtest::toastShown);
    EXPECT_TRUE(qxtest::toastShown(told)) << told.path;
    EXPECT_EQ(driver.stop(), 0);
}

TEST(GameLaunchEndToEnd, AGamePlayedWhileLibraryTsvCantBeReadIsAddedToItOnceItReads) {
    qxtest::UiDriver driver;
    const std::string records = driver.configFolder() + "/library.tsv";
    qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv.away");
    // A folder in its place exists and can't be read; permission bits don't stop the root user
    // that runs the tests here.
    std::filesystem::create_directories(records + "/inside");
    ASSERT_TRUE(driver.start());
    launchFromHome(driver);
    EXPECT_NE(driver.log().find("library.tsv could not be read to its end; it is left as it is"),
              std::string::npos)
        << driver.log();
    EXPECT_TRUE(std::filesystem::is_directory(records + "/inside"));

    // It reads again before the end of the session, which adds the run's play to it.
    std::filesystem::remove_all(records);
    std::filesystem::rename(records + ".away", records);
    EXPECT_EQ(driver.stop(), 0);
    qxtest::expectTheEighthPlay(driver);
}

TEST(GameLaunchEndToEnd, AGamePlayedOnAFullDiskIsToldOfAndCountedOnceThereIsRoom) {
    // The test build, whose clock the test holds so that the message can't time out unseen.
    qxtest::UiDriver driver(qxtest::testBuild());
    qxtest::writeTheGamePlayedSevenTimes(driver, "config/quorvex/library.tsv");
    FillingConfigDisk disk(driver.configFolder(), driver.app() + "-logs");
    if (disk.refused()) GTEST_SKIP() << disk.why();
    ASSERT_TRUE(disk.ok()) << disk.why();
    ASSERT_TRUE(driver.start());
    ASSERT_TRUE(driver.waitForLog("first frame shown"));
    ASSERT_TRUE(driver.holdClock(true));
    ASSERT_TRUE(disk.fill());
    qxtest::launchFirstSystemsGame(driver, 1, "1");
    // The session after the game saves the play at once, which the full disk refuses: the
    // message that says so shows.
    const size_t back = driver.log().find("Quorvex closed (0), starting a game");
    ASSERT_NE(back, std::string::npos);
    ASSERT_TRUE(driver.waitForLog("library.tsv could not be written", 300, back)) << driver.log();
    const qxtest::Screenshot told = qxtest::screenShowing(driver, "2-full", qxtest::toastShown);
    EXPECT_TRUE(qxtest::toastShown(told)) << told.path;

    disk.makeRoom();
    EXPECT_EQ(driver.stop(), 0);
    qxtest::expectTheEighthPlay(driver);
}

}  // namespace
