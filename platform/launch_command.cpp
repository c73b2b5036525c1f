#include <string>
#include <vector>

#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/process_launch.h"

namespace platform {

namespace {

bool needsQuotes(const std::string& element) {
    return element.empty() || element.find_first_of(" \t\"") != std::string::npos;
}

}  // namespace

LaunchCommand pendingLaunch;
DisplayRect displayRect;

bool isCoreProgram(const std::string& program) {
    return program.compare(0, coresPrefix.size(), coresPrefix) == 0;
}

int setPendingLaunch(const LaunchCommand& command) {
    pendingLaunch = command;
    if (!pendingLaunch.empty()) openCurtain();
    return 0;
}

// Quoted so that splitArguments reads the same elements back.
std::string LaunchCommand::quotedText() const {
    std::string text;
    for (const std::string& element : argv) {
        if (!text.empty()) text += ' ';
        if (needsQuotes(element)) {
            text += '"' + replaceAll(element, "\"", "\"\"") + '"';
        } else {
            text += element;
        }
    }
    return text;
}

std::string replaceAll(std::string text, const std::string& pattern,
                       const std::string& replacement) {
    if (pattern.empty()) return text;
    size_t at = 0;
    while ((at = text.find(pattern, at)) != std::string::npos) {
        text.replace(at, pattern.size(), replacement);
        at += replacement.size();
    }
    return text;
}

std::vector<std::string> mappedLaunchArgv(const LaunchCommand& command) {
    std::vector<std::string> argv = command.argv;
    if (!argv.empty() && isCoreProgram(argv[0])) argv[0] = mapCorePath(argv[0]);
    const std::string dataRoot = dataFolder + "/";
    for (size_t i = 0; i < argv.size(); ++i) {
        std::string& element = argv[i];
        if (static_cast<int>(i) != command.gameArgument) {
            element = replaceAll(element, "sdmc:/", dataRoot);
        } else if (element.compare(0, 6, "sdmc:/") == 0) {
            element = dataRoot + element.substr(6);
        }
    }
    // The program and the game are whole paths, which Windows programs expect with '\' only
    // (a game below a folder of the user's own, "D:\Games\GBA" + "/" + its file, would be
    // mixed); the other arguments may be options that merely hold a path.
    if (!argv.empty()) argv[0] = withFolderSeparators(argv[0]);
    if (command.gameArgument > 0 && static_cast<size_t>(command.gameArgument) < argv.size()) {
        argv[command.gameArgument] = withFolderSeparators(argv[command.gameArgument]);
    }
    return argv;
}

std::string programFolder(const std::string& program) {
    const size_t slash = program.find_last_of(kPathSeparators);
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : program.substr(0, slash);
}

}  // namespace platform
