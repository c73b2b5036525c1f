/*
 * Drives the real program for UI tests under Wine: the constructor lays out a private copy of it,
 * start finds the display and launches it, and the other methods photograph it, watch it, end it
 * or give it the keyboard. They share process_, the open handle of the running program, which
 * launch sets and running or kill closes and clears; null means there is no program to watch. Call
 * start before screenshot, which needs the display's name.
 */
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
#include "tests/support/ui_driver_steps.h"

namespace fs = std::filesystem;

namespace qxtest {

using driver_steps::nowSeconds;
using driver_steps::outputFolderName;
using driver_steps::sleepMs;

std::string testBuild() {
    return testProgram("quorvex_test_build");
}

UiDriver::UiDriver() : UiDriver(testBuild()) {}

// The program as Quorvex.exe, the DLLs beside the shipped one, the shipped data and
// portable.txt.
UiDriver::UiDriver(const std::string& program) {
    app_ = root_.path() + "/app";
    fs::create_directories(app_);
    // Windows looks for a program's DLLs in the program's own folder first, so the copy needs them
    // beside it.
    for (const auto& entry : fs::directory_iterator(fs::path(QX_QUORVEX_BINARY).parent_path())) {
        const std::string extension = entry.path().extension().string();
        if (_stricmp(extension.c_str(), ".dll") == 0) {
            fs::copy_file(entry.path(), fs::path(app_) / entry.path().filename());
        }
    }
    fs::copy_file(program, app_ + "/Quorvex.exe");
    fs::copy(QX_SHIPPED_DATA_DIR, app_ + "/data", fs::copy_options::recursive);
    writeFile(app_ + "/portable.txt", "");
    output_ = std::string(QX_BUILD_DIR) + "/test-output/" + outputFolderName();
    // Pictures of an earlier run must not pass for this one's.
    fs::remove_all(output_);
    fs::create_directories(output_);
}

// Under Wine there is one display, the one the test run started.
bool UiDriver::start(const std::map<std::string, std::string>& environment, int screenWidth,
                     int screenHeight) {
    xvfb_ = std::make_unique<XvfbServer>(screenWidth, screenHeight);
    if (!xvfb_->ok()) return false;
    display_ = xvfb_->display();
    return launch(environment);
}

// Builds the environment in layers, later ones winning: this process's variables, the settings
// below, then the caller's, where an empty value removes a variable. An earlier session must have
// been ended through running or kill, because process_ is overwritten.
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
    // Read by the test build only (moveClock).
    env["QUORVEX_TEST_CLOCK"] = clockFile();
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

    fenced_ = false;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    const std::string outputFile = output_ + "/program-output.txt";
    // Shared for reading so that the output can be read while the program runs; a new session
    // empties it.
    HANDLE out = CreateFileA(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = out;
    std::string line = platform::windowsCommandLine(
        {(startFolder_.empty() ? app_ : startFolder_) + "/Quorvex.exe"});
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0,
                                        block.data(), root_.path().c_str(), &startup, &process);
    // The child holds its own inherited copy.
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (!started) return false;
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    return true;
}

Screenshot UiDriver::screenshot(const std::string& name) {
    const std::string path = output_ + "/" + name + ".png";
    // import runs underneath Wine, so it gets the host's name for the file that readPicture then
    // opens by its Windows path.
    runChild({"/usr/bin/import", "-window", "root", "png:" + hostPath(path)},
             {{"DISPLAY", display_}}, 30);
    return readPicture(path);
}

// Also collects the end of the program: the first call after it stores exitStatus_ (the code, or
// -1 for an exception code such as 0xC0000005) and closes the handle, so later calls return false
// at once.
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

void UiDriver::kill() {
    if (!process_) return;
    TerminateProcess(process_, 1);
    // Termination is asynchronous, so this gives the program up to ten seconds to be really gone.
    WaitForSingleObject(process_, 10000);
    CloseHandle(process_);
    process_ = nullptr;
}

// Finds the first visible top-level window of the program's process and brings it to the front;
// with no such window nothing happens.
void UiDriver::keysToTheProgram() {
    if (!process_) return;
    struct Search {
        DWORD process;
        HWND window;
    } search{GetProcessId(static_cast<HANDLE>(process_)), nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            // EnumWindows takes a plain function, so the lambda captures nothing and gets the
            // search through its LPARAM. Returning TRUE goes on to the next window, FALSE ends the
            // search.
            Search& search = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != search.process || !IsWindowVisible(window)) return TRUE;
            search.window = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.window && GetForegroundWindow() != search.window) SetForegroundWindow(search.window);
}

}  // namespace qxtest
