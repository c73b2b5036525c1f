// A stand-in emulator that ends at once: it appends its arguments, one "arg:" line each and
// an "end" line, to the file QX_PROBE_FILE names (else to its own path + ".txt"), and exits 0.
// With QX_PLAYED_SECONDS set, it first writes that number into the file QUORVEX_TEST_WALL_CLOCK
// names: the test build's wall clock then runs that far ahead, as after a game that long.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* played = std::getenv("QX_PLAYED_SECONDS");
    const char* wallClock = std::getenv("QUORVEX_TEST_WALL_CLOCK");
    if (played && wallClock) {
        FILE* clock = std::fopen(wallClock, "w");
        if (!clock) return 1;
        std::fprintf(clock, "%s\n", played);
        std::fclose(clock);
    }
    const char* named = std::getenv("QX_PROBE_FILE");
    std::string path = named ? named : std::string(argv[0]) + ".txt";
    FILE* file = std::fopen(path.c_str(), "a");
    if (!file) return 1;
    for (int i = 0; i < argc; ++i) std::fprintf(file, "arg:%s\n", argv[i]);
    std::fprintf(file, "end\n");
    std::fclose(file);
    return 0;
}
