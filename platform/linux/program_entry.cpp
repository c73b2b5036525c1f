#include "platform/program_entry.h"

#include <SDL2/SDL_version.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <climits>
#include <string>
#include <vector>

#include "platform/crash_handlers.h"
#include "platform/data_folder.h"
#include "platform/data_folder_reach.h"
#include "platform/data_paths.h"
#include "platform/folder_swap.h"
#include "platform/folder_trees.h"
#include "platform/heap_policy.h"
#include "platform/instance_lock.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/program_version.h"
#include "platform/update_swap.h"

extern char** environ;

namespace platform {

namespace {

std::string programFile(const char* fallback) {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return fallback ? fallback : "";
        if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

bool startUp(const char* programPath, const SessionCalls& calls) {
    keepFreedHeapMemory();
    // Paths use '/' from the start: a '\' is a legal byte in a Linux file name, so the data
    // folder is never rewritten from a backslash form.
    const std::string program = programFile(programPath);
    const size_t slash = program.find_last_of('/');
    appFolderPath = slash == std::string::npos ? program : program.substr(0, slash);

    const DataFolderChoice choice = chooseDataFolder(appFolderPath, systemLookups());
    dataFolder = choice.folder;

    // The data folder's parents too: a fresh account may have no Documents folder yet.
    makeDataFolder();
    const std::string logs = mapPath(kLogsFolder);
    makeFolderPath(mapPath(kConfigRoot), 0755);
    makeFolderPath(mapPath(kConfigFolder), 0755);
    makeFolderPath(logs, 0755);

    // Before the log is rotated: a second start on this data folder must leave the first
    // one's log and files alone.
    if (!claimDataFolder(mapPath(kConfigFolder))) return false;

    openLog(logs);
    SDL_version sdl;
    SDL_GetVersion(&sdl);
    struct utsname system;
    const char* release = uname(&system) == 0 ? system.release : "unknown";
    logLine("Quorvex Halvorn %s (build %d), SDL %d.%d.%d, Linux %s", versionText(),
            static_cast<int>(buildNumber()), sdl.major, sdl.minor, sdl.patch, release);
    logLine("app folder: %s", appFolderPath.c_str());
    logLine("Quorvex folder: %s", dataFolder.c_str());
    if (choice.homeMissing) logLine("no home folder is known: the app folder holds the data");
    if (!claimTrouble().empty()) logLine("%s", claimTrouble().c_str());

    installCrashHandlers();
    startWatchdog();

    // An update that a kill cut short is finished or undone before the shipped data is read.
    const char* repair = swapRepairText(finishUpdateSwap(appFolderPath));
    if (*repair) logLine("%s", repair);
    copyTreeKeep(appFolderPath + "/data", dataFolder);
    // From here on the data folder is known by its mark, and nothing is made in its place.
    markDataFolder();
    if (calls.prepareLibrary) calls.prepareLibrary();
    // A Store install that a kill cut short leaves the old module folder or the new one, and
    // no working folder.
    repairStoreInstalls();
    removeOldProgramFiles(appFolderPath, dataFolder);
    return true;
}

bool restartProgram() {
    const std::string program = appFolderPath + "/" + kProgramFileName;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    posix_spawn_file_actions_addchdir_np(&actions, appFolderPath.c_str());
    // The new process must not hold the old one's log, sockets or pipes.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0;
}

}  // namespace platform
