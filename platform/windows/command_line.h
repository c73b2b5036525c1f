#pragma once
// An argv vector as one Windows command line, and starting it as a process.
#include <windows.h>

#include <string>
#include <vector>

namespace platform {

// Each element quoted the way the C runtime's argument parser reads it back as one element:
// blanks and quotes inside stay in it, backslashes before a quote are doubled.
std::string windowsCommandLine(const std::vector<std::string>& argv);

// True for a program that Windows runs through cmd.exe: a ".bat" or ".cmd" file, in any letter
// case.
bool isBatchProgram(const std::string& program);
// "" when every element can reach a batch file unchanged; otherwise why not, for a toast.
// cmd.exe expands %...% even inside quotes, and reads a quote inside an element as the end of
// its quoting, after which & | < > ^ run commands; neither can be passed through safely.
std::string batchArgumentRefusal(const std::vector<std::string>& argv);
// The command line for cmd.exe that runs the batch file argv[0] with its arguments: AutoRun
// skipped, delayed expansion off (so '!' is plain), the whole line taken literally (/s), and
// every element quoted, so that & | < > ^ ( ) , ; = and blanks stay inside their element.
// Only for argv that batchArgumentRefusal accepts.
std::string batchCommandLine(const std::vector<std::string>& argv);

struct StartedProcess {
    bool ok = false;
    HANDLE process = nullptr;  // null for a program that Wine runs outside Windows
    HANDLE thread = nullptr;   // its first thread, kept only for a start with CREATE_SUSPENDED
                               // (null with `process`)
    DWORD error = 0;           // GetLastError of a failed start
};

// CreateProcessW of the command line (UTF-8 inside, UTF-16 to Windows), no inherited handles;
// `folder` "" for the launcher's own working folder, `environment` (a block of "NAME=value"
// texts in UTF-8, each ended by a NUL and the block by another) null for the launcher's own.
// A batch file runs through cmd.exe from the system folder with batchCommandLine, and does not
// start (ERROR_BAD_ARGUMENTS) when batchArgumentRefusal refuses its arguments. With
// CREATE_SUSPENDED the caller resumes `thread` and closes it.
StartedProcess startProcess(const std::vector<std::string>& argv, const std::string& folder,
                            DWORD creationFlags, const STARTUPINFOA& startup,
                            const char* environment);

}  // namespace platform
