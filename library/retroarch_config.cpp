#include "library/retroarch_config.h"

#include <cerrno>
#include <map>

#include "platform/data_paths.h"
#include "platform/file_error_words.h"
#include "platform/file_shims.h"
#include "platform/folder_listing.h"
#include "platform/log.h"
#include "platform/no_replace_rename.h"
#include "platform/path_mapping.h"
#include "platform/replace_file.h"
#include "platform/text_utils.h"

namespace library {

namespace {

// The settings file holds four short lines under its comment.
constexpr size_t kConfigFileBytes = 64 * 1024;

bool fitsQuotes(const std::string& path) {
    return path.find_first_of("\"\r\n") == std::string::npos;
}

// The folders a settings file of ours names, when the file is exactly the text that
// retroArchConfigText writes for them: the program's own, as it wrote it. False for any other
// text: the user's edit.
bool ownConfigFolders(const std::string& text, std::string& saves, std::string& states) {
    std::map<std::string, std::string> values = platform::iniValues(text);
    saves = platform::unquoted(values["savefile_directory"]);
    states = platform::unquoted(values["savestate_directory"]);
    return !saves.empty() && !states.empty() && retroArchConfigText(saves, states) == text;
}

// Whether each system that starts the Store's RetroArch hands it the settings file.
bool storeRetroArchReadsOurSettings(const std::vector<System>& systems) {
    const std::string program = "sdmc:/emulators/retroarch/retroarch";
    const std::string option = std::string("--appendconfig=") + platform::kRetroArchConfigFile;
    const auto passes = [&](const std::string& emulator, const std::string& arguments) {
        const std::string path = platform::lowerCased(emulator);
        return (path != program && path != program + ".exe") ||
               arguments.find(option) != std::string::npos;
    };
    for (const System& system : systems) {
        if (!passes(system.emulator, system.args)) return false;
        for (size_t i = 0; i < system.alternatives.size(); ++i) {
            const std::string arguments = i < system.altArgs.size() ? system.altArgs[i] : "";
            if (!passes(system.alternatives[i], arguments)) return false;
        }
    }
    return true;
}

// Moves the files of `from` and of its subfolders two levels down (RetroArch's content folder,
// then its core's) into `to`, each only onto a free name; counts the moved and the kept.
void moveSavesInto(const std::string& from, const std::string& to, int level, size_t& moved,
                   size_t& kept) {
    std::vector<platform::FolderEntry> entries;
    if (!platform::listFolderEntries(platform::mapPath(from), entries, level == 0)) return;
    for (const platform::FolderEntry& entry : entries) {
        const std::string source = from + "/" + entry.name;
        const std::string target = to + "/" + entry.name;
        if (entry.kind == platform::EntryKind::Folder) {
            if (level >= 2) continue;
            platform::makeDir(platform::mapPath(target).c_str(), 0755);
            moveSavesInto(source, target, level + 1, moved, kept);
            continue;
        }
        if (entry.kind != platform::EntryKind::File && entry.kind != platform::EntryKind::Link)
            continue;
        if (platform::renamePathNoReplace(source.c_str(), target.c_str()) == 0) {
            ++moved;
            continue;
        }
        const int error = errno;
        ++kept;
        platform::logLine("RetroArch's %s stays beside its program: %s", source.c_str(),
                          error == EEXIST ? "the data folder's RetroArch folder has its name"
                                          : platform::fileErrorWords(error, "the file").c_str());
    }
}

}  // namespace

std::string retroArchConfigText(const std::string& saves, const std::string& states) {
    if (!fitsQuotes(saves) || !fitsQuotes(states)) return "";
    // The "in content dir" switches win over the folders in RetroArch, so a user's own setting
    // of them would put the files beside the games, where no backup looks.
    return "# Quorvex starts RetroArch with this file on top of your own retroarch.cfg, so that\n"
           "# saves and save states land in Quorvex's data folder, where its backups and cloud\n"
           "# saves take them. Delete the file to have it written again.\n"
           "savefile_directory = \"" +
           saves + "\"\nsavestate_directory = \"" + states +
           "\"\nsavefiles_in_content_dir = \"false\"\nsavestates_in_content_dir = \"false\"\n";
}

void moveStoreRetroArchSaves(const std::vector<System>& systems) {
    platform::FileStat status;
    if (platform::statPath(platform::kStoreRetroArchSavesMovedFile, &status) == 0) return;
    if (platform::statPath(platform::kStoreRetroArchSavesFolder, &status) != 0 &&
        platform::statPath(platform::kStoreRetroArchStatesFolder, &status) != 0)
        return;
    if (!storeRetroArchReadsOurSettings(systems)) return;
    size_t moved = 0;
    size_t kept = 0;
    moveSavesInto(platform::kStoreRetroArchSavesFolder, platform::kRetroArchSavesFolder, 0, moved,
                  kept);
    moveSavesInto(platform::kStoreRetroArchStatesFolder, platform::kRetroArchStatesFolder, 0, moved,
                  kept);
    if (moved + kept > 0) {
        platform::logLine(
            "RetroArch's saves and states beside its program: %zu moved into the data folder's "
            "RetroArch folder, %zu stay where they are",
            moved, kept);
    }
    platform::replaceFileContents(platform::mapPath(platform::kStoreRetroArchSavesMovedFile),
                                  "RetroArch's saves and states beside its program were moved\n");
}

void writeRetroArchConfig() {
    const std::string saves = platform::nativePath(platform::kRetroArchSavesFolder);
    const std::string states = platform::nativePath(platform::kRetroArchStatesFolder);
    // RetroArch passes over a folder that isn't there and keeps the files in the user's home.
    platform::makeDir(platform::nativePath("sdmc:/retroarch").c_str(), 0755);
    platform::makeDir(saves.c_str(), 0755);
    platform::makeDir(states.c_str(), 0755);
    std::string old;
    const platform::StoredRead read =
        platform::readStoredText(platform::kRetroArchConfigFile, old, kConfigFileBytes);
    if (read.found == platform::FileFound::unreadable) return;
    std::string oldSaves;
    std::string oldStates;
    if (read.found == platform::FileFound::read) {
        if (!ownConfigFolders(old, oldSaves, oldStates)) return;
        if (oldSaves == saves && oldStates == states) return;
    }
    const std::string file = platform::mapPath(platform::kRetroArchConfigFile);
    const std::string text = retroArchConfigText(saves, states);
    if (!text.empty()) {
        if (platform::replaceFileContents(file, text) && !oldSaves.empty()) {
            platform::logLine("retroarch/quorvex.cfg named the data folder at %s: it names %s now",
                              oldSaves.c_str(), saves.c_str());
        }
        return;
    }
    // Left as it is, it would have RetroArch keep the files in another data folder.
    if (!oldSaves.empty()) platform::removePath(platform::kRetroArchConfigFile);
    platform::logLine(
        "retroarch/quorvex.cfg can't be written: the data folder's path %s holds a '\"' or a "
        "line break, so RetroArch keeps saves and states where its own settings say",
        saves.c_str());
}

}  // namespace library
