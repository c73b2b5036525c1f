/*
 * Runs Xvfb as a child process that reports its display number through a pipe. The constructor
 * waits for that number and sets display_ only if one arrived; the destructor ends the child and
 * reaps it.
 */
#include "tests/support/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstring>
#include <string>

namespace qxtest {

XvfbServer::XvfbServer(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ < 0) return;
    if (pid_ == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy of the write end still open, an Xvfb that died would give no end of
    // file, and poll would wait its full two minutes.
    close(fds[1]);
    // Xvfb writes the display number it took once it accepts connections; a loaded machine can
    // take long to start it.
    std::string number;
    char c;
    struct pollfd readable = {fds[0], POLLIN, 0};
    while (poll(&readable, 1, 120000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // The bytes "42\n" become ":42"; the newline ends the loop without being added.
    if (!number.empty()) display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

}  // namespace qxtest
