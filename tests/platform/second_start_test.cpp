// Two starts of the real program on one data folder, with something other than a lock file of
// its own in the lock file's place: the second start ends with the message, whatever stands
// there, and the first one's log names what it was.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#endif

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"

namespace fs = std::filesystem;

namespace {

using qxtest::killHard;
using qxtest::readFile;

#ifdef _WIN32
const char* const kProgramName = "/Quorvex.exe";
#else
const char* const kProgramName = "/quorvex";
// The account the launchers run as where the case is another user's file: tests run as root,
// which every file lets in.
const uid_t kNobody = 65534;

// The test's folders as the unprivileged account's own, reachable from the root down.
void giveToNobody(const std::string& app) {
    chmod(fs::path(app).parent_path().string().c_str(), 0755);
    for (const auto& entry : fs::recursive_directory_iterator(app)) {
        lchown(entry.path().string().c_str(), kNobody, kNobody);
    }
    lchown(app.c_str(), kNobody, kNobody);
}
#endif

struct Obstacle {
    std::string name;
    // Puts it at the lock file's path, once the data folder is laid out; what it gives back is
    // held until both launchers have run.
    std::function<std::shared_ptr<void>(const std::string& config)> place;
    // How the first launcher's log names it.
    std::string cause;
    // Both launchers run as an unprivileged user who owns the data folder, and the obstacle is
    // root's.
    bool asAnotherUser = false;
};

std::vector<Obstacle> obstacles() {
    std::vector<Obstacle> list = {
        {"a folder",
         [](const std::string& config) {
             fs::create_directories(config + "/quorvex.lock/inside");
             return nullptr;
         },
         "a folder stands in its place"},
    };
#ifdef _WIN32
    // Windows' own obstacle: the file held open by another program that shares none of it.
    list.push_back({"a file held without sharing",
                    [](const std::string& config) -> std::shared_ptr<void> {
                        qxtest::writeFile(config + "/quorvex.lock", "1");
                        const HANDLE held =
                            CreateFileA((config + "/quorvex.lock").c_str(), GENERIC_READ, 0,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                        EXPECT_NE(held, INVALID_HANDLE_VALUE);
                        return std::shared_ptr<void>(
                            held, [](void* handle) { CloseHandle(static_cast<HANDLE>(handle)); });
                    },
                    "another program is using quorvex.lock"});
#else
    list.push_back({"a dangling link",
                    [](const std::string& config) {
                        fs::create_symlink(config + "/gone", config + "/quorvex.lock");
                        return nullptr;
                    },
                    "a link stands in its place"});
    // What one start with sudo leaves behind.
    list.push_back({"root's lock file",
                    [](const std::string& config) {
                        qxtest::writeFile(config + "/quorvex.lock", "1");
                        chmod((config + "/quorvex.lock").c_str(), 0644);
                        return nullptr;
                    },
                    "permission denied", true});
    // The lock file can't be made at all; the folder lets its logs be written.
    list.push_back({"a read-only config folder",
                    [](const std::string& config) {
                        chmod(config.c_str(), 0555);
                        return nullptr;
                    },
                    "permission denied", true});
#endif
    return list;
}

TEST(SecondStart, IsRefusedWhateverStandsAtTheLockFilesPath) {
#ifdef _WIN32
    // Under Wine the desktop's first use starts the desktop process, which keeps the standard
    // handles of the program that asked: the test brings it up itself first.
    GetDesktopWindow();
#endif
    for (const Obstacle& obstacle : obstacles()) {
        SCOPED_TRACE(obstacle.name);
        qxtest::UiDriver driver(QX_QUORVEX_BINARY);
        driver.writeSettings();
        const std::string config = driver.configFolder();
        const std::string log = config + "/logs/halvorn.log";
        fs::create_directories(config + "/logs");
        std::vector<std::string> program = {driver.app() + kProgramName};
#ifndef _WIN32
        if (obstacle.asAnotherUser) {
            program.insert(program.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                             "--clear-groups", "--"});
        }
#endif
#ifndef _WIN32
        if (obstacle.asAnotherUser) giveToNobody(driver.app());
#endif
        const std::shared_ptr<void> held = obstacle.place(config);
        const std::map<std::string, std::string> env = {
            {"HOME", driver.app()}, {"XDG_CONFIG_HOME", ""}, {"DISPLAY", ""}};
        bool tried = false;
        std::string logBefore;
        qxtest::ChildResult second;
        const qxtest::ChildResult first =
            qxtest::runChild(program, env, 120, driver.app(), [&](pid_t pid) {
                if (tried || readFile(log).find("main loop starting") == std::string::npos) {
                    return;
                }
                tried = true;
                logBefore = readFile(log);
                second = qxtest::runChild(program, env, 120, driver.app());
                killHard(pid);
            });
        ASSERT_TRUE(tried) << first.output << readFile(log);
        EXPECT_TRUE(second.exited && second.exitCode == 1) << second.output;
        EXPECT_NE(second.output.find("Quorvex is already running"), std::string::npos)
            << second.output;
        // The second start left the first one's log as it was.
        EXPECT_EQ(readFile(log).substr(0, logBefore.size()), logBefore);
        EXPECT_FALSE(qxtest::pathExists(config + "/logs/halvorn-prev.log"));
        EXPECT_NE(logBefore.find("quorvex.lock can't be used (" + obstacle.cause +
                                 "): the data folder is held by the lock on its config folder"),
                  std::string::npos)
            << logBefore;
    }
}

}  // namespace
