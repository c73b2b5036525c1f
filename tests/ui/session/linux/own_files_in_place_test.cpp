// Each file the start reads for itself, with a FIFO that no program writes in its place, or a
// link to /dev/zero: the real program logs the file by name, shows its first frame and ends when
// its window is closed, and leaves the file as it was. The program runs with SDL's dummy video
// driver, as ctest runs every test; its services point at a port of 127.0.0.1 that nothing
// listens on, so that the files its update check, Store and reports read are read too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "library/journal.h"
#include "platform/data_paths.h"
#include "tests/support/child_process.h"
#include "tests/support/local_https.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"

namespace {

namespace fs = std::filesystem;

const std::string kGameKey = "sdmc:/roms/test/Game.bin";

// Below the app folder, which is the data folder (portable mode).
std::string inData(const std::string& consolePath) {
    return consolePath.substr(6);
}

// What the start reads, outside the files of the shipped data it copies in.
std::vector<std::string> filesTheStartReads() {
    return {
        inData(platform::kSystemsFile),
        inData(platform::kSettingsFile),
        inData(platform::kSettingsSyncFile),
        inData(platform::kLibraryFile),
        inData(platform::kLastLaunchFile),
        inData(platform::kLastSessionFile),
        inData(platform::kLastErrorFile),
        inData(platform::kRenameUndoFile),
        inData(platform::kRomFoldersFile),
        inData(platform::kLibrarySnapshotFile),
        inData(platform::kAccountFile),
        inData(platform::kCloudFile),
        inData(platform::kControllerMappingsFile),
        inData(platform::kRegularFontFile),
        inData(platform::kBoldFontFile),
        inData(platform::kTitleFontFile),
        inData(platform::kThemesFolder) + "/mine/theme.ini",
        inData(platform::kStoreCatalogFile),
        inData(platform::kStoreInstalledFile),
        "emulators/emu/.qxinstalled",
        inData(platform::kCaCertFile),
        inData(platform::kUsageFile),
        inData(platform::kCrashReportedFile),
        inData(platform::kRunnerLogFile),
        inData(library::journalDir(kGameKey)) + "/1600000000.txt",
        "quorvex-update.qxswap",
        "icon.png",
    };
}

enum class InPlace { fifo, linkToDevZero };

struct Case {
    std::string file;  // below the app folder
    InPlace kind;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.file << (c.kind == InPlace::fifo ? " as a FIFO" : " as a link to /dev/zero");
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.file;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name + (info.param.kind == InPlace::fifo ? "_Fifo" : "_LinkToDevZero");
}

std::vector<Case> everyCase() {
    std::vector<Case> cases;
    for (const std::string& file : filesTheStartReads()) {
        for (const InPlace kind : {InPlace::fifo, InPlace::linkToDevZero}) {
            cases.push_back({file, kind});
        }
    }
    return cases;
}

class OwnFileInPlace : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        app_ = fs::canonical(root_.path()).string() + "/app";
        fs::create_directories(app_);
        // A link, not a copy, of the large test build: the program finds its folder by its path.
        std::error_code linked;
        fs::create_hard_link(QX_QUORVEX_BINARY, app_ + "/quorvex", linked);
        if (linked) fs::copy_file(QX_QUORVEX_BINARY, app_ + "/quorvex");
        fs::copy(QX_SHIPPED_DATA_DIR, app_ + "/data", fs::copy_options::recursive);
        qxtest::writeFile(app_ + "/portable.txt", "");
        // What makes the start read the files it reads only when others are there: a game
        // launched a minute ago, the runner's log, a Store catalog with an installed emulator,
        // and the settings that start the update check, the Store, the box art and the usage
        // counts.
        write("config/quorvex/systems.ini",
              "Test | sdmc:/roms/test | /bin/true | bin | rom | #3050A0\n");
        write("roms/test/Game.bin", "game");
        write("config/quorvex/settings.ini", std::string(qxtest::kQuietSettings) +
                                                 "auto_update=true\nauto_boxart=true\n"
                                                 "usage_stats=true\n");
        write("config/quorvex/last-launch.txt",
              std::to_string(time(nullptr) - 60) + "\t" + kGameKey + "\n");
        write("config/quorvex-pellion/last-run.log", "loading the game\nquitting\n\nclosed\n");
        write("config/quorvex/store-pc.ini",
              "[emu]\nname=Emu\nkind=github\nsource=owner/emu\ndest=sdmc:/emulators/emu/emu\n");
        write("emulators/emu/emu", "#!/bin/sh\n");
    }

    void write(const std::string& file, const std::string& text) {
        qxtest::writeFile(app_ + "/" + file, text);
    }

    qxtest::TempFolder root_;
    std::string app_;
};

TEST_P(OwnFileInPlace, IsLoggedAndLeftAsItIsAndTheStartGoesOn) {
    const Case& c = GetParam();
    const std::string path = app_ + "/" + c.file;
    fs::create_directories(fs::path(path).parent_path());
    fs::remove(path);
    if (c.kind == InPlace::fifo) {
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    } else {
        fs::create_symlink("/dev/zero", path);
    }

    // The Store reads nothing through a link in its folders, and says so.
    const std::string name = fs::path(path).filename().string();
    const std::string told = "/" + name +
                             (fs::is_symlink(fs::symlink_status(path)) && name == ".qxinstalled"
                                  ? " is a link: it is not read"
                                  : " is not a plain file");
    const std::string logFile = app_ + "/config/quorvex/logs/halvorn.log";
    const std::string closedPort = "https://127.0.0.1:" + std::to_string(webtest::deadPort());
    const std::map<std::string, std::string> environment = {
        {"HOME", root_.path() + "/home"},
        {"XDG_CONFIG_HOME", ""},
        {"SDL_VIDEODRIVER", "dummy"},
        {"SDL_AUDIODRIVER", "dummy"},
        {"ASAN_OPTIONS", "detect_leaks=0"},
        {"QUORVEX_SITE", closedPort},
        {"QUORVEX_ACCOUNT_API", closedPort},
        {"QUORVEX_GITHUB_API", closedPort},
        {"QUORVEX_GITHUB_RAW", closedPort},
        {"QUORVEX_BUILDBOT", closedPort},
        {"QUORVEX_RETROACHIEVEMENTS", closedPort}};
    // Closed as a user closes the window (SDL takes SIGTERM for that) once the first frame is up
    // and the file has been told of.
    bool closed = false;
    const qxtest::ChildResult result =
        qxtest::runChild({app_ + "/quorvex"}, environment, 120, app_, [&](pid_t pid) {
            const std::string log = qxtest::readFile(logFile);
            if (!closed && log.find("first frame shown") != std::string::npos &&
                log.find(told) != std::string::npos) {
                closed = true;
                kill(pid, SIGTERM);
            }
        });
    const std::string log = qxtest::readFile(logFile);
    EXPECT_TRUE(closed) << log;
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(log.find("Quorvex closed (0)"), std::string::npos) << log;

    const fs::file_status status = fs::symlink_status(path);
    if (c.kind == InPlace::fifo) {
        EXPECT_TRUE(fs::is_fifo(status)) << path;
    } else {
        EXPECT_TRUE(fs::is_symlink(status)) << path;
        EXPECT_EQ(fs::read_symlink(path), "/dev/zero");
    }
}

INSTANTIATE_TEST_SUITE_P(EachFileTheStartReads, OwnFileInPlace, ::testing::ValuesIn(everyCase()),
                         caseName);

}  // namespace
