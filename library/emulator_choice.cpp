/*
 * Works out which emulator a game uses and which core that emulator runs. A stored choice is an
 * index into the default followed by the alternatives, backed by an identity text; the index is
 * first corrected by that identity, then the path is checked on disk and replaced by a fall-back
 * if missing. Core names are read from the emulator's path where possible, and otherwise from the
 * system's core list or arguments.
 */
#include "library/emulator_choice.h"

#include "platform/argument_split.h"
#include "platform/file_shims.h"
#include "platform/folder_trees.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"

namespace library {

namespace {

using platform::fileName;
using platform::lowerCased;
using platform::trim;

const std::string runnerPrefix = "pellion-";

bool exists(const std::string& path) {
    platform::FileStat status;
    return platform::statPath(path.c_str(), &status) == 0;
}

// A program name without its four-character extension (".nro", ".exe"); empty when nothing
// would be left. Runner programs on this platform have no extension at all, and such a name
// is taken whole.
std::string programStem(const std::string& name) {
    if (name.find('.') == std::string::npos) return name;
    // "mgba.nro" gives "mgba"; a name of four characters or fewer, such as ".nro", gives an empty
    // text.
    return name.size() > 4 ? name.substr(0, name.size() - 4) : "";
}

// The core of a "pellion-<core>" runner file name, else empty.
std::string runnerFileCore(const std::string& name) {
    // The comparison is case-sensitive, so a caller that wants any case must lower-case the name
    // first, as emulatorIdentity does.
    if (name.compare(0, runnerPrefix.size(), runnerPrefix) != 0) return "";
    return programStem(name.substr(runnerPrefix.size()));
}

bool isPlainRunner(const std::string& lowerName) {
    return lowerName == "pellion.exe" || lowerName == "pellion";
}

const System* systemOf(const std::vector<System>& systems, const Game& game) {
    if (game.system < 0 || static_cast<size_t>(game.system) >= systems.size()) return nullptr;
    return &systems[static_cast<size_t>(game.system)];
}

}  // namespace

const std::string& listedEmulator(const System& system, int32_t index) {
    // Index 2 gives alternatives[1]; 0, negative and too large indexes give the default. The
    // result refers into the system and lives only as long as it does.
    return index >= 1 && static_cast<size_t>(index) <= system.alternatives.size()
               ? system.alternatives[static_cast<size_t>(index) - 1]
               : system.emulator;
}

std::string coreFromCorePath(const std::string& path) {
    if (path.compare(0, platform::coresPrefix.size(), platform::coresPrefix) != 0) return "";
    return programStem(fileName(path));
}

std::string coreOfLibrary(const std::string& libraryPath) {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // the name.
    const std::string name = libraryPath.substr(libraryPath.find_last_of("/\\") + 1);
    const size_t cut = name.find("_libretro");
    return cut == std::string::npos ? "" : name.substr(0, cut);
}

// The path is asked first, because an engine or a "pellion-<core>" name fixes the core whatever
// systems.ini says. Only then do the core list, for the default, and the arguments count.
std::string coreOfEmulator(const System& system, const std::string& emulatorPath) {
    const std::string engine = coreFromCorePath(emulatorPath);
    if (!engine.empty()) return engine;
    const std::string fileCore = runnerFileCore(fileName(emulatorPath));
    if (!fileCore.empty()) return fileCore;
    const bool isDefault = emulatorPath == system.emulator;
    if (isDefault && !system.core.empty())
        return trim(system.core.substr(0, system.core.find(';')));
    const std::string* arguments = isDefault ? &system.args : nullptr;
    for (size_t k = 0; !isDefault && k < system.alternatives.size(); ++k) {
        if (system.alternatives[k] != emulatorPath) continue;
        // altArgs runs parallel to alternatives but may be shorter; an alternative without an
        // entry has no arguments and so no core.
        if (k < system.altArgs.size()) arguments = &system.altArgs[k];
        break;
    }
    if (!arguments) return "";
    // The last core named wins, as the last -L does in RetroArch.
    std::string core;
    for (const std::string& word : platform::splitArguments(*arguments)) {
        const std::string named = coreOfLibrary(word);
        if (!named.empty()) core = named;
    }
    return core;
}

// Returns a library path rather than a core name; coreNameFor turns it back with coreOfLibrary.
// Blank items, as in "a; ;b", are skipped.
std::string firstUsableCore(const std::string& coreList) {
    for (const std::string& item : platform::splitFields(coreList, ';')) {
        const std::string core = trim(item);
        if (core.empty()) continue;
        std::string path = platform::findCoreDll(core);
        if (!path.empty()) return path;
    }
    return "";
}

std::string coreNameFor(const std::vector<System>& systems, const Game& game,
                        const std::string& emulatorPath) {
    const std::string name = fileName(emulatorPath);
    // Case-sensitive here, unlike the identity text: a "Pellion-" file runs no known core.
    const std::string fileCore = runnerFileCore(name);
    if (!fileCore.empty()) return fileCore;
    const System* system = systemOf(systems, game);
    // The system's core list applies only to the plain runner as the default emulator. Unlike
    // coreOfEmulator, which takes the first core listed, this takes the first one found installed.
    if (!system || !isPlainRunner(lowerCased(name)) || system->core.empty() ||
        emulatorPath != system->emulator) {
        return "";
    }
    return coreOfLibrary(firstUsableCore(system->core));
}

// Stored texts are compared with this result, so changing its format would stop saved choices from
// being recognised. Lower-casing the file name keeps a change of case from altering the identity,
// except for engine names, which keep theirs.
std::string emulatorIdentity(const System& system, const std::string& emulatorPath) {
    const std::string engine = coreFromCorePath(emulatorPath);
    if (!engine.empty()) return "engine:" + engine;
    const std::string name = lowerCased(fileName(emulatorPath));
    const std::string fileCore = runnerFileCore(name);
    if (!fileCore.empty()) return "pellion:" + fileCore;
    if (isPlainRunner(name)) {
        return "pellion:" + trim(system.core.substr(0, system.core.find(';')));
    }
    const size_t libretro = name.find("_libretro");
    // "mgba_libretro.so" becomes "retroarch:mgba", whatever folder it lies in.
    if (libretro != std::string::npos) return "retroarch:" + name.substr(0, libretro);
    return name.substr(0, name.find_last_of('.'));
}

int32_t chosenEmulatorIndex(const System& system, const LibraryEntry& entry) {
    // systems.ini may have moved the chosen emulator since it was chosen: its identity finds
    // it again.
    if (entry.emulator_changed == 0 || entry.emulator_name.empty() ||
        emulatorIdentity(system, listedEmulator(system, entry.emulator)) == entry.emulator_name)
        return entry.emulator;
    // Position 0, the default, is searched too, and the first match wins. If a choice stored as 1
    // has had another emulator inserted before it, its identity now matches at 2. With no match
    // the stored index stands.
    for (size_t i = 0; i <= system.alternatives.size(); ++i) {
        const auto index = static_cast<int32_t>(i);
        if (emulatorIdentity(system, listedEmulator(system, index)) == entry.emulator_name)
            return index;
    }
    return entry.emulator;
}

std::string chosenEmulator(const std::vector<System>& systems, Library& library, const Game& game) {
    const System* system = systemOf(systems, game);
    if (!system) return "";
    // operator[] adds an entry for a game that has none, but nothing is written to disk unless the
    // index changes below.
    LibraryEntry& entry = library.entries[gameKey(system->romFolder, game.file)];
    const int32_t index = chosenEmulatorIndex(*system, entry);
    // The index follows the emulator that systems.ini moved.
    if (index != entry.emulator) {
        entry.emulator = index;
        library.save();
    }
    return listedEmulator(*system, index);
}

bool emulatorInstalled(const std::string& emulatorPath) {
    return exists(emulatorPath);
}

// A fall-back is returned without being stored, so the game goes back to its chosen emulator once
// that file exists again.
std::string resolveEmulator(const std::vector<System>& systems, Library& library,
                            const Game& game) {
    const System* system = systemOf(systems, game);
    if (!system) return "";
    const std::vector<std::string>& alternatives = system->alternatives;
    const std::string chosen = chosenEmulator(systems, library, game);
    if (exists(chosen)) return chosen;
    if (exists(system->emulator)) return system->emulator;
    for (const std::string& alternative : alternatives) {
        if (exists(alternative)) return alternative;
    }
    return chosen;
}

}  // namespace library
