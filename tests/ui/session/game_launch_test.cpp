// The launch from a picked game to the handed-over command, its side files and its records.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "library/launch_records.h"
#include "online/github_bases.h"
#include "online/reports.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/process_launch.h"
#include "platform/text_utils.h"
#include "tests/support/child_process.h"
#include "tests/support/local_https.h"
#include "tests/support/test_folders.h"
#include "ui/session/app.h"
#include "ui/session/game_launch.h"

namespace {

using namespace ui;

using library::Game;
using library::System;

class GameLaunch : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        qxtest::writeFile(data() + "/config/quorvex/.keep", "");
        setLaunchSplashPauseForTest([](uint32_t) {});
        platform::pendingLaunch = {};
        System gba;
        gba.name = "Game Boy Advance";
        gba.romFolder = "sdmc:/roms/gba";
        gba.emulator = qxtest::testProgram("quick_emulator");
        gba.args = "--fast \"two words\"";
        gba.artName = "Nintendo - Game Boy Advance";
        app_.systems.push_back(gba);
    }
    void TearDown() override {
        setLaunchSplashPauseForTest(nullptr);
        platform::pendingLaunch = {};
        online::setGithubRawBase("");
        FoldersTest::TearDown();
    }
    Game addGame(const std::string& file, const std::string& title) {
        qxtest::writeFile(data() + "/roms/gba/" + file, "rom");
        Game game{file, title, 0};
        app_.systems[0].games.push_back(game);
        return game;
    }
    std::string config(const std::string& name) const { return data() + "/config/quorvex/" + name; }
    App app_;
};

TEST_F(GameLaunch, HandsOverTheCommandAndBooksTheLaunch) {
    const Game game = addGame("Quote \" and (Blanks).gba", "Quote \" and (Blanks)");
    qxtest::writeFile(config("session.json"), "{}");
    ASSERT_TRUE(app_.launchGame(game, false));

    EXPECT_EQ(platform::pendingLaunch.argv,
              (std::vector<std::string>{app_.systems[0].emulator, "--fast", "two words",
                                        "sdmc:/roms/gba/Quote \" and (Blanks).gba"}));
    const std::string key = "sdmc:/roms/gba/Quote \" and (Blanks).gba";
    library::Library saved;
    saved.load();
    EXPECT_EQ(saved.entries[key].plays, 1);
    EXPECT_NE(qxtest::readFile(config("last-launch.txt")).find("\t" + key + "\n"),
              std::string::npos);
    // The emulator's file name as it stands: "quick_emulator" here, "quick_emulator.exe" on
    // Windows.
    const std::string emulatorFile = platform::fileName(app_.systems[0].emulator);
    EXPECT_EQ(emulatorFile.substr(0, 14), "quick_emulator");
    EXPECT_EQ(online::Reports::loadUsage()[emulatorFile], 1);
    EXPECT_EQ(qxtest::readTextFile(config("now-playing.txt")),
              "Quote \" and (Blanks)\tGame Boy Advance\t" + emulatorFile + "\n");
    EXPECT_FALSE(qxtest::pathExists(config("session.json")));
    EXPECT_EQ(app_.toastText, "");
}

TEST_F(GameLaunch, RefusalsShowWhyAndHandNothingOver) {
    const Game game = addGame("a.gba", "a");
    app_.systems[0].emulator = data() + "/missing-emulator";
    EXPECT_FALSE(app_.launchGame(game, false));
    EXPECT_EQ(app_.toastText,
              "Emulator not found: " + platform::shownPath(data() + "/missing-emulator"));
    // One the Store installs says so, in the path this machine knows.
    app_.systems[0].emulator =
        std::string("sdmc:/emulators/pellion/pellion") + platform::kProgramSuffix;
    EXPECT_FALSE(app_.launchGame(game, false));
    EXPECT_EQ(app_.toastText, "Emulator not found: " +
                                  platform::shownPath(data() + "/emulators/pellion/pellion" +
                                                      platform::kProgramSuffix) +
                                  ". Install Game Boy Advance's emulator from the Store");

    app_.systems[0].emulator = qxtest::testProgram("quick_emulator");
    app_.systems[0].core = "no_such_core;another_missing_core";
    EXPECT_FALSE(app_.launchGame(game, false));
    EXPECT_EQ(app_.toastText,
              "Install Game Boy Advance's emulator from the Store (the no_such_core core for "
              "Quorvex Pellion)");
    EXPECT_TRUE(platform::pendingLaunch.empty());
    EXPECT_FALSE(qxtest::pathExists(config("last-launch.txt")));
    EXPECT_TRUE(online::Reports::loadUsage().empty());
}

// The game's chosen alternative is missing: the system's default runs, and the next session is
// left the words that say so. Once installed, the chosen one runs and nothing is left.
TEST_F(GameLaunch, AMissingChosenEmulatorLeavesWordsOfTheOneThatRanInstead) {
    const Game game = addGame("a.gba", "a");
    const std::string chosen = data() + "/emulators/crash.sh";
    app_.systems[0].alternatives = {chosen};
    app_.library.entries["sdmc:/roms/gba/a.gba"].emulator = 1;
    ASSERT_TRUE(app_.launchGame(game, false));
    EXPECT_EQ(platform::pendingLaunch.argv[0], app_.systems[0].emulator);
    const StandInEmulator standIn = takeStandInOfLastLaunch();
    EXPECT_EQ(standIn.key, "sdmc:/roms/gba/a.gba");
    EXPECT_EQ(standIn.told, "crash.sh is not installed, so " +
                                platform::fileName(app_.systems[0].emulator) + " ran instead");
    EXPECT_EQ(takeStandInOfLastLaunch().key, "") << "taken once";

    qxtest::writeFile(chosen, "");
    ASSERT_TRUE(app_.launchGame(game, false));
    EXPECT_EQ(platform::pendingLaunch.argv[0], chosen);
    EXPECT_EQ(takeStandInOfLastLaunch().key, "");
}

// A sync may be writing the game's saves: the launch waits for it, but not for a link that
// waits for the phone.
TEST_F(GameLaunch, ARunningCloudSyncHoldsTheLaunchBack) {
    const Game game = addGame("a.gba", "a");
    app_.cloud.busy = true;
    EXPECT_FALSE(app_.launchGame(game, false));
    EXPECT_EQ(app_.toastText, "Syncing your saves with Dropbox. One moment...");
    EXPECT_TRUE(platform::pendingLaunch.empty());
    EXPECT_FALSE(qxtest::pathExists(config("last-launch.txt")));

    app_.cloud.waiting = true;
    EXPECT_TRUE(app_.launchGame(game, false));
    app_.cloud.waiting = false;
    app_.cloud.busy = false;
}

TEST_F(GameLaunch, DolphinBuildGetsAPrivateSessionFile) {
    const std::string dolphin = data() + "/emulators/quorvex-dolphin.nro";
    qxtest::writeFile(dolphin, "");
    app_.systems[0].emulator = dolphin;
    app_.systems[0].args = "";
    qxtest::writeFile(config("retroachievements.ini"), "user = ann\ntoken = s3cret\n");
    qxtest::writeFile(config("logs/.keep"), "");
    platform::openLog(config("logs"));
    ASSERT_TRUE(app_.launchGame(addGame("a.iso", "a"), false));
    const std::string json = qxtest::readFile(config("session.json"));
    EXPECT_NE(json.find("\"ra_enabled\":true,\"ra_username\":\"ann\",\"ra_token\":\"s3cret\""),
              std::string::npos);
    struct stat status;
    ASSERT_EQ(stat(config("session.json").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The command goes to the log; the token never does.
    const std::string log = qxtest::readFile(config("logs/halvorn.log"));
    std::fclose(platform::logFile);
    platform::logFile = nullptr;
    EXPECT_NE(log.find("launching"), std::string::npos);
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

// A listener on 127.0.0.1 that only counts the connections it is offered: enough to tell
// whether a launch asked the cheat database at all.
class ConnectionCounter {
public:
    ConnectionCounter() {
        fd_ = webtest::loopbackSocket(port_);
        listen(fd_, 16);
        thread_ = std::thread([this] {
            while (true) {
                const int client = accept(fd_, nullptr, nullptr);
                if (client < 0) break;
                if (stop_) {
                    close(client);
                    break;
                }
                ++count_;
                close(client);
            }
        });
    }
    ~ConnectionCounter() {
        stop_ = true;
        // A connection of its own wakes the accept: shutdown() of a listening socket does on
        // Linux, but not under Winsock.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port_));
        const int waker = socket(AF_INET, SOCK_STREAM, 0);
        connect(waker, reinterpret_cast<sockaddr*>(&address), sizeof address);
        thread_.join();
        close(waker);
        close(fd_);
    }
    int port() const { return port_; }
    int count() const { return count_; }

private:
    int fd_ = -1, port_ = 0;
    std::atomic<int> count_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(GameLaunch, CheatsAreAskedForOnlyWhileNeitherFileNorMarkerExists) {
    // A RetroArch core path of the console layout has a cheat path; the core file stands in.
    const std::string emulator = "sdmc:/retroarch/cores/mgba_libretro.so";
    qxtest::writeFile(data() + "/retroarch/cores/mgba_libretro.so", "");
    app_.systems[0].emulator = emulator;
    app_.systems[0].args = "";
    const Game game = addGame("Zelda.gba", "Zelda");
    ConnectionCounter server;
    online::setGithubRawBase("https://127.0.0.1:" + std::to_string(server.port()));

    // A failed request leaves no marker, so the next launch asks again.
    ASSERT_TRUE(app_.launchGame(game, false));
    const int first = server.count();
    EXPECT_GT(first, 0);
    const std::string marker =
        data() + "/config/quorvex/cheats/_none/Nintendo - Game Boy Advance/Zelda";
    EXPECT_FALSE(qxtest::pathExists(marker));
    ASSERT_TRUE(app_.launchGame(game, false));
    EXPECT_GT(server.count(), first);

    // A marker or the cheat file itself stops the asking.
    const int before = server.count();
    qxtest::writeFile(marker, "");
    ASSERT_TRUE(app_.launchGame(game, false));
    std::remove(marker.c_str());
    qxtest::writeFile(data() + "/retroarch/cheats/Nintendo - Game Boy Advance/Zelda.cht", "x");
    ASSERT_TRUE(app_.launchGame(game, false));
    EXPECT_EQ(server.count(), before);
}

}  // namespace
