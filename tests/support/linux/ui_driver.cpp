#include "tests/support/ui_driver.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/ui_driver_steps.h"

extern char** environ;

namespace fs = std::filesystem;

namespace qxtest {

using driver_steps::nowSeconds;
using driver_steps::outputFolderName;

std::string testBuild() {
    return testProgram("quorvex_test_build");
}

void typeText(UiDriver& driver, const std::string& text) {
    runChild({"/usr/bin/xdotool", "type", "--delay", "80", text}, {{"DISPLAY", driver.display()}},
             120);
}

UiDriver::UiDriver() : UiDriver(QX_QUORVEX_BINARY) {}

UiDriver::UiDriver(const std::string& program) {
    app_ = fs::canonical(root_.path()).string() + "/app";
    fs::create_directories(app_);
    fs::copy_file(program, app_ + "/quorvex");
    fs::copy(QX_SHIPPED_DATA_DIR, app_ + "/data", fs::copy_options::recursive);
    writeFile(app_ + "/portable.txt", "");
    output_ = std::string(QX_BUILD_DIR) + "/test-output/" + outputFolderName();
    fs::remove_all(output_);
    fs::create_directories(output_);
}

bool UiDriver::startDisplay(int screenWidth, int screenHeight) {
    xvfb_ = std::make_unique<XvfbServer>(screenWidth, screenHeight);
    if (!xvfb_->ok()) return false;
    display_ = xvfb_->display();
    return true;
}

bool UiDriver::start(const std::map<std::string, std::string>& environment, int screenWidth,
                     int screenHeight) {
    if (!startDisplay(screenWidth, screenHeight)) return false;
    std::map<std::string, std::string> env = {{"DISPLAY", display_}};
    for (const auto& [key, value] : environment) env[key] = value;
    return launch(env);
}

bool UiDriver::launch(const std::map<std::string, std::string>& environment) {
    // The program moves the last run's log aside only once it runs: until then waitForLog
    // would find that run's lines, "first frame shown" among them, and a key sent then would
    // reach a display with no window yet.
    std::error_code ignored;
    fs::remove(configFolder() + "/logs/halvorn.log", ignored);
    std::map<std::string, std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals != nullptr) env[std::string(*entry, equals - *entry)] = equals + 1;
    }
    // ctest runs every test with the dummy video driver; this program must show on the display.
    env["SDL_VIDEODRIVER"] = "x11";
    env["SDL_AUDIODRIVER"] = "dummy";
    // SDL's software renderer, with no OpenGL behind the window either: the same pixels on
    // every machine, the frame limiter at work (no vsync), and no OpenGL driver, which is
    // unloaded at SDL_Quit with blocks still held that a sanitized build's leak check would
    // report at exit. So the leak check stays on for the whole session's shut-down.
    env["SDL_RENDER_DRIVER"] = "software";
    env["SDL_FRAMEBUFFER_ACCELERATION"] = "0";
    // Without a session bus SDL's D-Bus client would autolaunch one and wait seconds for it.
    env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:";
    env["HOME"] = root_.path() + "/home";
    // Read by the test build only (moveClock).
    env["QUORVEX_TEST_CLOCK"] = clockFile();
    env.erase("XDG_CONFIG_HOME");
    for (const auto& [key, value] : environment) {
        if (value.empty()) {
            env.erase(key);
        } else {
            env[key] = value;
        }
    }
    std::vector<std::string> envText;
    for (const auto& [key, value] : env) envText.push_back(key + "=" + value);
    fenced_ = false;
    const std::string program = (startFolder_.empty() ? app_ : startFolder_) + "/quorvex";
    const std::string outputFile = output_ + "/program-output.txt";

    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        setpgid(0, 0);
        if (chdir(root_.path().c_str()) != 0) _exit(126);
        std::vector<char*> envp;
        for (std::string& text : envText) envp.push_back(text.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    // Set on both sides of the fork, so that a kill right after the start reaches the group.
    setpgid(pid_, pid_);
    return true;
}

Screenshot UiDriver::screenshot(const std::string& name) {
    const std::string path = output_ + "/" + name + ".png";
    runChild({"/usr/bin/import", "-window", "root", "png:" + path}, {{"DISPLAY", display_}}, 120);
    return readPicture(path);
}

bool UiDriver::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0) return true;
    if (done == pid_) {
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_ = -1;
    return false;
}

void UiDriver::kill() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    exitStatus_ = -1;
}

void UiDriver::keysToTheProgram() {}

}  // namespace qxtest
