/*
 * Drives the session loop with scripted callbacks in place of the UI and of games, and checks the
 * order of its calls, its result and its log lines. Each scripted run goes through one helper,
 * which opens a log in a temporary folder, runs the loop, closes the log and hands back what was
 * recorded. The log handle and the restart flag are global, so the helper resets them around a
 * run. The last test starts a shell script as the program and checks its folder and descriptors.
 */
#include "platform/program_entry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/log.h"
#include "platform/path_mapping.h"
#include "tests/support/test_folders.h"
#include "tests/support/waits.h"

namespace {

// What one fake UI session does.
struct Session {
    // The tables below fill these four by position: {0, true, false, true} is a session that chose
    // a game and asked for a restart.
    int result = 0;
    bool choosesGame = false;
    bool quits = false;
    bool asksRestart = false;
};

struct LoopRun {
    // Callbacks that act append one word and a space, so the whole call order compares as one
    // string; those that only answer a question leave no word.
    std::string trace;
    int result = -1;
    std::string log;
};

LoopRun runSessions(const std::vector<Session>& sessions) {
    qxtest::TempFolder logs;
    platform::openLog(logs.path());
    // The flag outlives a run, so it is cleared before and after; a request left standing would
    // reach the next run.
    platform::restartRequested = false;
    LoopRun run;
    size_t next = 0;
    bool pending = false;
    bool quit = false;
    platform::SessionCalls calls;
    calls.clearPendingLaunch = [&] { pending = false; };
    calls.runUi = [&] {
        run.trace += "ui ";
        // at() throws once the script is used up, so a loop that fails to stop fails the test
        // instead of reading past the vector.
        const Session& session = sessions.at(next++);
        // Assigned, not or-ed: a later session that chooses nothing drops the earlier choice.
        pending = session.choosesGame;
        if (session.quits) quit = true;
        if (session.asksRestart) platform::requestRestart();
        return session.result;
    };
    calls.hasPendingLaunch = [&] { return pending; };
    calls.runPendingLaunch = [&] { run.trace += "game "; };
    calls.quitRequested = [&] { return quit; };
    calls.forgetWindow = [&] { run.trace += "forget "; };
    calls.closeCurtain = [&] { run.trace += "curtain "; };
    calls.restart = [&] { run.trace += "restart "; };
    run.result = platform::runSessionLoop(calls);
    // Closing flushes the buffered lines, so it has to come before the file is read.
    fclose(platform::logFile);
    platform::logFile = nullptr;
    platform::restartRequested = false;
    run.log = qxtest::readTextFile(logs.path() + "/halvorn.log");
    return run;
}

TEST(SessionLoop, RunsGamesBetweenSessionsUntilQuitOrRestart) {
    const struct {
        const char* what;
        std::vector<Session> sessions;
        std::string trace;
        int result;
    } cases[] = {
        {"no game chosen", {{0, false, false, false}}, "ui forget curtain ", 0},
        {"a game, then none",
         {{0, true, false, false}, {0, false, false, false}},
         "ui forget game ui forget curtain ",
         0},
        {"a restart beats a pending game",
         {{0, true, false, true}},
         "ui forget restart curtain ",
         0},
        {"a quit beats a pending game", {{0, true, true, false}}, "ui forget curtain ", 0},
        {"a failed session ends the loop with its result",
         {{1, false, false, false}},
         "ui forget curtain ",
         1},
    };
    for (const auto& c : cases) {
        const LoopRun run = runSessions(c.sessions);
        EXPECT_EQ(run.trace, c.trace) << c.what;
        EXPECT_EQ(run.result, c.result) << c.what;
    }
}

TEST(SessionLoop, LogsEverySessionAndTheRestart) {
    // The second session ends with 2, a chosen game and a restart request; its closing line still
    // names the game, ahead of the restart line.
    const LoopRun run = runSessions({{0, true, false, false}, {2, true, false, true}});
    const size_t first = run.log.find("] starting Quorvex\n");
    const size_t game = run.log.find("] Quorvex closed (0), starting a game\n");
    const size_t second = run.log.find("] starting Quorvex\n", first + 1);
    const size_t closed = run.log.find("] Quorvex closed (2), starting a game\n");
    const size_t restart = run.log.find("] restarting after the update\n");
    // npos is the largest size_t, so a missing earlier line fails one of the comparisons below and
    // only the last line needs its own check.
    ASSERT_NE(restart, std::string::npos) << run.log;
    EXPECT_LT(first, game);
    EXPECT_LT(game, second);
    EXPECT_LT(second, closed);
    EXPECT_LT(closed, restart);
    EXPECT_NE(runSessions({{0, false, false, false}}).log.find("] Quorvex closed (0)\n"),
              std::string::npos);
}

TEST(SessionLoop, RestartStartsTheProgramInTheAppFolderWithoutOurFiles) {
    qxtest::TempFolder app;
    // Stands in for the program: reports its folder and whether it holds our descriptor 200.
    qxtest::writeFile(
        app.path() + "/quorvex",
        "#!/bin/sh\n[ -e /proc/$$/fd/200 ] && echo open > fd.txt || echo closed > fd.txt\n"
        "pwd > cwd.tmp && mv cwd.tmp cwd.txt\n");
    chmod((app.path() + "/quorvex").c_str(), 0755);
    const int held = open("/dev/null", O_RDONLY);
    // dup2 leaves close-on-exec off on the copy, so the script would inherit 200 unless the
    // restart keeps it out.
    ASSERT_EQ(dup2(held, 200), 200);
    platform::platformSetFoldersForTest(app.path(), "");
    const bool started = platform::restartProgram();
    close(200);
    close(held);
    // Reset ahead of the assertion, which leaves the test on failure and would keep the folder set
    // for later tests.
    platform::platformSetFoldersForTest("", "");
    ASSERT_TRUE(started);
    // The file is written whole once its line ends.
    qxtest::waitUntil([&] {
        // The script writes fd.txt before it renames cwd.tmp, so a complete cwd.txt means that
        // both files can be read.
        const std::string text = qxtest::readFile(app.path() + "/cwd.txt");
        return !text.empty() && text.back() == '\n';
    });
    EXPECT_EQ(qxtest::readFile(app.path() + "/cwd.txt"), app.path() + "\n");
    EXPECT_EQ(qxtest::readFile(app.path() + "/fd.txt"), "closed\n");

    platform::platformSetFoldersForTest(app.path() + "/missing", "");
    EXPECT_FALSE(platform::restartProgram());
    platform::platformSetFoldersForTest("", "");
}

}  // namespace
