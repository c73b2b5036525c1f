// Runs one launch the way the session loop does, in a process of its own:
// launch_runner <app folder> <data folder> <program> [arguments...]
#include <cstdio>

#include "platform/path_mapping.h"
#include "platform/process_launch.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    platform::platformSetFoldersForTest(argv[1], argv[2]);
    platform::LaunchCommand command;
    for (int i = 3; i < argc; ++i) command.argv.push_back(argv[i]);
    platform::setPendingLaunch(command);
    std::printf("curtain:%s\n", platform::curtainWindow != 0 ? "open" : "none");
    std::fflush(stdout);
    platform::runPendingLaunch();
    std::printf("launcher returned\n");
    platform::closeCurtain();
    return 0;
}
