// What the UI driver does the same way on every system: the data files it writes, waiting for
// the log and for screenshots to change, the keys (xdotool on the display; under Wine the
// machine underneath runs it on Wine's display) with the test build's fences, its clock, and
// ending the program. Starting it, screenshots and the process itself are each system's own
// (support/<system>/ui_driver.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/replace_file.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"
#include "tests/support/ui_driver_steps.h"

namespace qxtest {

namespace driver_steps {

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

}  // namespace driver_steps

using driver_steps::nowSeconds;
using driver_steps::sleepMs;

namespace {

// Without key fences: longer than a frame of a quiet machine's program.
constexpr int kAfterKeyUpMs = 100;

}  // namespace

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

bool UiDriver::startWithoutDisplay(const std::map<std::string, std::string>& environment) {
    return launch(environment);
}

std::string UiDriver::log() const {
    return readFile(logFile_.empty() ? configFolder() + "/logs/halvorn.log" : logFile_);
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

bool UiDriver::fencesKeys() {
    if (!fenced_) fenced_ = log().find("test build: window") != std::string::npos;
    return fenced_;
}

bool UiDriver::windowNamed() {
    // The frame hook names the window before that frame is drawn and shown.
    return fencesKeys() || (waitForLog("first frame shown") && fencesKeys());
}

bool UiDriver::waitForFence(size_t from) {
    const double deadline = nowSeconds() + 300;
    for (;;) {
        const std::string current = log();
        // A key that started a game is known to be read by the next session's window, or by
        // the hold that keeps that session from coming; one that started the renames, by their
        // stop where the test kills the program.
        if (current.size() > from &&
            (current.find("test build: key fence", from) != std::string::npos ||
             current.find("test build: window", from) != std::string::npos ||
             current.find("test build: held after the game", from) != std::string::npos ||
             current.find("test build: held in the game", from) != std::string::npos ||
             current.find("test build: renames stopped", from) != std::string::npos)) {
            return true;
        }
        if (!running() || nowSeconds() > deadline) return false;
        sleepMs(10);
    }
}

void UiDriver::pressKey(const std::string& key, int holdMs) {
    // The program samples the keys once a frame, and a direction held for 350 ms repeats. One
    // xdotool run holds the key for the time asked, however long a loaded machine takes to
    // start a process. The next press must not land in the same frame as this key-up, where the
    // two would read as one: the test build's fence says when the key has been read; without
    // it a pause has to do.
    char hold[32];
    std::snprintf(hold, sizeof hold, "%.3f", holdMs / 1000.0);
    const bool fenced = fencesKeys();
    const size_t from = log().size();
    keysToTheProgram();
    runChild({"/usr/bin/xdotool", "keydown", key, "sleep", hold, "keyup", key},
             {{"DISPLAY", display_}}, 60);
    if (!fenced) {
        sleepMs(kAfterKeyUpMs);
        return;
    }
    runChild({"/usr/bin/xdotool", "key", "F12"}, {{"DISPLAY", display_}}, 60);
    EXPECT_TRUE(waitForFence(from) || !running()) << key << " was not read:\n" << log();
}

bool UiDriver::waitForFrame() {
    if (!windowNamed()) return false;
    const size_t from = log().size();
    keysToTheProgram();
    runChild({"/usr/bin/xdotool", "key", "F12"}, {{"DISPLAY", display_}}, 60);
    return waitForFence(from);
}

bool UiDriver::moveClock(uint32_t ms) {
    clockAhead_ += ms;
    return writeClock();
}

bool UiDriver::holdClock(bool held) {
    clockHeld_ = held;
    return writeClock();
}

bool UiDriver::writeClock() {
    const std::string text = std::to_string(clockAhead_) + (clockHeld_ ? " held" : "");
    const size_t from = log().size();
    // Windows refuses to replace a file that is open, and the program reads this one every
    // frame: the replace is tried again until it is made.
    const double deadline = nowSeconds() + 300;
    while (!platform::replaceFileContents(clockFile(), text)) {
        if (nowSeconds() > deadline) return false;
        sleepMs(10);
    }
    // The line as it ends, so that "+3001 ms" isn't taken for "+3001 ms, held"; the Windows
    // log ends its lines with "\r\n".
    const std::string line =
        "test build: clock +" + std::to_string(clockAhead_) + " ms" + (clockHeld_ ? ", held" : "");
    const auto written = [&] {
        const std::string current = log();
        return current.size() > from && (current.find(line + "\n", from) != std::string::npos ||
                                         current.find(line + "\r\n", from) != std::string::npos);
    };
    while (!written()) {
        if (!running()) return written();
        if (nowSeconds() > deadline) return false;
        sleepMs(10);
    }
    return true;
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

}  // namespace qxtest
