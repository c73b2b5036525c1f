/*
 * Finds the save files that belong to a game, from one reading of the save folders. The read step
 * first gathers the known core and ROM folder keys, then walks each save folder up to two levels
 * down and files every name with a save suffix under its stem. A later take looks up the game's
 * stem, works out which content folder and cores the game has, and keeps the files whose folder
 * fits them. Files handed out are remembered, so the order of the takes matters when two games
 * share a stem.
 */
#include "tools/game_saves.h"

#include <cctype>

#include "library/emulator_choice.h"
#include "library/journal.h"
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
    // With the eleven states below, each with its picture, this makes 26 suffixes. Slot 0 is the
    // plain ".state", so the numbered ones begin at 1.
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
    // A name without letters or digits gives an empty key, which callers keep out of the sets of
    // known keys. The unsigned char matters: isalnum and tolower are undefined for negative
    // values.
    std::string key;
    for (unsigned char c : name) {
        if (std::isalnum(c)) key += static_cast<char>(std::tolower(c));
    }
    return key;
}

bool listsAsFile(platform::EntryKind kind) {
    return kind == platform::EntryKind::File || kind == platform::EntryKind::Link;
}

}  // namespace

// Adds the key of each name the core goes by, so a folder under any of them is recognised. It
// needs coreNames_, which read therefore fills before its first call.
void GameSaves::addCoreKeys(const std::string& core, std::set<std::string>& keys) const {
    if (core.empty()) return;
    for (const std::string& name : coreNames_.namesOf(core)) {
        const std::string key = folderKey(name);
        if (!key.empty()) keys.insert(key);
    }
}

GameSaves GameSaves::read() {
    GameSaves saves;
    saves.systems_ = library::readSystems();
    saves.coreNames_ = library::RetroArchCoreNames::read();
    for (auto& [key, entry] : library::readStoredRecords()) {
        // Kept also when the emulator is 0 but the change mark is set.
        if (entry.emulator != 0 || entry.emulator_changed != 0)
            saves.chosen_.emplace(key, std::move(entry));
    }
    // The core keys must be complete before the folders are walked, as the walk enters a
    // second-level folder only when its key is among them.
    for (const auto& [core, names] : saves.coreNames_.infoNames())
        saves.addCoreKeys(core, saves.coreKeys_);
    for (const library::System& system : saves.systems_) {
        const std::string content = folderKey(platform::fileName(system.romFolder));
        if (!content.empty()) saves.contentKeys_.insert(content);
        for (const std::string& core : platform::splitFields(system.core, ';'))
            saves.addCoreKeys(platform::trim(core), saves.coreKeys_);
        saves.addCoreKeys(library::coreOfEmulator(system, system.emulator), saves.coreKeys_);
        for (const std::string& alternative : system.alternatives)
            saves.addCoreKeys(library::coreOfEmulator(system, alternative), saves.coreKeys_);
    }

    const auto addFiles = [&saves](const std::string& folder, const Place& place,
                                   const std::vector<platform::FolderEntry>& entries) {
        for (const platform::FolderEntry& entry : entries) {
            if (listsAsFile(entry.kind) && isFolderEntryName(entry.name))
                saves.add(folder, entry.name, place);
        }
    };
    for (const char* root : platform::kGameSaveFolders) {
        std::vector<platform::FolderEntry> entries;
        if (!platform::listFolderEntries(platform::mapPath(root), entries, true)) continue;
        addFiles(root, {}, entries);
        for (const platform::FolderEntry& entry : entries) {
            if (entry.kind != platform::EntryKind::Folder || !isFolderEntryName(entry.name))
                continue;
            const std::string folder = std::string(root) + "/" + entry.name;
            // A file in "saves/gbc" gets the place {"gbc", ""}; one in "saves/gbc/Gambatte" gets
            // {"gbc", "gambatte"}.
            const Place outer{folderKey(entry.name), ""};
            std::vector<platform::FolderEntry> inner;
            if (!platform::listFolderEntries(platform::mapPath(folder), inner, false)) continue;
            addFiles(folder, outer, inner);
            // RetroArch sorting by content folder and by core: a core's folder in a content
            // folder's.
            for (const platform::FolderEntry& core : inner) {
                const std::string key = folderKey(core.name);
                if (core.kind != platform::EntryKind::Folder || !isFolderEntryName(core.name) ||
                    saves.coreKeys_.count(key) == 0)
                    continue;
                const std::string coreFolder = folder + "/" + core.name;
                std::vector<platform::FolderEntry> files;
                if (platform::listFolderEntries(platform::mapPath(coreFolder), files, false))
                    addFiles(coreFolder, {outer.outer, key}, files);
            }
        }
    }
    return saves;
}

void GameSaves::add(const std::string& folder, const std::string& name, const Place& place) {
    static const std::vector<std::string> suffixes = saveSuffixes();
    // Recorded before any file is listed, so take can look up the folder of every listed file with
    // at(). Later files of the same folder leave the entry as it is.
    places_.emplace(folder, place);
    for (const std::string& suffix : suffixes) {
        // The name must be longer than the suffix: a file called just ".srm" has no stem and is
        // not listed. The loop goes on after a match, since another suffix may fit too.
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        byStem_[name.substr(0, name.size() - suffix.size())].push_back({folder, name, suffix});
    }
}

GameSaves::GameFolders GameSaves::foldersOf(const std::string& romFolder,
                                            const std::string& file) const {
    GameFolders game;
    const std::string key = library::gameKey(romFolder, file);
    const size_t slash = key.rfind('/');
    game.content = folderKey(platform::fileName(key.substr(0, slash)));
    const auto chosen = chosen_.find(key);
    // Several systems may share a ROM folder, so the cores of all of them are gathered. The
    // system's own emulator counts even when another was chosen for the game, as older saves may
    // lie in its folder.
    for (const library::System& system : systems_) {
        if (system.romFolder != romFolder) continue;
        addCoreKeys(library::coreOfEmulator(system, system.emulator), game.cores);
        if (chosen == chosen_.end()) continue;
        const int32_t index = library::chosenEmulatorIndex(system, chosen->second);
        addCoreKeys(library::coreOfEmulator(system, library::listedEmulator(system, index)),
                    game.cores);
    }
    for (const std::string& core : library::coresRunIn(key)) addCoreKeys(core, game.cores);
    return game;
}

// The order of the tests decides. In a core folder inside a content folder both names must fit. A
// single subfolder with an unknown key is open to any game, while a known one must match the
// game's content folder or one of its cores, as either kind of name may stand there.
bool GameSaves::holds(const Place& place, const GameFolders& game) const {
    if (place.outer.empty()) return true;
    if (!place.inner.empty())
        return place.outer == game.content && game.cores.count(place.inner) > 0;
    if (coreKeys_.count(place.outer) == 0 && contentKeys_.count(place.outer) == 0) return true;
    return place.outer == game.content || game.cores.count(place.outer) > 0;
}

std::vector<GameSave> GameSaves::named(const std::string& stem) const {
    const auto found = byStem_.find(stem);
    return found == byStem_.end() ? std::vector<GameSave>{} : found->second;
}

std::vector<GameSave> GameSaves::take(const std::string& romFolder, const std::string& file) {
    std::vector<GameSave> files;
    const auto found = byStem_.find(fileStem(platform::fileName(file)));
    if (found == byStem_.end()) return files;
    const GameFolders game = foldersOf(romFolder, file);
    for (const GameSave& save : found->second) {
        // The place is tested first, so a file refused for this game is not marked as given and
        // stays available to the game it fits. The mark is the full path without the stem, so a
        // file listed under two stems still counts as one.
        if (holds(places_.at(save.folder), game) &&
            given_.insert(save.folder + "/" + save.name).second)
            files.push_back(save);
    }
    return files;
}

}  // namespace tools
