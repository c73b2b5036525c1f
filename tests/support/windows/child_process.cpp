/*
 * Runs other programs, and pieces of test code, under a time limit and reports how they ended.
 * runChild picks the way by the program's name: a child process whose pipe a reader thread drains,
 * or a shell underneath Wine that leaves its results in a temporary folder. Both fill a
 * ChildResult against a deadline on the steady clock, and both take environment changes in which
 * an empty value removes the variable. The process id that runChild hands to its callback is the
 * kind that killHard and processGone take.
 */
#include "tests/support/child_process.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/windows/command_line.h"

namespace qxtest {

namespace {

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Ignores case and wants something before the ending: "a.EXE" passes, ".exe" alone doesn't.
bool endsWithExe(const std::string& path) {
    return path.size() > 4 && _stricmp(path.c_str() + path.size() - 4, ".exe") == 0;
}

// Needs the slash after the colon: "C:\x" and "C:/x" pass, "C:" and "C:x" don't.
bool isWindowsPath(const std::string& text) {
    return text.size() > 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
           (text[2] == '\\' || text[2] == '/');
}

// Wine's name of a Windows path on the machine underneath ("" when not under Wine).
std::string unixPath(const std::string& path) {
    using Lookup = char* (*)(const wchar_t*);
    // Through void (*)(), the one function type that converts to any other without a warning.
    static const auto lookup = reinterpret_cast<Lookup>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!lookup) return "";
    std::wstring wide(path.begin(), path.end());
    char* found = lookup(wide.c_str());
    if (!found) return "";
    std::string result = found;
    HeapFree(GetProcessHeap(), 0, found);
    return result;
}

// Merges the changes into this process's variables and returns them in the form CreateProcessA
// takes: A=1 and B=2 become "A=1", NUL, "B=2", NUL, NUL.
std::string environmentBlock(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> env;
    char* current = GetEnvironmentStringsA();
    for (const char* entry = current; entry && *entry; entry += std::strlen(entry) + 1) {
        // The search skips the first character because Windows keeps hidden entries such as
        // "=C:=C:\dir", whose name, "=C:", itself begins with the equals sign.
        const char* equals = std::strchr(entry + 1, '=');
        if (equals) env[std::string(entry, equals - entry)] = equals + 1;
    }
    if (current) FreeEnvironmentStringsA(current);
    for (const auto& [key, value] : changes) {
        if (value.empty())
            env.erase(key);
        else
            env[key] = value;
    }
    std::string block;
    for (const auto& [key, value] : env) {
        block += key + "=" + value;
        block += '\0';
    }
    block += '\0';
    return block;
}

// A program of the machine underneath Wine: its output and exit code come back through files,
// since Wine hands it neither our pipes nor a process handle that waits for it.
ChildResult runHostProgram(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& environment,
                           double timeoutSeconds, const std::string& workingFolder) {
    ChildResult result;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string folder = std::string(temp) + "qx-host-XXXXXX";
    if (!mkdtemp(folder.data())) return result;
    const std::string hostFolder = unixPath(folder);
    if (hostFolder.empty()) return result;
    // $0 is the working folder; the rest is env, the variables and the program.
    const std::string output = hostFolder + "/output";
    const std::string code = hostFolder + "/code";
    // The exit code goes to a .tmp file that is then renamed, so the file the loop below waits for
    // holds the whole number as soon as it appears. By then the program has ended and its output
    // is written.
    std::vector<std::string> command = {"/bin/sh", "-c",
                                        "cd \"$0\" 2>/dev/null; \"$@\" >'" + output +
                                            "' 2>&1; echo $? >'" + code + ".tmp'; mv '" + code +
                                            ".tmp' '" + code + "'"};
    command.push_back(workingFolder.empty() ? "." : unixPath(workingFolder));
    command.push_back("/usr/bin/env");
    // env reads its options before the first NAME=value, so the removals (-u) go in a pass of
    // their own ahead of the settings.
    for (const auto& [key, value] : environment) {
        if (value.empty()) {
            command.push_back("-u");
            command.push_back(key);
        }
    }
    for (const auto& [key, value] : environment) {
        if (!value.empty()) command.push_back(key + "=" + value);
    }
    for (const std::string& argument : argv) {
        // Only an argument that is a Windows path from its first character is translated;
        // "--out=C:\x" stays as it is.
        const std::string host = isWindowsPath(argument) ? unixPath(argument) : "";
        command.push_back(host.empty() ? argument : host);
    }

    STARTUPINFOA startup = {};
    const platform::StartedProcess started =
        platform::startProcess(command, "", CREATE_NO_WINDOW, startup, nullptr);
    if (!started.ok) return result;
    if (started.process) CloseHandle(started.process);
    result.started = true;
    const std::string codeFile = folder + "\\code";
    const double deadline = nowSeconds() + timeoutSeconds;
    while (GetFileAttributesA(codeFile.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (nowSeconds() > deadline) {
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // After a timeout this holds what the program had written so far, and exited and exitCode are
    // left untouched.
    std::ifstream outputFile(folder + "\\output", std::ios::binary);
    std::ostringstream text;
    text << outputFile.rdbuf();
    result.output = text.str();
    if (!result.timedOut) {
        std::ifstream code(codeFile);
        code >> result.exitCode;
        result.exited = true;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}

}  // namespace

// Windows has no fork: the body runs on a thread of its own, which is left behind (still
// running) when it passes the time.
bool finishesInChild(double timeoutSeconds, const std::function<bool()>& body) {
    // Shared with the thread, since after a timeout the thread still writes its state here when
    // this function has returned. What body itself refers to must live on in the same way.
    struct Outcome {
        std::atomic<int> state{0};  // 0 running, 1 true, 2 false
    };
    auto outcome = std::make_shared<Outcome>();
    std::thread([outcome, body] { outcome->state = body() ? 1 : 2; }).detach();
    const double deadline = nowSeconds() + timeoutSeconds;
    while (outcome->state.load() == 0) {
        if (nowSeconds() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return outcome->state.load() == 1;
}

void killHard(pid_t pid) {
    const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return;
    // runChild reports a child killed this way as an exit with code 9, as 9 lies below the crash
    // range.
    TerminateProcess(process, 9);
    CloseHandle(process);
}

// Gives the process up to two seconds to end; an id that can't be opened counts as gone.
bool processGone(pid_t pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process) return true;
    const bool gone = WaitForSingleObject(process, 2000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return gone;
}

std::string hostPath(const std::string& path) {
    const std::string host = unixPath(path);
    return host.empty() ? path : host;
}

std::string testProgram(const std::string& name) {
    return std::string(QX_TEST_PROGRAMS_DIR) + "/" + name + ".exe";
}

// A Windows program (a name ending in ".exe") runs as a child process with its output on a
// pipe; any other is a program of the machine underneath Wine. An exit code that is an
// exception's (0xC0000000 and above) counts as a crash, not an exit.
ChildResult runChild(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& environment, double timeoutSeconds,
                     const std::string& workingFolder,
                     const std::function<void(pid_t)>& whileRunning) {
    if (argv.empty()) return ChildResult();
    if (!endsWithExe(argv[0])) {
        return runHostProgram(argv, environment, timeoutSeconds, workingFolder);
    }
    ChildResult result;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    std::string line = platform::windowsCommandLine(argv);
    std::string env = environmentBlock(environment);
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(
        nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP, env.data(),
        workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process);
    // The reader sees the end of the pipe only when no write end is open; with this copy left
    // open, the join below would wait forever.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return result;
    }
    CloseHandle(process.hThread);
    result.started = true;
    std::string output;
    // Drains the pipe while the child runs: a child that fills the pipe would otherwise block in
    // its write and never exit.
    std::thread reader([&] {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            output.append(buffer, got);
        }
    });
    const double deadline = nowSeconds() + timeoutSeconds;
    for (;;) {
        const double left = deadline - nowSeconds();
        if (left <= 0) {
            result.timedOut = true;
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, 5000);
            break;
        }
        // A callback is due about every 100 ms. Without one the wait covers the rest of the time,
        // rounded up so that it is never 0: 2.5 s left gives 2501, 0.0004 s gives 1.
        const DWORD waitMs = whileRunning ? 100 : static_cast<DWORD>(left * 1000) + 1;
        if (WaitForSingleObject(process.hProcess, waitMs) == WAIT_OBJECT_0) break;
        if (whileRunning) whileRunning(static_cast<pid_t>(process.dwProcessId));
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    // The thread appends to output and reads from readEnd, so it has to finish before either is
    // used or closed here.
    reader.join();
    CloseHandle(readEnd);
    result.output = output;
    if (!result.timedOut) {
        result.exitCode = static_cast<int>(code);
        // An access violation, 0xC0000005, gives exited false and an exitCode of -1073741819.
        result.exited = code < 0xC0000000u;
    }
    return result;
}

}  // namespace qxtest
