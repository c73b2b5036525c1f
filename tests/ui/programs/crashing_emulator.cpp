// A stand-in emulator that crashes after a game of the length a test gives it: it moves the test
// build's wall clock (the file QUORVEX_TEST_WALL_CLOCK names, "<s>") on by the seconds in the
// file QX_PLAY_SECONDS names, then dies as a crash does: by SIGSEGV on Linux, with the access
// violation's exit code 0xC0000005 on Windows.
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>

namespace {

long numberIn(const char* path) {
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) return 0;
    long number = 0;
    if (std::fscanf(file, "%ld", &number) != 1) number = 0;
    std::fclose(file);
    return number;
}

}  // namespace

int main() {
    const char* wallClock = std::getenv("QUORVEX_TEST_WALL_CLOCK");
    const char* played = std::getenv("QX_PLAY_SECONDS");
    if (wallClock != nullptr && played != nullptr) {
        const long now = numberIn(wallClock) + numberIn(played);
        FILE* file = std::fopen(wallClock, "w");
        if (file == nullptr) return 1;
        std::fprintf(file, "%ld\n", now);
        std::fclose(file);
    }
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 0xC0000005u);
#else
    // The same process, as a shell that sends itself the signal: the sanitizers' own SIGSEGV
    // handler would turn a fault of ours into an exit status.
    execl("/bin/sh", "sh", "-c", "kill -SEGV $$", static_cast<char*>(nullptr));
#endif
    return 1;
}
