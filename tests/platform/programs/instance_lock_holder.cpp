// Claims the data folder whose config folder is argv[1], as a start-up does, and writes what
// kept a lock from being taken to stderr. With "hold" it then writes its id to
// <config folder>/holder.pid and keeps the locks until it is killed; without, it exits at
// once: 0 when the claim succeeded, 3 when it was refused.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/instance_lock.h"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (!platform::claimDataFolder(argv[1])) return 3;
    if (!platform::claimTrouble().empty()) {
        std::fprintf(stderr, "%s\n", platform::claimTrouble().c_str());
        std::fflush(stderr);
    }
    if (argc < 3 || std::strcmp(argv[2], "hold") != 0) return 0;
    const std::string marker = std::string(argv[1]) + "/holder.pid";
    const std::string working = marker + ".new";
    if (FILE* file = std::fopen(working.c_str(), "wb")) {
        std::fprintf(file, "%d", static_cast<int>(getpid()));
        std::fclose(file);
        std::rename(working.c_str(), marker.c_str());
    }
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
