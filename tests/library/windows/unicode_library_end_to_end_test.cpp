// A library whose names lie outside the ANSI code page, on Windows: a data folder, a systems.ini
// and an emulator under names with accented, Japanese and emoji letters, games named so in
// folders named so and in a folder deeper than MAX_PATH; every game is scanned under its own
// name and title, and launched with the emulator receiving exactly its path, in the form
// Windows writes it. A batch-file
// emulator refuses a game whose name it can't be given unchanged.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "library/launch_command.h"
#include "library/systems_file.h"
#include "platform/file_shims.h"
#include "platform/folder_trees.h"
#include "platform/path_mapping.h"
#include "platform/process_launch.h"
#include "platform/windows/wide_path.h"
#include "tests/platform/launch_probe_record.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"

namespace {

using Texts = std::vector<std::string>;

// Written through the platform's own file calls, which take any name and length.
void write(const std::string& path, const std::string& content) {
    ASSERT_TRUE(platform::makeFolderPath(path.substr(0, path.find_last_of('/')), 0755)) << path;
    FILE* file = platform::openFile(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
}

std::string backslashed(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

class UnicodeLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = folder_.path() + "/app";
        data_ = folder_.path() + "/Bibliothèque Ä/データ 🎮";
        emulator_ = folder_.path() + "/Émulateurs 模擬/probe.exe";
        platform::platformSetFoldersForTest(app_, data_);
        probeOut_ = folder_.path() + "\\probe.txt";
        _putenv_s("QX_PROBE_OUT", probeOut_.c_str());
        ASSERT_TRUE(platform::makeFolderPath(folder_.path() + "/Émulateurs 模擬", 0755));
        ASSERT_TRUE(CopyFileW(platform::widePath(qxtest::testProgram("launch_probe")).c_str(),
                              platform::widePath(emulator_).c_str(), FALSE));
    }
    void TearDown() override {
        _putenv_s("QX_PROBE_OUT", "");
        platform::pendingLaunch = {};
        platform::platformSetFoldersForTest("", "");
    }
    qxtest::TempFolder folder_;
    std::string app_, data_, emulator_, probeOut_;
};

TEST_F(UnicodeLibrary, NamesOutsideTheCodePageAreScannedAndLaunchedAsTheyAre) {
    const std::string deep = std::string(110, 'a') + "/" + std::string(110, 'b') + " 深い";
    const Texts files = {
        "ポケモン.gba",           "Pokémon Émeraude.gba",  "🎮 Party 🎉.gba",
        "フォルダ/中文 游戏.gba", deep + "/Long 長い.gba",
    };
    for (const std::string& file : files) write(data_ + "/roms/ゲーム機/" + file, "rom");
    ASSERT_GT(platform::mapPath("sdmc:/roms/ゲーム機/" + files.back()).size(), 260u);
    write(data_ + "/config/quorvex/systems.ini",
          "Ünïcode Sÿstem | sdmc:/roms/ゲーム機 | " + emulator_ + " | gba\n");

    std::vector<library::System> systems = library::loadSystems();
    ASSERT_EQ(systems.size(), 1u);
    const library::System& system = systems[0];
    EXPECT_EQ(system.name, "Ünïcode Sÿstem");
    EXPECT_TRUE(system.installed);
    std::set<std::string> scanned, titles;
    for (const library::Game& game : system.games) {
        scanned.insert(game.file);
        titles.insert(game.title);
    }
    EXPECT_EQ(scanned, std::set<std::string>(files.begin(), files.end()));
    EXPECT_EQ(titles, (std::set<std::string>{"ポケモン", "Pokémon Émeraude", "🎮 Party 🎉",
                                             "中文 游戏", "Long 長い"}));

    for (const library::Game& game : system.games) {
        library::LaunchFacts facts;
        facts.emulator = system.emulator;
        const library::LaunchPlan plan = library::planLaunch(system, game, facts);
        ASSERT_EQ(plan.refusal, "") << game.file;
        platform::setPendingLaunch(plan.command);
        platform::runPendingLaunch();
        platform::closeCurtain();
        const Texts args = qxtest::readProbeRecord(probeOut_).args;
        ASSERT_EQ(args.size(), 2u) << game.file;
        // A Windows path: '\\' only, the game's own folders too ("フォルダ\\中文 游戏.gba").
        EXPECT_EQ(args[1], backslashed(data_ + "/roms/ゲーム機/" + game.file));
    }
}

TEST_F(UnicodeLibrary, ABatchFileEmulatorRefusesANameItCantBeGivenUnchanged) {
    const std::string batch = folder_.path() + "/Émulateurs 模擬/run.bat";
    write(batch, "@\"" + emulator_ + "\" %*\r\n");
    write(data_ + "/roms/gba/100% Orange ジュース.gba", "rom");
    write(data_ + "/roms/gba/Tom&Jerry ^!.gba", "rom");
    write(data_ + "/config/quorvex/systems.ini", "GBA | sdmc:/roms/gba | " + batch + " | gba\n");
    std::vector<library::System> systems = library::loadSystems();
    ASSERT_EQ(systems.size(), 1u);
    ASSERT_EQ(systems[0].games.size(), 2u);
    for (const library::Game& game : systems[0].games) {
        library::LaunchFacts facts;
        facts.emulator = systems[0].emulator;
        const library::LaunchPlan plan = library::planLaunch(systems[0], game, facts);
        if (game.file.find('%') != std::string::npos) {
            EXPECT_EQ(plan.refusal, "Can't start " + game.file +
                                        ": its emulator is a batch file, which can't be given "
                                        "a % unchanged");
        } else {
            EXPECT_EQ(plan.refusal, "");
        }
    }
}

}  // namespace
