// An emulator that is a batch file runs through cmd.exe, which reads & | < > ^ as commands
// and expands %...%: every name that can be passed arrives as one unchanged argument with no
// second program started, and a launch whose arguments can't be passed unchanged (a % or a ")
// is refused before anything runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/process_launch.h"
#include "platform/start_failure_message.h"
#include "tests/platform/launch_probe_record.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"

namespace {

std::string backslashed(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

class BatchLaunch : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        probeOut_ = root() + "\\probe.txt";
        _putenv_s("QX_PROBE_OUT", probeOut_.c_str());
        // The emulator's own folder, where an injected command would write its file.
        batch_ = app() + "\\emulator\\run.bat";
        qxtest::writeFile(batch_,
                          "@\"" + backslashed(qxtest::testProgram("launch_probe")) + "\" %*\r\n");
    }
    void TearDown() override {
        _putenv_s("QX_PROBE_OUT", "");
        platform::pendingLaunch = {};
        FoldersTest::TearDown();
    }
    qxtest::ProbeRecord launch(const std::vector<std::string>& argv) {
        std::remove(probeOut_.c_str());
        platform::setPendingLaunch({argv});
        platform::runPendingLaunch();
        platform::closeCurtain();
        return qxtest::readProbeRecord(probeOut_);
    }
    std::string probeOut_;
    std::string batch_;
};

TEST_F(BatchLaunch, EveryNameArrivesAsOneUnchangedArgumentAndStartsNothingElse) {
    const char* const names[] = {
        "Tom&Jerry.gba",
        "x&echo injected>injected.txt&.gba",
        "a|echo injected>injected.txt.gba",
        "up^down^.gba",
        "Hey!Listen!.gba",
        "(Rev 1) <b> ;,= .gba",
        "C:\\roms\\trailing blanks and a backslash \\",
        "ポケモン 🎮 Pokémon.gba",
    };
    for (const char* name : names) {
        const qxtest::ProbeRecord record = launch({batch_, name, "second"});
        const std::vector<std::string>& args = record.args;
        ASSERT_EQ(args.size(), 3u) << name << "\n" << record.text;
        EXPECT_EQ(args[1], name);
        EXPECT_EQ(args[2], "second");
    }
    EXPECT_FALSE(qxtest::pathExists(app() + "\\emulator\\injected.txt"));
}

std::string shownWarning;

TEST_F(BatchLaunch, ANameThatCantPassUnchangedIsRefusedBeforeAnythingRuns) {
    const auto saved = platform::showWarningBox;
    platform::showWarningBox = [](const std::string&, const std::string& text) {
        shownWarning = text;
    };
    const struct {
        const char* name;
        const char* refusal;
    } cases[] = {
        {"100% Orange.gba", "its emulator is a batch file, which can't be given a % unchanged"},
        {"%PATH%.gba", "its emulator is a batch file, which can't be given a % unchanged"},
        {"say \"hi\"&echo injected>injected.txt&.gba",
         "its emulator is a batch file, which can't be given a \" unchanged"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::launchRefusal({{batch_, c.name}}), c.refusal) << c.name;
        // Started anyway, it doesn't start.
        shownWarning.clear();
        EXPECT_EQ(launch({batch_, c.name}).text, "") << c.name;
        EXPECT_EQ(shownWarning, "Couldn't start:\n" + backslashed(batch_)) << c.name;
    }
    platform::showWarningBox = saved;
    EXPECT_FALSE(qxtest::pathExists(app() + "\\emulator\\injected.txt"));
    // An ordinary program takes them as they are.
    EXPECT_EQ(platform::launchRefusal({{qxtest::testProgram("launch_probe"), "100% \"x\".gba"}}),
              "");
}

}  // namespace
