// Stands in for an emulator: records what it was started with into the file named by
// QX_PROBE_OUT ("arg:" lines, "cwd:" and "path:"), then exits with 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* out = std::getenv("QX_PROBE_OUT");
    if (!out) return 2;
    FILE* file = std::fopen(out, "wb");
    if (!file) return 3;
    for (int i = 0; i < argc; ++i) std::fprintf(file, "arg:%s\n", argv[i]);
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    std::fprintf(file, "cwd:%s\n", folder);
    const char* path = std::getenv("PATH");
    std::fprintf(file, "path:%s\n", path ? path : "");
    std::fclose(file);
    return 0;
}
