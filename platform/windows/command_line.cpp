#include "platform/windows/command_line.h"

namespace platform {

std::string windowsCommandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& element : argv) {
        if (!line.empty()) line += ' ';
        if (!element.empty() && element.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += element;
            continue;
        }
        line += '"';
        size_t backslashes = 0;
        for (const char c : element) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            if (c == '"') backslashes = backslashes * 2 + 1;
            line.append(backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        // Before the closing quote every backslash is doubled.
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

StartedProcess startProcess(const std::vector<std::string>& argv, const std::string& folder,
                            DWORD creationFlags, const STARTUPINFOA& startup,
                            const char* environment) {
    StartedProcess started;
    std::string line = windowsCommandLine(argv);
    STARTUPINFOA info = startup;
    info.cb = sizeof info;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, creationFlags,
                        const_cast<char*>(environment), folder.empty() ? nullptr : folder.c_str(),
                        &info, &process)) {
        started.error = GetLastError();
        return started;
    }
    if (process.hThread) CloseHandle(process.hThread);
    started.ok = true;
    started.process = process.hProcess;
    return started;
}

}  // namespace platform
