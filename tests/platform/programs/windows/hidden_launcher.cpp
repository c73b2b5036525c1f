// Stands in for the launcher while a hidden helper runs: runs argv[1] hidden with the argument
// argv[2] and waits for it until it is ended, as the Store's installer does (runHidden), or with
// argv[3] "watched" as the Store's 7-Zip unpacking does (runWatched).
#include <cstdio>
#include <string>

#include "platform/child_spawn.h"
#include "platform/process_launch.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: hidden_launcher <helper> <argument> [watched]\n");
        return 2;
    }
    if (argc > 3 && std::string(argv[3]) == "watched") {
        platform::SpawnRequest request;
        request.argv = {argv[1], argv[2]};
        const platform::WatchedRun run =
            platform::runWatched(request, 600 * 1000, 1000, [] { return true; });
        return run == platform::WatchedRun::Succeeded ? 0 : 1;
    }
    return platform::runHidden(argv[1], "\"" + std::string(argv[2]) + "\"", 600) ? 0 : 1;
}
