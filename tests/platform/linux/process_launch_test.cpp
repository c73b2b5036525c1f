/*
 * Runs real child programs through the launcher's two steps and checks what they received and what
 * was left behind. setPendingLaunch stores a command and, when there is a display, opens the black
 * curtain window; runPendingLaunch then starts the program and waits for its end. The probe
 * program writes its arguments, working folder and PATH to the file named by QX_PROBE_OUT, which
 * the test reads back. The pending command, display rectangle, curtain and warning box are
 * globals, so the fixture resets them around each test.
 */
#include "platform/process_launch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/launch_end.h"
#include "platform/path_mapping.h"
#include "platform/start_failure_message.h"
#include "tests/platform/launch_probe_record.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"
#include "tests/support/xvfb_server.h"

namespace {

struct RecordedBox {
    int calls = 0;
    std::string caption, text;
    bool curtainWasOpen = false;
};
RecordedBox recordedBox;

// Takes the place of the real box. It notes the curtain's state at the moment of the call, since a
// check after the launch couldn't tell whether the curtain closed before or after the box.
void recordWarningBox(const std::string& caption, const std::string& text) {
    ++recordedBox.calls;
    recordedBox.caption = caption;
    recordedBox.text = text;
    recordedBox.curtainWasOpen = platform::curtainWindow != 0;
}

class LaunchTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        probeOut = root() + "/probe.txt";
        setenv("QX_PROBE_OUT", probeOut.c_str(), 1);
        // Tests start without a display, so no curtain opens unless a test sets DISPLAY from its
        // own Xvfb server.
        unsetenv("DISPLAY");
        recordedBox = {};
        savedBox = platform::showWarningBox;
        platform::showWarningBox = recordWarningBox;
        platform::displayRect = {};
    }
    void TearDown() override {
        // A failed assertion can leave the curtain open, and one test stores a command it never
        // runs; neither may reach the next test.
        platform::closeCurtain();
        platform::pendingLaunch = {};
        platform::showWarningBox = savedBox;
        unsetenv("QX_PROBE_OUT");
        FoldersTest::TearDown();
    }
    // Takes argv through both launch steps. The record can be read at once because the program has
    // ended by then; a curtain that was opened stays up.
    qxtest::ProbeRecord launch(const std::vector<std::string>& argv) {
        platform::setPendingLaunch({argv});
        platform::runPendingLaunch();
        return qxtest::readProbeRecord(probeOut);
    }

    std::string probeOut;
    const std::string probe = qxtest::testProgram("launch_probe");
    platform::WarningBoxFunction savedBox = nullptr;
};

TEST_F(LaunchTest, MapsConsolePathsInsideEveryArgument) {
    const auto record = launch({probe, "sdmc:/roms/gba/a.gba", "--rom=sdmc:/roms/b.gba",
                                "sdmc:roms", "keep sdmc:/x and sdmc:/y"});
    // "sdmc:/" is replaced wherever it occurs, so "--rom=" keeps its place before the path and
    // both paths in the last argument change. "sdmc:roms" lacks the slash and stays.
    const std::vector<std::string> expected = {probe, data() + "/roms/gba/a.gba",
                                               "--rom=" + data() + "/roms/b.gba", "sdmc:roms",
                                               "keep " + data() + "/x and " + data() + "/y"};
    EXPECT_EQ(record.args, expected);
    EXPECT_EQ(record.cwd, std::filesystem::path(probe).parent_path().string());
    EXPECT_EQ(recordedBox.calls, 0);
}

// The game argument is a path, whose file name may hold "sdmc:/" as well: only its start is
// the console's folder. The other arguments keep the mapping anywhere inside.
TEST_F(LaunchTest, TheGameArgumentIsMappedAtItsStartOnly) {
    platform::LaunchCommand command;
    command.argv = {probe, "--config=sdmc:/ra/ra.cfg", "sdmc:/roms/h/xsdmc:/inside.gba"};
    // Index into argv, counting the program as 0, so 2 is the rom. Left at its default, as in
    // launch(), the second "sdmc:/" in the name would be mapped too.
    command.gameArgument = 2;
    platform::setPendingLaunch(command);
    platform::runPendingLaunch();
    const std::vector<std::string> expected = {probe, "--config=" + data() + "/ra/ra.cfg",
                                               data() + "/roms/h/xsdmc:/inside.gba"};
    EXPECT_EQ(qxtest::readProbeRecord(probeOut).args, expected);
}

// A file name may hold quotes and option-like text; it must stay one argument and never
// reach the emulator as options (RetroArch's -L would load any library).
TEST_F(LaunchTest, RomNameWithQuotesStaysOneArgument) {
    const std::string rom = "sdmc:/roms/gba/a\" -L \"/tmp/x.so.gba";
    const auto record = launch({probe, "-L", "sdmc:/cores/mgba_libretro.so", rom});
    const std::vector<std::string> expected = {probe, "-L", data() + "/cores/mgba_libretro.so",
                                               data() + "/roms/gba/a\" -L \"/tmp/x.so.gba"};
    EXPECT_EQ(record.args, expected);
}

TEST_F(LaunchTest, RunnerCoreRunsInTheAppFolderWithItFirstOnPath) {
    std::filesystem::create_directories(app() + "/cores");
    // The copy has no .nro suffix because mapping the core path drops it, so the launch looks for
    // cores/testcore.
    std::filesystem::copy_file(probe, app() + "/cores/testcore");
    const std::string launcherPath = std::getenv("PATH");

    const auto record = launch({platform::coresPrefix + "testcore.nro", "sdmc:/roms/gba/a.gba"});
    ASSERT_EQ(record.args.size(), 2u) << record.text;
    EXPECT_EQ(record.args[0], app() + "/cores/testcore");
    EXPECT_EQ(record.args[1], data() + "/roms/gba/a.gba");
    EXPECT_EQ(record.cwd, app());
    // The app folder goes in front of PATH for the child alone; the launcher's own PATH must come
    // out unchanged, or entries would pile up with each launch.
    EXPECT_EQ(record.path, app() + ":" + launcherPath);
    EXPECT_EQ(std::getenv("PATH"), launcherPath);
}

TEST_F(LaunchTest, ProgramWithoutFolderIsFoundOnPathAndKeepsTheLaunchersFolder) {
    const std::string launcherPath = std::getenv("PATH");
    const std::string programs = std::filesystem::path(probe).parent_path().string();
    // Puts the probe's folder first on this process's own PATH so that the bare name is found. It
    // is restored before the assertions, since a failing ASSERT leaves the test early.
    setenv("PATH", (programs + ":" + launcherPath).c_str(), 1);
    const auto record = launch({"launch_probe", "x"});
    setenv("PATH", launcherPath.c_str(), 1);
    ASSERT_EQ(record.args.size(), 2u) << record.text;
    EXPECT_EQ(record.cwd, std::filesystem::current_path().string());
}

TEST_F(LaunchTest, MissingProgramIsReportedAfterTheCurtainClosed) {
    qxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok());
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    // Storing the command opens the curtain before it is known that the program is missing, so the
    // run has to close it before showing the box.
    platform::setPendingLaunch({{"sdmc:/emulators/gone/run", "sdmc:/roms/a.gba"}});
    EXPECT_NE(platform::curtainWindow, 0u);
    platform::runPendingLaunch();
    unsetenv("DISPLAY");

    EXPECT_EQ(recordedBox.calls, 1);
    EXPECT_EQ(recordedBox.caption, "Quorvex Halvorn");
    EXPECT_EQ(recordedBox.text, "Couldn't start:\n" + data() + "/emulators/gone/run");
    EXPECT_FALSE(recordedBox.curtainWasOpen);
    EXPECT_EQ(platform::curtainWindow, 0u);
    // What never started has no end to tell of.
    EXPECT_EQ(platform::takeLaunchEnd().kind, platform::LaunchEndKind::None);
}

// How the program ended waits for the next session: its status, or the signal that ended it.
TEST_F(LaunchTest, HowTheProgramEndedIsKeptForTheNextSession) {
    using platform::LaunchEndKind;
    // For a Status end, code is the exit status (probe:exit=3 gives 3); for a Signal end it is the
    // signal's number, here from a shell that kills itself. The program is kept as its bare file
    // name, so /bin/sh becomes sh.
    const struct {
        std::vector<std::string> argv;
        std::string program;
        LaunchEndKind kind;
        uint32_t code;
    } cases[] = {
        {{probe}, "launch_probe", LaunchEndKind::Status, 0},
        {{probe, "probe:exit=3"}, "launch_probe", LaunchEndKind::Status, 3},
        {{"/bin/sh", "-c", "kill -SEGV $$"}, "sh", LaunchEndKind::Signal, SIGSEGV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.back());
        platform::setPendingLaunch({c.argv});
        platform::runPendingLaunch();
        const platform::LaunchEnd end = platform::takeLaunchEnd();
        EXPECT_EQ(end.program, c.program);
        EXPECT_EQ(end.kind, c.kind);
        EXPECT_EQ(end.code, c.code);
        EXPECT_EQ(platform::takeLaunchEnd().kind, LaunchEndKind::None) << "taken once";
    }
}

TEST_F(LaunchTest, NoDisplayMeansNoCurtainButTheGameRuns) {
    const auto record = launch({probe});
    EXPECT_EQ(platform::curtainWindow, 0u);
    EXPECT_EQ(record.args.size(), 1u);
}

// While the game runs the curtain covers the display in black; it is gone once closed.
TEST_F(LaunchTest, CurtainCoversTheScreenWhileTheGameRuns) {
    qxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok());
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    // A white bare screen, so that black shows the curtain.
    ASSERT_TRUE(
        qxtest::runChild({probe, "probe:white-root"}, {{"DISPLAY", xvfb.display()}}, 20).exited);
    std::remove(probeOut.c_str());
    const auto record = launch({probe, "probe:xwininfo", "probe:pixels"});
    EXPECT_NE(record.text.find("\"Quorvex\": ()  1280x720+0+0"), std::string::npos) << record.text;
    // The four corners and the centre of 1280x720. A value of 0 is black, where the bare screen
    // would give 16777215.
    for (const char* point : {"0,0", "1279,0", "0,719", "1279,719", "640,360"}) {
        EXPECT_NE(record.text.find("pixel:" + std::string(point) + "=0\n"), std::string::npos)
            << point << "\n"
            << record.text;
    }
    EXPECT_NE(platform::curtainWindow, 0u) << "the next session's window closes it";

    platform::closeCurtain();
    const auto after = qxtest::runChild({"/usr/bin/xwininfo", "-root", "-tree"},
                                        {{"DISPLAY", xvfb.display()}}, 20);
    ASSERT_TRUE(after.exited);
    EXPECT_EQ(after.output.find("\"Quorvex\""), std::string::npos) << after.output;
    const auto bare = qxtest::runChild({probe, "probe:pixels"}, {{"DISPLAY", xvfb.display()}}, 20);
    ASSERT_TRUE(bare.exited);
    // 16777215 is 0xFFFFFF, white. The launch recorded 0 for this point, so a match can only come
    // from the run after the curtain closed.
    EXPECT_NE(qxtest::readFile(probeOut).rfind("pixel:640,360=16777215"), std::string::npos);
    unsetenv("DISPLAY");
}

TEST_F(LaunchTest, CurtainTakesTheLastDisplaysBounds) {
    qxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok());
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    // Set before setPendingLaunch, because that call creates the curtain from it: x 100, y 50, 640
    // wide and 360 high, which xwininfo prints as 640x360+100+50. The command itself is never run.
    platform::displayRect = {100, 50, 640, 360};
    platform::setPendingLaunch({{probe}});
    const auto tree = qxtest::runChild({"/usr/bin/xwininfo", "-root", "-tree"},
                                       {{"DISPLAY", xvfb.display()}}, 20);
    EXPECT_NE(tree.output.find("\"Quorvex\": ()  640x360+100+50"), std::string::npos)
        << tree.output;
    const auto props = qxtest::runChild(
        {"/usr/bin/xprop", "-id", std::to_string(platform::curtainWindow), "_NET_WM_STATE"},
        {{"DISPLAY", xvfb.display()}}, 20);
    EXPECT_NE(props.output.find("_NET_WM_STATE_FULLSCREEN, _NET_WM_STATE_SKIP_TASKBAR"),
              std::string::npos)
        << props.output;
    // A second choice while the curtain is up keeps the one curtain.
    const unsigned long first = platform::curtainWindow;
    platform::setPendingLaunch({{probe, "again"}});
    EXPECT_EQ(platform::curtainWindow, first);
    platform::closeCurtain();
    unsetenv("DISPLAY");
}

}  // namespace
