// Launches on Windows: a runner core starts from the app's cores folder in the app folder with
// the app folder and its cores first on PATH; every argument, one with blanks and quotes too,
// arrives as one argument; the launcher waits for the game.
#include "platform/process_launch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/launch_end.h"
#include "platform/path_mapping.h"
#include "platform/start_failure_message.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"

namespace {

// A path with '\' alone, so that two spellings of one path compare equal.
std::string backslashed(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

// Collects what follows `prefix` on each line that begins with it, in the order of the text:
// "arg:a\narg:\ncwd:c" read with "arg:" gives "a" and "". A line holding only the prefix gives an
// empty string, so an empty argument can be told from one that never arrived. A last line without
// '\n' counts too.
std::vector<std::string> lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // rfind with position 0 can match only at the start of the line, so a prefix further along
        // doesn't count.
        if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
        start = end + 1;
    }
    return found;
}

// Tells the probe program through QX_PROBE_OUT where to write its record; a started program gets
// the variable with the environment. A test then launches the probe and reads the record back from
// probeOut_.
class WindowsLaunch : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        probeOut_ = root() + "\\probe.txt";
        _putenv_s("QX_PROBE_OUT", probeOut_.c_str());
    }
    void TearDown() override {
        // An empty value removes the variable on Windows, so later tests don't pass it on to their
        // programs.
        _putenv_s("QX_PROBE_OUT", "");
        // The pending launch is global; one left behind by a test that stopped early would reach
        // the next test.
        platform::pendingLaunch = {};
        FoldersTest::TearDown();
    }
    std::string probeOut_;
};

TEST_F(WindowsLaunch, ARunnerCoreStartsInTheAppFolderWithItsCoresFirstOnPath) {
    std::filesystem::create_directories(app() + "/cores");
    // The copy's name has to match the launch below, where "probe.nro" in the console's cores
    // folder is mapped to "probe.exe" in the app's.
    std::filesystem::copy_file(qxtest::testProgram("launch_probe"), app() + "/cores/probe.exe");
    // On a Windows command line a '\' is special only before a quote. The one before the blank
    // must stay single, while the last one must be doubled, or it would escape the closing quote
    // and join this argument to the next.
    const std::string quoted = "say \"hi\" \\ there\\";
    platform::setPendingLaunch(
        {{"sdmc:/switch/quorvex/cores/probe.nro", "sdmc:/roms/a b.bin", quoted, ""}});
    // This returns once the program has ended, so the record is complete when it is read below.
    platform::runPendingLaunch();
    platform::closeCurtain();
    const std::string record = qxtest::readFile(probeOut_);
    const std::vector<std::string> args = lines(record, "arg:");
    // The program's own name, the mapped path, the quoted text and the empty argument, which
    // survives only if the command line spells it as a pair of quotes.
    ASSERT_EQ(args.size(), 4u) << record;
    EXPECT_EQ(args[1], data() + "/roms/a b.bin");
    EXPECT_EQ(args[2], quoted);
    EXPECT_EQ(args[3], "");
    const std::vector<std::string> cwd = lines(record, "cwd:");
    ASSERT_EQ(cwd.size(), 1u);
    EXPECT_EQ(backslashed(cwd[0]), backslashed(app()));
    const std::vector<std::string> path = lines(record, "path:");
    ASSERT_EQ(path.size(), 1u);
    // The expected text ends in ';', so the cores folder must be followed by a separator and not
    // just begin a longer folder name.
    EXPECT_EQ(backslashed(path[0]).rfind(backslashed(app() + ";" + app() + "\\cores;"), 0), 0u)
        << path[0];
    // Only the child's environment had the cores on PATH.
    const char* ownPath = std::getenv("PATH");
    // getenv gives null for an unset variable, and a std::string can't be built from null.
    EXPECT_EQ(std::string(ownPath ? ownPath : "").find(app()), std::string::npos);
}

TEST_F(WindowsLaunch, AnyOtherProgramRunsInItsOwnFolder) {
    const std::string program = qxtest::testProgram("launch_probe");
    platform::setPendingLaunch({{program, "one"}});
    platform::runPendingLaunch();
    platform::closeCurtain();
    const std::string record = qxtest::readFile(probeOut_);
    const std::vector<std::string> cwd = lines(record, "cwd:");
    ASSERT_EQ(cwd.size(), 1u) << record;
    EXPECT_EQ(backslashed(cwd[0]),
              backslashed(std::filesystem::path(program).parent_path().string()));
    // The program's own name is the first of the two.
    EXPECT_EQ(lines(record, "arg:").size(), 2u);
}

// How the program ended waits for the next session: its exit code, an exception's code as one.
TEST_F(WindowsLaunch, HowTheProgramEndedIsKeptForTheNextSession) {
    using platform::LaunchEndKind;
    const char* comspec = std::getenv("ComSpec");
    const std::string cmd = comspec && *comspec ? comspec : "C:\\windows\\system32\\cmd.exe";
    // The last row lets cmd.exe stand for a program that crashed: -1073741819 as an unsigned
    // 32-bit number is 4294967296 - 1073741819 = 3221225477, which is 0xC0000005, the code of an
    // access violation. It must be kept as an exception, while 3 stays a plain exit code.
    const struct {
        std::vector<std::string> argv;
        std::string program;
        LaunchEndKind kind;
        uint32_t code;
    } cases[] = {
        {{qxtest::testProgram("launch_probe")}, "launch_probe.exe", LaunchEndKind::Status, 0},
        {{cmd, "/c", "exit", "3"}, "cmd.exe", LaunchEndKind::Status, 3},
        {{cmd, "/c", "exit", "-1073741819"}, "cmd.exe", LaunchEndKind::Exception, 0xC0000005u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.back());
        platform::setPendingLaunch({c.argv});
        platform::runPendingLaunch();
        platform::closeCurtain();
        const platform::LaunchEnd end = platform::takeLaunchEnd();
        // ComSpec may spell the name in other letter case, which makes no difference for a file on
        // Windows.
        EXPECT_EQ(_stricmp(end.program.c_str(), c.program.c_str()), 0) << end.program;
        EXPECT_EQ(end.kind, c.kind);
        EXPECT_EQ(end.code, c.code);
    }
}

// The replaced warning box captures nothing, so it leaves what it saw in these two globals. The
// flag would stay false if no warning came at all; the check of the text rules that out.
std::string shownWarning;
bool curtainWhileWarning = false;

TEST_F(WindowsLaunch, AProgramThatDoesNotStartIsReportedWithTheCurtainClosed) {
    const auto saved = platform::showWarningBox;
    platform::showWarningBox = [](const std::string& caption, const std::string& text) {
        curtainWhileWarning = platform::curtainWindow != 0;
        shownWarning = caption + "|" + text;
    };
    platform::setPendingLaunch({{app() + "/missing.exe"}});
    // setPendingLaunch already puts the curtain up. It has to be gone before the warning shows, or
    // the black window could hide the message.
    EXPECT_NE(platform::curtainWindow, 0u);
    platform::runPendingLaunch();
    platform::showWarningBox = saved;
    EXPECT_EQ(shownWarning,
              "Quorvex Halvorn|Couldn't start:\n" + backslashed(app() + "/missing.exe"));
    EXPECT_FALSE(curtainWhileWarning);
    EXPECT_EQ(platform::curtainWindow, 0u);
}

TEST_F(WindowsLaunch, AHiddenHelperReportsItsExitCodeAndIsEndedAfterItsTimeOut) {
    const std::string program = qxtest::testProgram("launch_probe");
    // Here the arguments are one ready-made string: the quotes hold "sdmc:/a b" together, and it
    // arrives mapped and with '\' alone. With the program's name and "two" that makes three.
    EXPECT_TRUE(platform::runHidden(program, "\"sdmc:/a b\" two", 30));
    const std::vector<std::string> args = lines(qxtest::readFile(probeOut_), "arg:");
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[1], backslashed(data() + "\\a b"));
    EXPECT_FALSE(platform::runHidden(app() + "/missing.exe", "", 5));
}

}  // namespace
