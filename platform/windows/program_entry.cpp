#include "platform/program_entry.h"

#include <SDL2/SDL_version.h>
#include <windows.h>

#include <string>

#include "platform/crash_handlers.h"
#include "platform/data_folder.h"
#include "platform/data_folder_reach.h"
#include "platform/data_paths.h"
#include "platform/folder_swap.h"
#include "platform/folder_trees.h"
#include "platform/instance_lock.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/program_version.h"
#include "platform/update_swap.h"
#include "platform/windows/wide_path.h"

namespace platform {

namespace {

// The program's own path as UTF-8, whatever the letters of the folders it lies in; a path
// longer than the first buffer is asked again in a larger one.
std::string programFile() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return "";
        if (length < buffer.size()) return withoutLongPrefix(buffer.substr(0, length));
        if (buffer.size() >= 32768) return "";
        buffer.resize(buffer.size() * 2);
    }
}

unsigned long windowsBuild() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&version)) return 0;
#pragma GCC diagnostic pop
    return version.dwBuildNumber;
}

}  // namespace

bool startUp(const char*, const SessionCalls& calls) {
    // Window sizes and mouse positions in real pixels on a scaled desktop.
    SetProcessDPIAware();
    const std::string program = programFile();
    const size_t slash = program.find_last_of("\\/");
    appFolderPath = slash == std::string::npos ? program : program.substr(0, slash);

    const DataFolderChoice choice = chooseDataFolder(appFolderPath, systemLookups());
    dataFolder = choice.folder;

    makeDataFolder();
    const std::string logs = dataFolder + "\\config\\quorvex\\logs";
    makeFolderPath(logs, 0755);

    // Before the log is rotated: a second start on this data folder must leave the first
    // one's log and files alone.
    if (!claimDataFolder(dataFolder + "\\config\\quorvex")) return false;

    openLog(logs);
    SDL_version sdl;
    SDL_GetVersion(&sdl);
    logLine("Quorvex Halvorn %s (build %d), SDL %d.%d.%d, Windows build %lu", versionText(),
            static_cast<int>(buildNumber()), sdl.major, sdl.minor, sdl.patch, windowsBuild());
    logLine("app folder: %s", appFolderPath.c_str());
    logLine("Quorvex folder: %s", dataFolder.c_str());
    if (choice.homeMissing) logLine("no Documents folder is known: the app folder holds the data");
    if (!claimTrouble().empty()) logLine("%s", claimTrouble().c_str());

    installCrashHandlers();
    startWatchdog();

    // An update that a kill cut short is finished or undone before the shipped data is read.
    const char* repair = swapRepairText(finishUpdateSwap(appFolderPath));
    if (*repair) logLine("%s", repair);
    copyTreeKeep(appFolderPath + "\\data", dataFolder);
    // From here on the data folder is joined with the '/' of console paths.
    for (char& c : dataFolder) {
        if (c == '\\') c = '/';
    }
    // From here on the data folder is known by its mark, and nothing is made in its place.
    markDataFolder();
    if (calls.prepareLibrary) calls.prepareLibrary();
    // A Store install that a kill cut short leaves the old module folder or the new one, and
    // no working folder.
    repairStoreInstalls();
    removeOldProgramFiles(appFolderPath, dataFolder);
    return true;
}

// The program by its fixed name in the app folder, which an update has just replaced.
bool restartProgram() {
    const std::string program = appFolderPath + "\\" + kProgramFileName;
    const std::wstring wideProgram = widePath(program);
    std::wstring commandLine = L"\"" + wideText(program) + L"\"";
    const std::wstring folder = widePath(appFolderPath);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(wideProgram.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, folder.c_str(), &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace platform
