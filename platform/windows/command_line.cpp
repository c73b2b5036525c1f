/*
 * Starts a process from a list of arguments by building the single command line that
 * CreateProcessW takes. An ordinary program gets the quoting that the C runtime undoes; a batch
 * file runs through cmd.exe with quoting of its own, and only if batchArgumentRefusal finds
 * nothing against its arguments. startProcess chooses between the two and hands the resulting
 * handles to its caller.
 */
#include "platform/windows/command_line.h"

#include <cstring>

#include "platform/windows/wide_path.h"

namespace platform {

namespace {

// The element in double quotes with the backslashes before the closing quote doubled, for an
// element that holds no quote itself.
std::string quotedWithoutQuotes(const std::string& element) {
    size_t backslashes = 0;
    while (backslashes < element.size() && element[element.size() - 1 - backslashes] == '\\') {
        ++backslashes;
    }
    return '"' + element + std::string(backslashes, '\\') + '"';
}

bool endsWithNoCase(const std::string& text, const char* ending) {
    const size_t length = std::strlen(ending);
    // The length test comes first, so the pointer can't fall before the start of the text.
    return text.size() >= length && _stricmp(text.c_str() + text.size() - length, ending) == 0;
}

// A UTF-8 environment block as the UTF-16 one CREATE_UNICODE_ENVIRONMENT takes.
std::wstring wideEnvironment(const char* block) {
    std::wstring wide;
    // The block is a run of null-terminated strings closed by an empty one, which is where the
    // loop stops.
    for (const char* entry = block; *entry; entry += std::strlen(entry) + 1) {
        wide += wideText(entry);
        wide += L'\0';
    }
    wide += L'\0';
    return wide;
}

std::wstring systemProgram(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // 0 means failure, and MAX_PATH or more a buffer that is too small; the empty result makes
    // startProcess refuse the batch file.
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    return std::wstring(folder, length) + L"\\" + name;
}

}  // namespace

std::string windowsCommandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& element : argv) {
        if (!line.empty()) line += ' ';
        // An empty element must be quoted, or it would vanish from the line.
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
            // Backslashes matter only before a quote: there they are doubled and one more escapes
            // the quote, so a\"b is written a\\\"b. Before other characters they are written as
            // counted.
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

bool isBatchProgram(const std::string& program) {
    return endsWithNoCase(program, ".bat") || endsWithNoCase(program, ".cmd");
}

// Returns the reason for the first element that can't be passed on, or an empty text when all can.
// cmd.exe expands % even inside quotes, so quoting wouldn't help.
std::string batchArgumentRefusal(const std::vector<std::string>& argv) {
    for (const std::string& element : argv) {
        if (element.find('%') != std::string::npos) {
            return "its emulator is a batch file, which can't be given a % unchanged";
        }
        if (element.find('"') != std::string::npos) {
            return "its emulator is a batch file, which can't be given a \" unchanged";
        }
        if (element.find_first_of("\r\n") != std::string::npos) {
            return "its emulator is a batch file, which can't be given a line break";
        }
    }
    return "";
}

std::string batchCommandLine(const std::vector<std::string>& argv) {
    std::string inner;
    for (const std::string& element : argv) {
        if (!inner.empty()) inner += ' ';
        inner += quotedWithoutQuotes(element);
    }
    // With /s, cmd.exe removes just the first and last quote after /c, so the outer pair keeps the
    // inner ones intact: run.bat with "a b" gives ""run.bat" "a b"". /v:off keeps ! literal and /d
    // skips AutoRun commands.
    return "cmd.exe /d /e:on /v:off /s /c \"" + inner + "\"";
}

StartedProcess startProcess(const std::vector<std::string>& argv, const std::string& folder,
                            DWORD creationFlags, const STARTUPINFOA& startup,
                            const char* environment) {
    StartedProcess started;
    const bool batch = !argv.empty() && isBatchProgram(argv[0]);
    std::wstring program;
    if (batch) {
        program = systemProgram(L"cmd.exe");
        if (program.empty() || !batchArgumentRefusal(argv).empty()) {
            started.error = ERROR_BAD_ARGUMENTS;
            return started;
        }
    }
    // Not const, because CreateProcessW may write into the line it is given.
    std::wstring line = wideText(batch ? batchCommandLine(argv) : windowsCommandLine(argv));
    STARTUPINFOW info = {};
    info.cb = sizeof info;
    info.dwFlags = startup.dwFlags;
    info.wShowWindow = startup.wShowWindow;
    info.hStdInput = startup.hStdInput;
    info.hStdOutput = startup.hStdOutput;
    info.hStdError = startup.hStdError;
    const std::wstring wideFolder = folder.empty() ? std::wstring() : widePath(folder);
    const std::wstring block = environment ? wideEnvironment(environment) : std::wstring();
    PROCESS_INFORMATION process = {};
    // For a batch file the full path of cmd.exe is given, so no search decides which one runs;
    // otherwise Windows takes the program from the line's first element. A null environment or
    // folder means this process's own.
    if (!CreateProcessW(batch ? program.c_str() : nullptr, line.data(), nullptr, nullptr, FALSE,
                        creationFlags | (environment ? CREATE_UNICODE_ENVIRONMENT : 0),
                        environment ? const_cast<wchar_t*>(block.c_str()) : nullptr,
                        folder.empty() ? nullptr : wideFolder.c_str(), &info, &process)) {
        started.error = GetLastError();
        return started;
    }
    started.ok = true;
    // A program of the machine underneath (no Windows image) Wine starts outside Windows: it
    // says so with no process handle, and leaves the thread's handle and the ids as they were,
    // which can be the value of a handle this process holds. Closing that would close another
    // part's thread, lock or socket.
    if (!process.hProcess) return started;
    // A suspended process starts running only when its thread is resumed, so the caller gets that
    // handle; otherwise it is closed here so that it doesn't leak.
    if (creationFlags & CREATE_SUSPENDED) {
        started.thread = process.hThread;
    } else {
        CloseHandle(process.hThread);
    }
    started.process = process.hProcess;
    return started;
}

}  // namespace platform
