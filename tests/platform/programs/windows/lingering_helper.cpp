// Stands in for a hidden helper that starts a program of its own (a download that unpacks
// itself and the installer it runs): starts itself again with "child", writes
// "<own id> <child's id>" into the file argv[1] (whole, through a rename), then waits. Either
// process ends by itself after two minutes, so a failed test leaves nothing running for long.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string argument = argv[1];
    if (argument == "child") {
        Sleep(120 * 1000);
        return 0;
    }
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string line = "\"" + std::string(self) + "\" child";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &child)) {
        return 3;
    }
    const std::string temporary = argument + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return 4;
    std::fprintf(file, "%lu %lu\n", GetCurrentProcessId(), child.dwProcessId);
    std::fclose(file);
    if (!MoveFileExA(temporary.c_str(), argument.c_str(), MOVEFILE_REPLACE_EXISTING)) return 5;
    WaitForSingleObject(child.hProcess, 120 * 1000);
    return 0;
}
