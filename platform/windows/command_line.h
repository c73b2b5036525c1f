#pragma once
// An argv vector as one Windows command line, and starting it as a process.
#include <windows.h>

#include <string>
#include <vector>

namespace platform {

// Each element quoted the way the C runtime's argument parser reads it back as one element:
// blanks and quotes inside stay in it, backslashes before a quote are doubled.
std::string windowsCommandLine(const std::vector<std::string>& argv);

struct StartedProcess {
    bool ok = false;
    HANDLE process = nullptr;  // null for a program that Wine runs outside Windows
    DWORD error = 0;           // GetLastError of a failed start
};

// CreateProcessA of the command line, no inherited handles; `folder` "" for the launcher's own
// working folder, `environment` null for the launcher's own.
StartedProcess startProcess(const std::vector<std::string>& argv, const std::string& folder,
                            DWORD creationFlags, const STARTUPINFOA& startup,
                            const char* environment);

}  // namespace platform
