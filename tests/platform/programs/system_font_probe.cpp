// Asks for the system font twice with a file removed in between, and prints what it got:
// "<result> <size> <result> <size> <same pointer>". argv: app folder, data folder, file to
// remove after the first call.
#include <cstdio>
#include <string>

#include "platform/path_mapping.h"
#include "platform/system_font.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    platform::platformSetFoldersForTest(argv[1], argv[2]);
    platform::FontData first;
    const int firstResult = platform::systemFont(first, 0);
    std::remove(argv[3]);
    platform::FontData second;
    const int secondResult = platform::systemFont(second, 0);
    printf("%d %u %d %u %d\n", firstResult, first.size, secondResult, second.size,
           first.data == second.data ? 1 : 0);
    return 0;
}
