#include "tools/game_saves.h"

#include "platform/data_paths.h"
#include "platform/folder_listing.h"
#include "platform/path_mapping.h"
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

}  // namespace

GameSaves GameSaves::read() {
    GameSaves saves;
    for (const char* root : platform::kGameSaveFolders) {
        std::vector<platform::FolderEntry> entries;
        if (!platform::listFolderEntries(platform::mapPath(root), entries, true)) continue;
        for (const platform::FolderEntry& entry : entries) {
            if (!isFolderEntryName(entry.name)) continue;
            if (entry.kind == platform::EntryKind::File) saves.add(root, entry.name);
            if (entry.kind != platform::EntryKind::Folder) continue;
            const std::string folder = std::string(root) + "/" + entry.name;
            std::vector<platform::FolderEntry> inner;
            if (!platform::listFolderEntries(platform::mapPath(folder), inner, false)) continue;
            for (const platform::FolderEntry& file : inner) {
                if (file.kind == platform::EntryKind::File && isFolderEntryName(file.name))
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

std::vector<GameSave> GameSaves::take(const std::string& stem) {
    std::vector<GameSave> files;
    const auto found = byStem_.find(stem);
    if (found == byStem_.end()) return files;
    for (const GameSave& save : found->second) {
        if (given_.insert(save.folder + "/" + save.name).second) files.push_back(save);
    }
    byStem_.erase(found);
    return files;
}

}  // namespace tools
