// Stands in for an emulator or helper: records what it was started with into the file named by
// QX_PROBE_OUT ("arg:", "cwd:", "path:", "pid:" lines), then acts on its "probe:" arguments:
//   probe:exit=N        exit with N
//   probe:fork-sleep=S  fork a grandchild ("grandchild:" line); both sleep S seconds
//   probe:xwininfo      append the output of `xwininfo -root -tree`
//   probe:white-root    make the root window's background white
//   probe:pixels        append "pixel:x,y=value" for the corners and centre of the root window
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

FILE* out = nullptr;

void appendXwininfo(const char* outPath) {
    std::fflush(out);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(outPath, O_WRONLY | O_APPEND);
        dup2(fd, 1);
        execlp("xwininfo", "xwininfo", "-root", "-tree", static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(pid, nullptr, 0);
}

void appendPixels() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(out, "pixel:none\n");
        return;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    const int points[5][2] = {
        {0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}, {width / 2, height / 2}};
    for (const auto& point : points) {
        XImage* image = XGetImage(display, RootWindow(display, screen), point[0], point[1], 1, 1,
                                  AllPlanes, ZPixmap);
        std::fprintf(out, "pixel:%d,%d=%lu\n", point[0], point[1],
                     image ? XGetPixel(image, 0, 0) : 999999UL);
        if (image) XDestroyImage(image);
    }
    XCloseDisplay(display);
}

// The background outlives this connection: the test servers run with -noreset.
void whitenRoot() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const Window root = DefaultRootWindow(display);
    XSetWindowBackground(display, root, WhitePixel(display, DefaultScreen(display)));
    XClearWindow(display, root);
    XCloseDisplay(display);
}

}  // namespace

int main(int argc, char** argv) {
    const char* outPath = std::getenv("QX_PROBE_OUT");
    if (!outPath) return 120;
    out = std::fopen(outPath, "a");
    if (!out) return 121;
    for (int i = 0; i < argc; ++i) std::fprintf(out, "arg:%s\n", argv[i]);
    char cwd[4096];
    std::fprintf(out, "cwd:%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
    const char* path = std::getenv("PATH");
    std::fprintf(out, "path:%s\n", path ? path : "");
    std::fprintf(out, "pid:%d\n", static_cast<int>(getpid()));
    std::printf("probe output that a hidden run must swallow\n");

    int exitCode = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("probe:exit=", 0) == 0) {
            exitCode = std::atoi(arg.c_str() + 11);
        } else if (arg.rfind("probe:fork-sleep=", 0) == 0) {
            const unsigned seconds = static_cast<unsigned>(std::atoi(arg.c_str() + 17));
            const pid_t child = fork();
            if (child == 0) {
                sleep(seconds);
                _exit(0);
            }
            std::fprintf(out, "grandchild:%d\n", static_cast<int>(child));
            std::fflush(out);
            sleep(seconds);
        } else if (arg == "probe:xwininfo") {
            appendXwininfo(outPath);
        } else if (arg == "probe:white-root") {
            whitenRoot();
        } else if (arg == "probe:pixels") {
            appendPixels();
        }
    }
    std::fclose(out);
    return exitCode;
}
