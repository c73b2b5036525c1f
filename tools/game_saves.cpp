#include "tools/game_saves.h"

#include <cctype>

#include "library/emulator_choice.h"
#include "library/systems_file.h"
#include "platform/data_paths.h"
#include "platform/folder_listing.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"
#include "tools/name_fixer.h"

namespace tools {

namespace {

// How the emulators name a game's files after its stem: RetroArch's save, its clock, its save
// states in slots 0 to 9 and the automatic one, each with its picture; the runner's and the
// engines' resume state and the note of the device that made it.
std::vector<std::string> saveSuffixes() {
    std::vector<std::string> suffixes = {".srm", ".rtc", ".auto", ".auto.from"};
    std::vector<std::string> states = {".state", ".state.auto"};
    for (char slot = '1'; slot <= '9'; ++slot) states.push_back(std::string(".state") + slot);
    for (const std::string& state : states) {
        suffixes.push_back(state);
        suffixes.push_back(state + ".png");
    }
    return suffixes;
}

// A folder's name as it is compared with a core's or a ROM folder's: its letters and digits in
// lower case, so that RetroArch's "Genesis Plus GX" meets the core genesis_plus_gx and
// "PCSX-ReARMed" pcsx_rearmed.
std::string folderKey(const std::string& name) {
    std::string key;
    for (unsigned char c : name) {
        if (std::isalnum(c)) key += static_cast<char>(std::tolower(c));
    }
    return key;
}

// The names a core's folder may have: the core's own, and the name it gives itself in
// RetroArch where that differs (the mednafen cores call themselves Beetle).
void addCoreKeys(const std::string& core, std::set<std::string>& keys) {
    const std::string name = platform::trim(core);
    if (name.empty()) return;
    keys.insert(folderKey(name));
    const std::string mednafen = "mednafen_";
    if (name.compare(0, mednafen.size(), mednafen) == 0)
        keys.insert("beetle" + folderKey(name.substr(mednafen.size())));
    if (name == "mednafen_wswan") keys.insert("beetlewonderswan");
    if (name == "mednafen_ngp") keys.insert("beetleneopop");
    if (name.compare(0, 13, "bsnes_mercury") == 0) keys.insert("bsnesmercury");
}

// The cores that arguments load ("-L cores/gambatte_libretro.dll").
void addArgumentCores(const std::string& arguments, std::set<std::string>& keys) {
    for (const std::string& word : platform::splitFields(arguments, ' ')) {
        const std::string file = platform::fileName(word);
        const size_t libretro = file.find("_libretro");
        if (libretro != std::string::npos && libretro > 0)
            addCoreKeys(file.substr(0, libretro), keys);
    }
}

// The names of the subfolders that hold a system's games' files: its ROM folder's, its cores',
// its engines'.
std::set<std::string> folderKeysOf(const library::System& system) {
    std::set<std::string> keys;
    const std::string content = folderKey(platform::fileName(system.romFolder));
    if (!content.empty()) keys.insert(content);
    for (const std::string& core : platform::splitFields(system.core, ';')) addCoreKeys(core, keys);
    addArgumentCores(system.args, keys);
    for (const std::string& arguments : system.altArgs) addArgumentCores(arguments, keys);
    std::vector<std::string> emulators = system.alternatives;
    emulators.push_back(system.emulator);
    for (const std::string& emulator : emulators) {
        const std::string engine = library::coreFromCorePath(emulator);
        if (!engine.empty()) keys.insert(folderKey(engine));
    }
    return keys;
}

bool listsAsFile(platform::EntryKind kind) {
    return kind == platform::EntryKind::File || kind == platform::EntryKind::Link;
}

}  // namespace

GameSaves GameSaves::read() {
    GameSaves saves;
    std::vector<std::pair<std::string, std::set<std::string>>> systemKeys;
    for (const library::System& system : library::readSystems())
        systemKeys.emplace_back(system.romFolder, folderKeysOf(system));
    for (const char* root : platform::kGameSaveFolders) {
        std::vector<platform::FolderEntry> entries;
        if (!platform::listFolderEntries(platform::mapPath(root), entries, true)) continue;
        for (const platform::FolderEntry& entry : entries) {
            if (!isFolderEntryName(entry.name)) continue;
            if (listsAsFile(entry.kind)) saves.add(root, entry.name);
            if (entry.kind != platform::EntryKind::Folder) continue;
            const std::string folder = std::string(root) + "/" + entry.name;
            const std::string key = folderKey(entry.name);
            for (const auto& [romFolder, keys] : systemKeys) {
                if (keys.count(key) > 0) saves.romFoldersOf_[folder].insert(romFolder);
            }
            std::vector<platform::FolderEntry> inner;
            if (!platform::listFolderEntries(platform::mapPath(folder), inner, false)) continue;
            for (const platform::FolderEntry& file : inner) {
                if (listsAsFile(file.kind) && isFolderEntryName(file.name))
                    saves.add(folder, file.name);
            }
        }
    }
    return saves;
}

void GameSaves::add(const std::string& folder, const std::string& name) {
    static const std::vector<std::string> suffixes = saveSuffixes();
    for (const std::string& suffix : suffixes) {
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        byStem_[name.substr(0, name.size() - suffix.size())].push_back({folder, name, suffix});
    }
}

bool GameSaves::holdsGamesOf(const std::string& folder, const std::string& romFolder) const {
    const auto named = romFoldersOf_.find(folder);
    return named == romFoldersOf_.end() || named->second.count(romFolder) > 0;
}

std::vector<GameSave> GameSaves::find(const std::string& romFolder, const std::string& stem) const {
    std::vector<GameSave> files;
    const auto found = byStem_.find(stem);
    if (found == byStem_.end()) return files;
    for (const GameSave& save : found->second) {
        if (holdsGamesOf(save.folder, romFolder)) files.push_back(save);
    }
    return files;
}

std::vector<GameSave> GameSaves::take(const std::string& romFolder, const std::string& stem) {
    std::vector<GameSave> files;
    for (const GameSave& save : find(romFolder, stem)) {
        if (given_.insert(save.folder + "/" + save.name).second) files.push_back(save);
    }
    return files;
}

}  // namespace tools
