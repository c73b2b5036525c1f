#include "tests/support/ui_driver.h"

#include <windows.h>
// windows.h names an old pointer qualifier "near"; the driver has a function of that name.
#undef near

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/windows/command_line.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;

namespace qxtest {

namespace {

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string currentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name()
                                       : std::string("no-test");
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

// A test that runs several programs (two devices) gives each its own output folder, so that the
// next one's clearing leaves the last one's files alone: Windows refuses to remove a file still
// open, and a failing test keeps every screenshot.
std::string outputFolderName() {
    static std::string lastTest;
    static int drivers = 0;
    const std::string test = currentTestName();
    drivers = test == lastTest ? drivers + 1 : 1;
    lastTest = test;
    return drivers == 1 ? test : test + "-" + std::to_string(drivers);
}

}  // namespace

// Quorvex.exe and the DLLs beside it, the shipped data and portable.txt.
UiDriver::UiDriver() : UiDriver(QX_QUORVEX_BINARY) {}

UiDriver::UiDriver(const std::string& programFile) {
    app_ = root_.path() + "/app";
    fs::create_directories(app_);
    const fs::path program = programFile;
    for (const auto& entry : fs::directory_iterator(program.parent_path())) {
        const std::string extension = entry.path().extension().string();
        if (_stricmp(extension.c_str(), ".dll") == 0) {
            fs::copy_file(entry.path(), fs::path(app_) / entry.path().filename());
        }
    }
    fs::copy_file(program, app_ + "/Quorvex.exe");
    fs::copy(QX_SHIPPED_DATA_DIR, app_ + "/data", fs::copy_options::recursive);
    writeFile(app_ + "/portable.txt", "");
    output_ = std::string(QX_BUILD_DIR) + "/test-output/" + outputFolderName();
    fs::remove_all(output_);
    fs::create_directories(output_);
}

UiDriver::~UiDriver() {
    kill();
}

void UiDriver::writeSystems(const std::string& text) {
    writeFile(configFolder() + "/systems.ini", text);
}

void UiDriver::writeSettings(const std::string& text) {
    writeFile(configFolder() + "/settings.ini", text);
}

void UiDriver::writeAppFile(const std::string& relativePath, const std::string& content) {
    writeFile(app_ + "/" + relativePath, content);
}

// Under Wine there is one display, the one the test run started.
bool UiDriver::start(const std::map<std::string, std::string>& environment) {
    xvfb_ = std::make_unique<XvfbServer>();
    if (!xvfb_->ok()) return false;
    display_ = xvfb_->display();
    return launch(environment);
}

bool UiDriver::startWithoutDisplay(const std::map<std::string, std::string>& environment) {
    return launch(environment);
}

bool UiDriver::launch(const std::map<std::string, std::string>& environment) {
    // A second session's wait for its first frame must not find the first session's line.
    std::error_code ignored;
    fs::remove(configFolder() + "/logs/halvorn.log", ignored);
    std::map<std::string, std::string> env;
    char* current = GetEnvironmentStringsA();
    for (const char* entry = current; entry && *entry; entry += std::strlen(entry) + 1) {
        const char* equals = std::strchr(entry + 1, '=');
        if (equals) env[std::string(entry, equals - entry)] = equals + 1;
    }
    if (current) FreeEnvironmentStringsA(current);
    // ctest runs every test with the dummy video driver; this program must show on the display.
    env["SDL_VIDEODRIVER"] = "windows";
    env["SDL_AUDIODRIVER"] = "dummy";
    // SDL's software renderer: the same pixels on every machine.
    env["SDL_RENDER_DRIVER"] = "software";
    for (const auto& [key, value] : environment) {
        if (value.empty()) {
            env.erase(key);
        } else {
            env[key] = value;
        }
    }
    std::string block;
    for (const auto& [key, value] : env) {
        block += key + "=" + value;
        block += '\0';
    }
    block += '\0';

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    const std::string outputFile = output_ + "/program-output.txt";
    HANDLE out = CreateFileA(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = out;
    std::string line = platform::windowsCommandLine({app_ + "/Quorvex.exe"});
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0,
                                        block.data(), root_.path().c_str(), &startup, &process);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (!started) return false;
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    return true;
}

std::string UiDriver::log() const {
    return readFile(configFolder() + "/logs/halvorn.log");
}

std::string UiDriver::output() const {
    return readFile(output_ + "/program-output.txt");
}

bool UiDriver::waitForLog(const std::string& text, double timeoutSeconds, size_t from) {
    const double deadline = nowSeconds() + timeoutSeconds;
    for (;;) {
        const std::string current = log();
        if (current.size() > from && current.find(text, from) != std::string::npos) return true;
        if (!running()) {
            // It may have written the line just before it ended.
            const std::string last = log();
            return last.size() > from && last.find(text, from) != std::string::npos;
        }
        if (nowSeconds() > deadline) return false;
        sleepMs(50);
    }
}

// xdotool of the machine underneath Wine presses the key on Wine's display.
void UiDriver::pressKey(const std::string& key, int holdMs) {
    const std::map<std::string, std::string> env = {{"DISPLAY", display_}};
    runChild({"/usr/bin/xdotool", "keydown", key}, env, 20);
    // The program samples the keys once a frame: hold for several frames.
    sleepMs(holdMs);
    runChild({"/usr/bin/xdotool", "keyup", key}, env, 20);
}

Screenshot UiDriver::screenshot(const std::string& name) {
    const std::string path = output_ + "/" + name + ".png";
    runChild({"/usr/bin/import", "-window", "root", "png:" + hostPath(path)},
             {{"DISPLAY", display_}}, 30);
    return readPicture(path);
}

Screenshot UiDriver::screenshotChangedAt(const std::string& name, const Screenshot& before, int x,
                                         int y, double timeoutSeconds) {
    const double deadline = nowSeconds() + timeoutSeconds;
    for (;;) {
        Screenshot shot = screenshot(name);
        if (shot.ok() && !(shot.at(x, y) == before.at(x, y))) return shot;
        if (nowSeconds() > deadline || !running()) return shot;
        sleepMs(100);
    }
}

Screenshot UiDriver::screenshotChangedIn(const std::string& name, const Screenshot& before, int x,
                                         int y, int width, int height, double timeoutSeconds) {
    const auto differs = [&](const Screenshot& shot) {
        for (int py = y; py < y + height; py += 8) {
            for (int px = x; px < x + width; px += 8) {
                if (!(shot.at(px, py) == before.at(px, py))) return true;
            }
        }
        return false;
    };
    const double deadline = nowSeconds() + timeoutSeconds;
    for (;;) {
        Screenshot shot = screenshot(name);
        if (shot.ok() && differs(shot)) return shot;
        if (nowSeconds() > deadline || !running()) return shot;
        sleepMs(100);
    }
}

bool UiDriver::running() {
    if (!process_) return false;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) return true;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    exitStatus_ = code < 0xC0000000u ? static_cast<int>(code) : -1;
    CloseHandle(process_);
    process_ = nullptr;
    return false;
}

int UiDriver::waitForExit(double timeoutSeconds) {
    const double deadline = nowSeconds() + timeoutSeconds;
    while (running()) {
        if (nowSeconds() > deadline) {
            kill();
            return -1;
        }
        sleepMs(50);
    }
    return exitStatus_;
}

int UiDriver::stop(double timeoutSeconds) {
    if (running()) pressKey("ctrl+q");
    return waitForExit(timeoutSeconds);
}

void UiDriver::kill() {
    if (!process_) return;
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 10000);
    CloseHandle(process_);
    process_ = nullptr;
}

}  // namespace qxtest
