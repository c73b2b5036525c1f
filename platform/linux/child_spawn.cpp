/*
 * Starts child processes on Linux, waits for them and, where asked, supervises and kills them.
 * spawnChild takes one of two roads: posix_spawn for ordinary children, or fork and exec through
 * forkLimited when a file-size limit is set. Both give a pid, or -1 with an errno value in error.
 * The pid then has to be reaped, which waitForChild does once the child has ended. runWatched
 * joins the two: it spawns, waits in slices and, on a stop or a timeout, kills the child's whole
 * process group.
 */
#include "platform/child_spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace platform {

namespace {

// Deadlines use the monotonic clock, so a change of the system time neither cuts a wait short nor
// stretches it.
long long monotonicMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The pointers borrow the strings' own buffers: texts must outlive the result and stay unchanged
// until the child is started. The closing null is the end mark that argv and envp arrays need.
std::vector<char*> pointersOf(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// glibc 2.36's <sys/pidfd.h> lacks extern "C", so its wrapper can't be linked from C++.
int openPidFd(pid_t pid) {
    // The descriptor becomes readable when the process ends, which lets waitForChild sleep in poll
    // instead of asking again and again. A failure gives -1, and the caller then falls back to
    // short waits.
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Reaps the child when it has ended; true when it did.
bool reapedNow(pid_t pid, int* status) {
    for (;;) {
        // With WNOHANG waitpid returns 0 at once while the child still runs, which counts as not
        // reaped.
        const pid_t got = waitpid(pid, status, WNOHANG);
        if (got == pid) return true;
        if (got < 0 && errno == EINTR) continue;
        return false;
    }
}

// The child side of forkLimited: only async-signal-safe calls between fork and exec. An exec
// that fails sends its errno through `report` (closed on exec, so a started program sends
// nothing).
[[noreturn]] void execLimited(const SpawnRequest& request, const char* program, char** argv,
                              char** envp, int report) {
    // Each step runs only if those before it succeeded, so the errno sent at the end belongs to
    // the step that failed.
    bool ok = true;
    if (request.ownProcessGroup) ok = setpgid(0, 0) == 0;
    const struct rlimit limit = {static_cast<rlim_t>(request.fileSizeLimit),
                                 static_cast<rlim_t>(request.fileSizeLimit)};
    // The limit survives exec. Writing past it raises SIGXFSZ, which runWatched reports as
    // FileTooLarge.
    if (ok) ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (ok && !request.workingFolder.empty()) ok = chdir(request.workingFolder.c_str()) == 0;
    if (ok && request.quiet) {
        const int null = open("/dev/null", O_RDWR);
        ok = null >= 0 && dup2(null, 0) == 0 && dup2(null, 1) == 1 && dup2(null, 2) == 2;
        // If one of the descriptors 0 to 2 was closed, open may have returned that very number,
        // which must then stay open.
        if (null > 2) close(null);
    }
    if (ok) {
        // Everything but the standard descriptors and the report pipe goes.
        if (report > 3) close_range(3, static_cast<unsigned>(report) - 1, 0);
        close_range(static_cast<unsigned>(report) + 1, ~0U, 0);
        // As in spawnChild: no inherited ignored signal, nothing blocked.
        struct sigaction standard = {};
        standard.sa_handler = SIG_DFL;
        // The handlers are reset while all signals are still blocked: unblocking first could run
        // one of the parent's handlers in the child. SIGKILL and SIGSTOP refuse the change, so the
        // results are not looked at.
        for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &standard, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(program, argv, envp);
    }
    const int failure = errno;
    ssize_t unused = write(report, &failure, sizeof failure);
    (void)unused;
    // _exit rather than exit: the parent's exit handlers and its copied stdio buffers must not be
    // run or flushed here.
    _exit(127);
}

// posix_spawn has no attribute for resource limits, so a child with a file-size limit is
// forked and sets the limit on itself before its program starts.
pid_t forkLimited(const SpawnRequest& request, char** argv, char** envp, int* error) {
    // Found before the fork: the PATH search allocates.
    const std::string program = request.argv[0].find('/') == std::string::npos
                                    ? findOnPath(request.argv[0])
                                    : request.argv[0];
    if (program.empty()) {
        *error = ENOENT;
        return -1;
    }
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = errno;
        return -1;
    }
    // The child starts with every signal blocked, so no handler of ours runs in it.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = fork();
    if (pid == 0) execLimited(request, program.c_str(), argv, envp, report[1]);
    // Saved at once, as the calls below may overwrite errno.
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // The parent's copy of the write end has to go before the read: while it is open the pipe
    // never reports its end, and a successful exec would leave the read waiting.
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        *error = forkError;
        return -1;
    }
    int failure = 0;
    ssize_t got;
    while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    // A whole int means that a step or the exec failed. The child is reaped here because the
    // caller gets no pid to wait for. A read of 0 bytes means that exec closed the pipe, so the
    // program has started.
    if (got == static_cast<ssize_t>(sizeof failure)) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        *error = failure;
        return -1;
    }
    return pid;
}

}  // namespace

std::string findOnPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return "";
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry is no folder here: the working folder is never searched.
        const std::string folder = folders.substr(start, end - start);
        // Relative entries are skipped as well: "/usr/bin::bin:/opt" searches /usr/bin and /opt
        // only.
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + "/" + name;
            struct stat status;
            // A folder can pass the X_OK test too, so only a regular file counts. stat follows
            // links, so a link to a program is found.
            if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return "";
}

pid_t spawnChild(const SpawnRequest& request, int* error) {
    *error = 0;
    if (request.argv.empty() || request.argv[0].empty()) {
        *error = ENOENT;
        return -1;
    }
    if (request.fileSizeLimit > 0) {
        std::vector<char*> argv = pointersOf(request.argv);
        std::vector<char*> envp;
        if (request.environment) envp = pointersOf(*request.environment);
        return forkLimited(request, argv.data(), request.environment ? envp.data() : environ,
                           error);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);

    if (!request.workingFolder.empty()) {
        // The file actions run before the exec, so a relative program path that contains a '/' is
        // resolved from this folder.
        posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());
    }
    if (request.quiet) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // Actions run in the order they were added: descriptor 1 must already be /dev/null when 2
        // is made a copy of it.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    // The launcher's own descriptors (the log, the curtain's X connection, sockets of the
    // workers) must not leak into the game.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // Ignored signals survive exec: the launcher ignores SIGPIPE, an emulator must not.
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    if (request.ownProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 makes the child the leader of a new group whose id is its own pid; runWatched
        // relies on that for its kill.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);

    std::vector<char*> argv = pointersOf(request.argv);
    std::vector<char*> envp;
    if (request.environment) envp = pointersOf(*request.environment);
    char** childEnvironment = request.environment ? envp.data() : environ;

    pid_t pid = -1;
    const bool searchPath = request.argv[0].find('/') == std::string::npos;
    const int result =
        searchPath
            ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), childEnvironment)
            : posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), childEnvironment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The posix_spawn functions return the error number itself, so errno is not read here.
    if (result != 0) {
        *error = result;
        return -1;
    }
    return pid;
}

// Each round tries to reap, then checks the deadline, then sleeps in poll. Reaping comes first, so
// a child that has ended by the deadline still counts as Ended. A negative timeout waits without a
// limit, and 0 looks once. After TimedOut the child is neither killed nor reaped, and its pid can
// be waited for again.
ChildWait waitForChild(pid_t pid, int timeoutMs, int watchFd, WatchedFdHandler onWatchedFd,
                       int* status) {
    const long long deadline = timeoutMs < 0 ? -1 : monotonicMs() + timeoutMs;
    const int pidFd = openPidFd(pid);
    ChildWait outcome = ChildWait::Failed;
    for (;;) {
        if (reapedNow(pid, status)) {
            outcome = ChildWait::Ended;
            break;
        }
        int waitMs = -1;
        if (deadline >= 0) {
            const long long left = deadline - monotonicMs();
            if (left <= 0) {
                outcome = ChildWait::TimedOut;
                break;
            }
            waitMs = static_cast<int>(left);
        }
        // Without pidfds (an old kernel, a sandbox) the child is looked at every 50 ms.
        if (pidFd < 0 && (waitMs < 0 || waitMs > 50)) waitMs = 50;
        struct pollfd fds[2];
        int count = 0;
        if (pidFd >= 0) fds[count++] = {pidFd, POLLIN, 0};
        const int watchIndex = count;
        if (watchFd >= 0) fds[count++] = {watchFd, POLLIN, 0};
        const int ready = poll(fds, count, waitMs);
        if (ready < 0) {
            // A signal handler interrupted the sleep; the next round works out the time left from
            // the deadline again.
            if (errno == EINTR) continue;
            break;
        }
        // The handler gets poll's event bits, which can be POLLHUP or POLLERR without POLLIN. When
        // it returns false the descriptor is dropped, as one that stays ready would wake every
        // later poll at once.
        if (watchFd >= 0 && fds[watchIndex].revents != 0 && onWatchedFd &&
            !onWatchedFd(fds[watchIndex].revents)) {
            watchFd = -1;
        }
    }
    if (pidFd >= 0) close(pidFd);
    return outcome;
}

// keepGoing and the deadline are looked at only between slices of intervalMs, so a run can outlast
// its timeout by about one slice: with 250 and 100 the checks fall near 100, 200 and 300 ms, and
// the third gives TimedOut. If both apply, Stopped wins.
WatchedRun runWatched(SpawnRequest request, int timeoutMs, int intervalMs,
                      const std::function<bool()>& keepGoing) {
    request.ownProcessGroup = true;
    int error = 0;
    const pid_t pid = spawnChild(request, &error);
    if (pid < 0) return WatchedRun::Failed;
    const long long deadline = monotonicMs() + timeoutMs;
    WatchedRun outcome = WatchedRun::Failed;
    for (;;) {
        int status = 0;
        const ChildWait wait = waitForChild(pid, intervalMs, -1, nullptr, &status);
        // The child is already reaped here, so this path returns without the kill below: its pid
        // may belong to another process by now.
        if (wait == ChildWait::Ended) {
            if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) return WatchedRun::FileTooLarge;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? WatchedRun::Succeeded
                                                                 : WatchedRun::Failed;
        }
        if (wait == ChildWait::Failed) break;
        if (!keepGoing()) {
            outcome = WatchedRun::Stopped;
            break;
        }
        if (monotonicMs() >= deadline) {
            outcome = WatchedRun::TimedOut;
            break;
        }
    }
    // The negative pid addresses the whole group, so helpers the child started go too, unless they
    // left the group. The child isn't reaped yet, so its id can't have been reused. The wait that
    // follows keeps it from staying a zombie.
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return outcome;
}

std::vector<std::string> environmentWithPath(const std::string& path) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        // The '=' is part of the comparison, so a variable such as PATHEXT is kept. Dropping the
        // old PATH leaves the child exactly one.
        if (std::strncmp(*entry, "PATH=", 5) != 0) environment.emplace_back(*entry);
    }
    environment.push_back("PATH=" + path);
    return environment;
}

}  // namespace platform
