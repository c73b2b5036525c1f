#include "library/launch_command.h"

#include <cstdio>
#include <cstring>

#include "library/art_names.h"
#include "library/emulator_choice.h"
#include "platform/argument_split.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"

namespace library {

namespace {

const std::string kRunnerPrefix = "pellion-";

// The runner program that is given a core; "pellion" is its name without the Windows ending.
bool isPlainRunner(const std::string& lowerFileName) {
    return lowerFileName == "pellion.exe" || lowerFileName == "pellion";
}

// The first line of the file, at most 127 bytes; empty when it can't be read or is not a
// regular file.
std::string firstLineOf(const std::string& path) {
    FILE* file = platform::openRegularFile(path.c_str());
    if (!file) return "";
    char buffer[128] = {};
    const bool read = std::fgets(buffer, sizeof buffer, file) != nullptr;
    std::fclose(file);
    return read ? std::string(buffer) : "";
}

void appendSplit(std::vector<std::string>& argv, const std::string& text) {
    for (std::string& piece : platform::splitArguments(text)) argv.push_back(std::move(piece));
}

std::string cheatPathFor(const System& system, const Game& game, const LaunchFacts& facts,
                         const std::string& fileName, bool isDefault) {
    if (!artNameFitsPaths(system.artName)) return "";
    const std::string cht = "/" + game.title + ".cht";
    if (!facts.engine.empty())
        return std::string(platform::kCheatsFolder) + "/" + facts.engine + cht;
    if (fileName.compare(0, kRunnerPrefix.size(), kRunnerPrefix) == 0 &&
        fileName.size() > kRunnerPrefix.size() + 4) {
        const std::string core =
            fileName.substr(kRunnerPrefix.size(), fileName.size() - kRunnerPrefix.size() - 4);
        return std::string(platform::kRunnerCheatsFolder) + "/" + core + cht;
    }
    if (isPlainRunner(platform::lowerCased(fileName)) && !system.core.empty() && isDefault) {
        const std::string core = coreOfLibrary(facts.usableCore);
        return core.empty() ? "" : std::string(platform::kRunnerCheatsFolder) + "/" + core + cht;
    }
    if (facts.emulator.compare(0, 22, "sdmc:/retroarch/cores/") == 0) {
        return "sdmc:/retroarch/cheats/" + system.artName + cht;
    }
    return "";
}

}  // namespace

bool isDolphinProgram(const std::string& fileName) {
    const std::string lower = platform::lowerCased(fileName);
    return lower == "dolphin.exe" || lower == "dolphin-emu" || lower == "dolphin-emu-nogui";
}

LaunchPlan planLaunch(const System& system, const Game& game, const LaunchFacts& facts) {
    LaunchPlan plan;
    const std::string shownFile = platform::shownPath(game.file);
    plan.emulatorFile = platform::fileName(facts.emulator);
    plan.romPath = system.romFolder + "/" + game.file;
    const std::string lowerFile = platform::lowerCased(plan.emulatorFile);
    const bool isDefault = facts.emulator == system.emulator;
    const bool usesCores = !system.core.empty() && isDefault;
    std::vector<std::string>& argv = plan.command.argv;

    argv.push_back(facts.emulator);

    const std::string runnerCore = usesCores ? coreOfLibrary(facts.usableCore) : "";
    // The letter case of the runner's file name counts here, unlike Dolphin's below.
    if (plan.emulatorFile == "pellion-pcsx_rearmed.nro" || runnerCore == "pcsx_rearmed") {
        plan.rewritesBootlogo = true;
    } else if (isDolphinProgram(plan.emulatorFile)) {
        argv.push_back("-C");
        argv.push_back(std::string("Dolphin.Core.SkipIPL=") + (facts.skipBios ? "True" : "False"));
    }

    if (!system.args.empty() && isDefault) appendSplit(argv, system.args);

    // An alternative never inherits the system's own mode: its mode is its own or "rom".
    std::string mode = system.argMode;
    if (!isDefault) {
        for (size_t k = 0; k < system.alternatives.size(); ++k) {
            if (system.alternatives[k] != facts.emulator) continue;
            if (k < system.altArgs.size() && !system.altArgs[k].empty()) {
                appendSplit(argv, system.altArgs[k]);
            }
            mode = k < system.altModes.size() && !system.altModes[k].empty() ? system.altModes[k]
                                                                             : "rom";
            break;
        }
    }

    if (usesCores) {
        if (facts.usableCore.empty()) {
            plan.refusal =
                missingCoreMessage(system, facts.packages ? *facts.packages : InstallPackages{});
            return plan;
        }
        argv.push_back("-L");
        argv.push_back(facts.usableCore);
    }

    // The core the command loads: the last one its options name, as RetroArch takes the last.
    for (size_t i = 1; i + 1 < argv.size(); ++i) {
        if (argv[i] == "-L" || argv[i] == "--libretro") plan.core = coreOfLibrary(argv[i + 1]);
    }
    if (plan.core.empty()) plan.core = facts.engine.empty() ? facts.runnerCore : facts.engine;

    if (system.passGame) {
        std::string argument;
        const bool byPath = mode != "name" && mode != "id";
        if (mode == "name") {
            argument = game.title;
        } else if (mode == "id") {
            // Trimmed before the quotes go, so blanks inside quotes survive.
            argument = platform::trim(firstLineOf(plan.romPath));
            std::erase(argument, '"');
            if (argument.empty()) {
                plan.refusal = "Put the game's title ID (like PCSE00120) inside " + shownFile;
                return plan;
            }
        } else {
            argument = system.inside.empty() ? plan.romPath : plan.romPath + "/" + system.inside;
        }
        // An emulator reads such an argument as one of its options, not as the game.
        if (!argument.empty() && argument[0] == '-') {
            plan.refusal = "Can't start " + shownFile +
                           ": the emulator would read its name as an option (it begins with -)";
            return plan;
        }
        // The title and the title ID are no paths: their '/' stays as it is.
        if (byPath) plan.command.gameArgument = static_cast<int>(argv.size());
        argv.push_back(argument);
        if (facts.resume && (!facts.engine.empty() || !facts.runnerCore.empty())) {
            argv.push_back("--resume");
        }
    }

    const std::string unsafe = platform::launchRefusal(plan.command);
    if (!unsafe.empty()) {
        plan.refusal = "Can't start " + shownFile + ": " + unsafe;
        return plan;
    }

    plan.cheatPath = cheatPathFor(system, game, facts, plan.emulatorFile, isDefault);
    plan.writesSessionFile = lowerFile == "quorvex-dolphin.nro" || lowerFile == "quorvex-dolphin";
    return plan;
}

}  // namespace library
