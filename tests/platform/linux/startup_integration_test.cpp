// The real program, copied into a temporary app folder, started as a child process.
#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>
#include <regex>

#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"

namespace fs = std::filesystem;

namespace {

using qxtest::pathExists;
using qxtest::readFile;
using qxtest::writeFile;

const std::string kUserSystems = "Mine|sdmc:/roms/mine|/bin/true|bin|rom|#000000\r\n";

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = fs::canonical(root_.path()).string() + "/app";
        fs::create_directories(app_);
        fs::copy_file(QX_QUORVEX_BINARY, app_ + "/quorvex");
        fs::copy(QX_SHIPPED_DATA_DIR, app_ + "/data", fs::copy_options::recursive);
        writeFile(app_ + "/quorvex.qxold", "old program");
        writeFile(app_ + "/cores/pellion.12345.qxold", "old core");
        writeFile(app_ + "/cores/keep.txt", "keep");
        // Shipped to every data folder: settings with which no background job reaches for the
        // network (no update check, no first-run sign-in, no reports).
        writeFile(app_ + "/data/config/quorvex/settings.ini", qxtest::kQuietSettings);
    }

    // Runs the program with the data folder it is expected to choose, and ends its UI session
    // the way a user closing the window does (SDL turns SIGTERM into a quit event) once the
    // frame loop has started.
    qxtest::ChildResult run(const std::map<std::string, std::string>& environment,
                            const std::string& data) {
        std::map<std::string, std::string> env = {{"HOME", home()}, {"XDG_CONFIG_HOME", ""}};
        for (const auto& [key, value] : environment) env[key] = value;
        const std::string log = data + "/config/quorvex/logs/halvorn.log";
        bool closed = false;
        return qxtest::runChild({app_ + "/quorvex"}, env, 120, root_.path(), [&](pid_t pid) {
            // The previous run's log, still there until this run rotates it, has ended.
            const std::string text = readFile(log);
            if (!closed && text.find("main loop starting") != std::string::npos &&
                text.find("Quorvex closed") == std::string::npos) {
                closed = true;
                kill(pid, SIGTERM);
            }
        });
    }

    // The checks that hold for every data folder.
    void expectStarted(const qxtest::ChildResult& result, const std::string& data) {
        EXPECT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
        const std::string log = readFile(data + "/config/quorvex/logs/halvorn.log");
        const std::string prefix = R"(\[ *\d+\.\d{3}\] )";
        const std::regex lines(
            prefix + R"(Quorvex Halvorn 0\.20\.3 \(build 198\), SDL \d+\.\d+\.\d+, Linux \S+\n)" +
            prefix + "app folder: " + app_ + "\n" + prefix + "Quorvex folder: " + data + "\n" +
            "(.*\n)*" + prefix + "starting Quorvex\n" + "(.*\n)*" + prefix +
            "Quorvex closed \\(0\\)\n$");
        EXPECT_TRUE(std::regex_match(log, lines)) << log;

        const std::string shipped = app_ + "/data/config/quorvex/";
        EXPECT_EQ(readFile(data + "/config/quorvex/systems-previous.ini"),
                  readFile(shipped + "systems-previous.ini"));
        EXPECT_TRUE(fs::is_directory(data + "/roms/gba"));
        EXPECT_FALSE(pathExists(app_ + "/quorvex.qxold"));
        EXPECT_FALSE(pathExists(app_ + "/cores/pellion.12345.qxold"));
        EXPECT_TRUE(pathExists(app_ + "/cores/keep.txt"));
    }

    std::string home() const { return root_.path() + "/home"; }

    qxtest::TempFolder root_;
    std::string app_;
};

TEST_F(StartUp, PortableModeKeepsEverythingInTheAppFolder) {
    writeFile(app_ + "/portable.txt", "");
    writeFile(app_ + "/config/quorvex/systems.ini", kUserSystems);
    const qxtest::ChildResult first = run({}, app_);
    expectStarted(first, app_);
    // The user's copy survives: the shipped systems are only added below it.
    const std::string systems = readFile(app_ + "/config/quorvex/systems.ini");
    EXPECT_EQ(systems.rfind(kUserSystems + "\r\n# ---- Added by a Quorvex update ----\r\n", 0), 0u)
        << systems;
    EXPECT_TRUE(fs::is_directory(app_ + "/roms/mine"));
    EXPECT_FALSE(pathExists(home())) << qxtest::runChild({"/usr/bin/find", home()}).output;

    // The next start rotates the log and adds nothing more.
    expectStarted(run({}, app_), app_);
    EXPECT_EQ(readFile(app_ + "/config/quorvex/systems.ini"), systems);
    EXPECT_NE(readFile(app_ + "/config/quorvex/logs/halvorn-prev.log").find("Quorvex closed (0)"),
              std::string::npos);
}

TEST_F(StartUp, APortableFolderCountsAsPortableToo) {
    fs::create_directories(app_ + "/portable.txt");
    expectStarted(run({}, app_), app_);
    EXPECT_EQ(readFile(app_ + "/config/quorvex/systems.ini"),
              readFile(app_ + "/data/config/quorvex/systems.ini"));
}

TEST_F(StartUp, OtherwiseQuorvexInTheDocumentsFolderWithItsParentsCreated) {
    const std::string data = home() + "/Documents/Quorvex";
    expectStarted(run({}, data), data);
    EXPECT_EQ(readFile(data + "/config/quorvex/systems.ini"),
              readFile(app_ + "/data/config/quorvex/systems.ini"));
    EXPECT_FALSE(pathExists(app_ + "/config"));
}

TEST_F(StartUp, TheDocumentsFolderOfUserDirsIsUsed) {
    const std::string config = root_.path() + "/config";
    writeFile(config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    const std::string data = home() + "/Dokumente/Quorvex";
    writeFile(data + "/config/quorvex/systems.ini", kUserSystems);
    expectStarted(run({{"XDG_CONFIG_HOME", config}}, data), data);
    EXPECT_EQ(readFile(data + "/config/quorvex/systems.ini").rfind(kUserSystems, 0), 0u);
    EXPECT_FALSE(pathExists(home() + "/Documents"));
}

// What kills left behind: an update swap stopped after its first file was moved aside, a
// stray temporary, a module folder renamed aside and another one's unfinished copy with its
// install's working folder. The start finishes the update, puts the module folder back and
// clears the rest; a folder of the user's beside the working folder stays.
TEST_F(StartUp, WhatAKilledUpdateOrInstallLeftIsRepairedAtStart) {
    writeFile(app_ + "/portable.txt", "");
    writeFile(app_ + "/readme.txt.qxold", "old readme");
    writeFile(app_ + "/readme.txt.qxtmp", "new readme");
    writeFile(app_ + "/docs/new.txt.qxtmp", "new doc");
    writeFile(app_ + "/quorvex-update.qxswap",
              "forward\nreadme.txt\treadme.txt.qxold\ndocs/new.txt\t\n");
    writeFile(app_ + "/stray.bin.qxtmp", "cut short");
    // The working folders of the Store carry its marker.
    writeFile(app_ + "/emulators/.emu.qxprev/emu", "old emu");
    writeFile(app_ + "/emulators/.emu.qxprev/.qxwork", "");
    writeFile(app_ + "/emulators/.other.qxnew/half", "half");
    writeFile(app_ + "/emulators/.other.qxnew/.qxwork", "");
    writeFile(app_ + "/emulators/.quorvex/other/.qxwork", "");
    writeFile(app_ + "/emulators/.quorvex/other/files/Other/other", "unpacked");
    writeFile(app_ + "/emulators/.quorvex/mine/notes.txt", "the user's");
    writeFile(app_ + "/emulators/other/other", "other");

    expectStarted(run({}, app_), app_);
    EXPECT_EQ(readFile(app_ + "/readme.txt"), "new readme");
    EXPECT_EQ(readFile(app_ + "/docs/new.txt"), "new doc");
    for (const char* gone :
         {"readme.txt.qxold", "readme.txt.qxtmp", "docs/new.txt.qxtmp", "quorvex-update.qxswap",
          "stray.bin.qxtmp", "emulators/.emu.qxprev", "emulators/.other.qxnew",
          "emulators/.quorvex/other", "emulators/emu/.qxwork"}) {
        EXPECT_FALSE(pathExists(app_ + "/" + gone)) << gone;
    }
    EXPECT_EQ(readFile(app_ + "/emulators/emu/emu"), "old emu");
    EXPECT_EQ(readFile(app_ + "/emulators/other/other"), "other");
    EXPECT_EQ(readFile(app_ + "/emulators/.quorvex/mine/notes.txt"), "the user's");
    EXPECT_NE(readFile(app_ + "/config/quorvex/logs/halvorn.log")
                  .find("an update that was cut short has been finished"),
              std::string::npos);
}

// A second start on the same data folder ends at once with the message and leaves the first
// one's log as it is; once the first has been killed (kill -9), a start goes through.
TEST_F(StartUp, ASecondStartOnTheSameDataFolderIsRefusedUntilTheFirstIsKilled) {
    writeFile(app_ + "/portable.txt", "");
    const std::string log = app_ + "/config/quorvex/logs/halvorn.log";
    const std::map<std::string, std::string> env = {
        {"HOME", home()}, {"XDG_CONFIG_HOME", ""}, {"DISPLAY", ""}};
    bool tried = false;
    std::string logBefore;
    qxtest::ChildResult second;
    const qxtest::ChildResult first =
        qxtest::runChild({app_ + "/quorvex"}, env, 120, root_.path(), [&](pid_t pid) {
            if (tried || readFile(log).find("main loop starting") == std::string::npos) return;
            tried = true;
            logBefore = readFile(log);
            second = qxtest::runChild({app_ + "/quorvex"}, env, 120, root_.path());
            kill(pid, SIGKILL);
        });
    ASSERT_TRUE(tried) << first.output;
    EXPECT_EQ(first.signal, SIGKILL);
    EXPECT_TRUE(second.exited && second.exitCode == 1) << second.output;
    EXPECT_NE(second.output.find("Quorvex is already running"), std::string::npos) << second.output;
    // One version line: the second start wrote none.
    const std::string logAfter = readFile(log);
    EXPECT_EQ(logAfter.substr(0, logBefore.size()), logBefore);
    EXPECT_EQ(logAfter.find("Quorvex Halvorn", logAfter.find("Quorvex Halvorn") + 1),
              std::string::npos)
        << logAfter;
    EXPECT_FALSE(pathExists(app_ + "/config/quorvex/logs/halvorn-prev.log"));

    // The killed run's log never got its closing line, which run() would take as this run's
    // frame loop having started.
    fs::remove(log);
    expectStarted(run({}, app_), app_);
}

}  // namespace
