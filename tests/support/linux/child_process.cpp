/*
 * Starts processes for tests and watches them until they end or a deadline on the monotonic clock
 * passes, so changes to the wall clock don't matter. runChild executes another program and gathers
 * its output through a pipe, while finishesInChild runs a function in a plain fork and learns the
 * result from the exit code alone.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>

extern char** environ;

namespace qxtest {

namespace {

double nowSeconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

}  // namespace

bool finishesInChild(double timeoutSeconds, const std::function<bool()>& body) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    // _exit skips the exit handlers and stream flushing that the copy inherited from the test
    // process.
    if (pid == 0) _exit(body() ? 0 : 1);
    const double deadline = nowSeconds() + timeoutSeconds;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR) return false;
        if (nowSeconds() > deadline) {
            kill(pid, SIGKILL);
            // The killed copy is still waited for, so that no zombie stays behind.
            waitpid(pid, &status, 0);
            return false;
        }
        usleep(10000);
    }
}

void killHard(pid_t pid) {
    kill(pid, SIGKILL);
}

bool processGone(pid_t pid) {
    // Patient for a loaded machine; it answers as soon as the process is gone.
    for (int tries = 0; tries < 500; ++tries) {
        // Reaps the process if it is a child of this one; for others the call just fails. Signal 0
        // below still succeeds on a zombie, which is why the state in /proc is read as well.
        waitpid(pid, nullptr, WNOHANG);
        if (kill(pid, 0) != 0 && errno == ESRCH) return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The name stands in parentheses and may itself contain spaces or parentheses, so the last
        // one counts: in "12 (a) b) Z 1" the state is two characters after it.
        const size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') {
            // It may have ended since the wait above: a child of this process is reaped now, so
            // that it leaves its process group too.
            waitpid(pid, nullptr, WNOHANG);
            return true;
        }
        struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

std::string hostPath(const std::string& path) {
    return path;
}

std::string testProgram(const std::string& name) {
    return std::string(QX_TEST_PROGRAMS_DIR) + "/" + name;
}

ChildResult runChild(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& environment, double timeoutSeconds,
                     const std::string& workingFolder,
                     const std::function<void(pid_t)>& whileRunning) {
    ChildResult result;
    std::map<std::string, std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals) env[std::string(*entry, equals - *entry)] = equals + 1;
    }
    for (const auto& [key, value] : environment) {
        if (value.empty())
            env.erase(key);
        else
            env[key] = value;
    }
    // All strings are in place before pointers to them are taken, because a growing vector would
    // move them.
    std::vector<std::string> envText;
    for (const auto& [key, value] : env) envText.push_back(key + "=" + value);

    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the new program; the copies that dup2
    // makes on 1 and 2 stay open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
    // Built before the fork: the child of a process with other threads (a test's servers) may
    // not allocate, since another thread can hold the allocator's lock at the fork.
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        // The child leads its own process group, so the kill at the time-out also reaches what it
        // started in that group.
        setpgid(0, 0);
        // The child can report a failure only by its exit code: 126 for the working folder, 127
        // for the program.
        if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(126);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    // While the parent held this end open, read would never see the end of the output.
    close(pipeFds[1]);
    result.started = true;
    const double deadline = nowSeconds() + timeoutSeconds;
    char buffer[4096];
    for (;;) {
        const int waitMs = static_cast<int>((deadline - nowSeconds()) * 1000);
        if (waitMs <= 0) {
            result.timedOut = true;
            kill(-pid, SIGKILL);
            break;
        }
        struct pollfd readable = {pipeFds[0], POLLIN, 0};
        // With a callback the wait is cut to 100 ms: 250 ms left gives 100, 40 left gives 40.
        // Output arriving sooner also leads to a call.
        const int ready = poll(&readable, 1, whileRunning ? std::min(waitMs, 100) : waitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (whileRunning) whileRunning(pid);
        if (ready <= 0) continue;
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        // The end of the output comes once every holder of the write end has closed it, including
        // processes the child passed it to.
        if (got <= 0) break;
        result.output.append(buffer, got);
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // After a time-out kill this normally records SIGKILL, with exitCode left at -1.
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace qxtest
