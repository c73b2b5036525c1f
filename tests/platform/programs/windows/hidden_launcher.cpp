// Stands in for the launcher during a self-extracting install: runs argv[1] hidden with the
// argument argv[2] and waits for it, as the Store's installer does, until it is ended.
#include <cstdio>
#include <string>

#include "platform/process_launch.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: hidden_launcher <helper> <argument>\n");
        return 2;
    }
    return platform::runHidden(argv[1], "\"" + std::string(argv[2]) + "\"", 600) ? 0 : 1;
}
