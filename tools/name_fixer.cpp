#include "tools/name_fixer.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <utility>

#include "platform/data_paths.h"
#include "platform/file_error_words.h"
#include "platform/file_shims.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"
#include "tools/dat_file.h"
#include "tools/game_file_crc.h"

namespace tools {

const std::set<std::string> skipExtensions = {
    "cue", "bin",  "gdi", "m3u", "ccd",  "img", "sub", "chd",
    "rvz", "ciso", "cso", "gcz", "wbfs", "7z",  "pbp", "scummvm",
};

namespace {

// Above this a file is matched by its size alone: reading a disc image whole would hold the
// check up for minutes.
const int64_t crcLimitBytes = 67108864;

struct FixFile {
    size_t system = 0;  // index into the run's FixSystem list
    std::string name;
    std::string ext;  // lower case
};

struct Match {
    const DatRom* rom = nullptr;
    bool sizeOnly = false;
};

void scanFolder(const FixSystem& system, size_t index, std::vector<FixFile>& files) {
    DIR* folder = platform::openDir(system.folder.c_str());
    if (!folder) return;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos) continue;
        const std::string ext = platform::lowerCased(name.substr(dot + 1));
        if (skipExtensions.count(ext)) continue;
        bool accepted = false;
        for (const std::string& wanted : system.extensions) accepted = accepted || wanted == ext;
        if (accepted) files.push_back({index, name, ext});
    }
    closedir(folder);
}

Match findMatch(const DatIndex& dat, const std::string& path, const std::string& ext,
                const std::atomic<bool>& cancel) {
    uint32_t crc = 0;
    if (ext == "zip") {
        int64_t size = 0;
        if (!firstZipEntry(path, crc, size)) return {};
        return {dat.findByCrc(crc, size), false};
    }
    platform::FileStat status;
    if (platform::statPath(path.c_str(), &status) != 0 || !status.isFile) return {};
    if (status.size <= 0) return {};
    if (status.size > crcLimitBytes) return {dat.findOnlyBySize(status.size), true};
    if (!fileCrc32(path, crc, &cancel)) return {};
    return {dat.findByCrc(crc, status.size), false};
}

// Whether newName is taken in the folder for a rename of its file `name`. Where the file system
// ignores letter case (Windows), a name that differs from the file's own only in case finds the
// file itself: it is taken only when another entry has it.
bool nameTaken(const std::string& folder, const std::string& name, const std::string& newName) {
    platform::FileStat status;
    if (platform::statPath((folder + "/" + newName).c_str(), &status) != 0) return false;
    const std::string wanted = platform::lowerCased(newName);
    if (platform::lowerCased(name) != wanted) return true;
    DIR* entries = platform::openDir(folder.c_str());
    if (!entries) return true;
    bool taken = false;
    while (const dirent* entry = readdir(entries)) {
        const std::string other = entry->d_name;
        if (other == newName || (other != name && platform::lowerCased(other) == wanted)) {
            taken = true;
            break;
        }
    }
    closedir(entries);
    return taken;
}

// "a", "a and b", or "a, b and 3 more": a toast names a few and counts the rest.
std::string someOf(const std::vector<std::string>& names) {
    if (names.empty()) return "";
    if (names.size() == 1) return names[0];
    if (names.size() == 2) return names[0] + " and " + names[1];
    return names[0] + ", " + names[1] + " and " + std::to_string(names.size() - 2) + " more";
}

bool hasPathSeparator(const std::string& name) {
    return name.find('/') != std::string::npos || name.find('\\') != std::string::npos;
}

}  // namespace

bool isFolderEntryName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c == '/' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool isPlainFileName(const std::string& name) {
    if (!isFolderEntryName(name) || name[0] == '.') return false;
    return name.find_first_of("\\:*?\"<>|") == std::string::npos;
}

std::string fileStem(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string datNameStem(const std::string& name, const std::vector<std::string>& extensions) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name;
    const std::string suffix = platform::lowerCased(name.substr(dot + 1));
    if (std::find(extensions.begin(), extensions.end(), suffix) != extensions.end())
        return name.substr(0, dot);
    const bool shortWord =
        !suffix.empty() && suffix.size() <= 4 &&
        std::all_of(suffix.begin(), suffix.end(),
                    [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }) &&
        std::any_of(suffix.begin(), suffix.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return shortWord ? name.substr(0, dot) : name;
}

void NameFixer::start(std::vector<FixSystem> systems) {
    if (running) return;
    // The last check's worker raises `finished` as its very last step: joined first, it can't
    // raise it again after the reset below.
    join();
    results.clear();
    savesBlocked.clear();
    emptyDats.clear();
    datsSought.clear();
    unusedDats.clear();
    datsFound = 0;
    finished = false;
    job_.start([this, systems = std::move(systems)] { run(systems); });
}

std::string NameFixer::current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
}

void NameFixer::join() {
    job_.join();
}

void NameFixer::run(const std::vector<FixSystem>& systems) {
    std::map<std::string, DatIndex> dats;
    std::vector<FixFile> files;
    std::vector<std::string> unreadDats;
    DatLookup lookup;
    std::vector<DatSought> sought;
    for (size_t i = 0; i < systems.size(); i++) {
        const std::string& folder = systems[i].folder;
        sought.push_back({folder.substr(folder.rfind('/') + 1) + ".dat", systems[i].name});
        const std::string datPath = lookup.find(systems[i].name, folder);
        if (datPath.empty()) continue;
        DatIndex& dat = dats[systems[i].folder] = DatIndex(readDatFile(datPath));
        if (dat.roms().empty()) {
            const std::string name = datPath.substr(datPath.rfind('/') + 1);
            if (std::find(unreadDats.begin(), unreadDats.end(), name) == unreadDats.end())
                unreadDats.push_back(name);
            continue;
        }
        datsFound++;
        scanFolder(systems[i], i, files);
    }
    total = static_cast<int32_t>(files.size());

    std::vector<FixRename> proposals;
    // The names the proposals so far give, per folder, in lower case: where the file system
    // ignores letter case (Windows) two names that differ only in case are one file. A later
    // file the DAT names the same (an identical copy) keeps its name, so that the preview shows
    // only renames that Rename all does.
    std::set<std::pair<std::string, std::string>> given;
    for (const FixFile& file : files) {
        if (cancel) break;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            current_ = file.name;
        }
        if (onFileStart) onFileStart(file.name);
        const std::string& folder = systems[file.system].folder;
        const Match match = findMatch(dats[folder], folder + "/" + file.name, file.ext, cancel);
        checked++;
        if (!match.rom) continue;
        const std::string datStem = datNameStem(match.rom->name, systems[file.system].extensions);
        if (datStem == fileStem(file.name)) continue;
        const std::string newName = datStem + "." + file.ext;
        // A DAT name is outside input: it may only name a file of this very folder, and one
        // that fits the undo record.
        if (hasPathSeparator(match.rom->name) || !isPlainFileName(newName)) continue;
        if (!isFolderEntryName(file.name)) continue;
        if (nameTaken(folder, file.name, newName)) continue;
        if (!given.emplace(folder, platform::lowerCased(newName)).second) continue;
        proposals.push_back({folder, file.name, newName, match.sizeOnly});
    }
    if (!cancel) {
        results = std::move(proposals);
        savesBlocked = savesThatCantFollow(results);
    }
    emptyDats = std::move(unreadDats);
    if (datsFound == 0) {
        datsSought = std::move(sought);
        for (const DatFile& dat : lookup.unused()) {
            const std::string named = dat.header.name.empty()
                                          ? "no set name in its header"
                                          : "named \"" + dat.header.name + "\" in its header";
            platform::logLine("name check: %s (%s) fits none of the systems", dat.fileName.c_str(),
                              named.c_str());
            unusedDats.push_back(dat.fileName);
        }
    }
}

std::string nameCheckOutcome(int32_t datsFound, size_t proposals,
                             const std::vector<std::string>& emptyDats,
                             const std::vector<std::string>& unusedDats,
                             const std::vector<DatSought>& datsSought) {
    if (datsFound == 0 && !emptyDats.empty()) {
        // The files are there; saying there are none would send the user looking for them.
        if (emptyDats.size() == 1) return emptyDats[0] + " holds no XML DAT entries";
        if (emptyDats.size() == 2)
            return emptyDats[0] + " and " + emptyDats[1] + " hold no XML DAT entries";
        return emptyDats[0] + " and " + std::to_string(emptyDats.size() - 1) +
               " other DAT files hold no XML DAT entries";
    }
    if (datsFound == 0 && !unusedDats.empty()) {
        // DAT files are there, but none is named for these systems' folders or names them in
        // its header: say what was looked for, and what was found instead.
        std::string text = "No DAT file matched";
        if (datsSought.size() == 1) {
            text += ": looked for " + datsSought[0].fileName + " or a DAT named " +
                    datsSought[0].systemName + " in its header";
        } else if (!datsSought.empty()) {
            std::vector<std::string> names;
            for (const DatSought& one : datsSought) names.push_back(one.fileName);
            text += ": looked for " + someOf(names) +
                    ", or DATs named for their systems in their headers";
        } else {
            text += ", as no system has games";
        }
        return text + "; found " + someOf(unusedDats);
    }
    if (datsFound == 0) {
        return "No DAT files yet. Add them to " +
               platform::shownPath(std::string(platform::kDatsFolder) + "/") +
               " (or send them over Wi-Fi)";
    }
    if (proposals == 0) return "All checked file names already match";
    return "";
}

std::string nameCheckProgress(int32_t checked, int32_t total, const std::string& current) {
    size_t cut = std::min<size_t>(current.size(), 40);
    // Never split a UTF-8 sequence: the text renderer would draw a broken last character.
    if (cut < current.size()) {
        while (cut > 0 && (static_cast<unsigned char>(current[cut]) & 0xC0) == 0x80) cut--;
    }
    return "Checking names " + std::to_string(checked) + "/" + std::to_string(total) +
           " \xC2\xB7 " + current.substr(0, cut);
}

namespace {

// The causes of the files kept, each once, in the order met, with its count when there are
// several. EEXIST reads `taken`.
std::string causesOf(const std::vector<const KeptName*>& kept, const std::string& taken) {
    std::vector<std::pair<std::string, size_t>> causes;
    for (const KeptName* name : kept) {
        const std::string words = name->error == EEXIST ? taken : keptNameWords(name->error);
        auto cause = std::find_if(causes.begin(), causes.end(),
                                  [&](const auto& known) { return known.first == words; });
        if (cause == causes.end()) {
            causes.emplace_back(words, 1);
        } else {
            ++cause->second;
        }
    }
    if (causes.size() == 1) return causes[0].first;
    std::string text;
    for (size_t i = 0; i < causes.size(); ++i) {
        if (i > 0) text += ", ";
        text += causes[i].first + " (" + std::to_string(causes[i].second) + ")";
    }
    return text;
}

// " of <game>" for the games of the saves kept, each once in the order met: two by name, the
// rest counted ("of A, B and 2 other games"); nothing when none is known.
std::string gamesOf(const std::vector<const KeptName*>& saves) {
    std::vector<std::string> games;
    for (const KeptName* save : saves) {
        if (!save->game.empty() && std::find(games.begin(), games.end(), save->game) == games.end())
            games.push_back(save->game);
    }
    if (games.empty()) return "";
    if (games.size() == 1) return " of " + games[0];
    if (games.size() == 2) return " of " + games[0] + " and " + games[1];
    const size_t others = games.size() - 2;
    return " of " + games[0] + ", " + games[1] + " and " + std::to_string(others) +
           (others == 1 ? " other game" : " other games");
}

// "1 save or state of <game> couldn't follow: <causes>" (`verb` "couldn't"), or nothing when
// every one followed.
std::string savesKeptWords(const std::vector<KeptName>& kept, const std::string& taken,
                           const char* verb) {
    std::vector<const KeptName*> saves;
    for (const KeptName& name : kept) {
        if (name.save) saves.push_back(&name);
    }
    if (saves.empty()) return "";
    const std::string count = std::to_string(saves.size());
    return count + (saves.size() == 1 ? " save or state" : " saves or states") + gamesOf(saves) +
           " " + verb + " follow: " + causesOf(saves, taken);
}

// ". 1 save or state of <game> couldn't follow: <causes>", or nothing.
std::string savesKeptText(const std::vector<KeptName>& kept, const std::string& taken) {
    const std::string words = savesKeptWords(kept, taken, "couldn't");
    return words.empty() ? "" : ". " + words;
}

}  // namespace

std::string renamedToast(size_t done, int refusal, const std::vector<KeptName>& keptSaves) {
    if (refusal != 0 && done == 0) {
        return "Couldn't rename the files: " + platform::fileErrorWords(refusal, "the file");
    }
    std::string text = "Renamed " + std::to_string(done) + " files. Undo is in Settings";
    if (refusal != 0) {
        text += ". The rest couldn't be: " + platform::fileErrorWords(refusal, "the file");
    }
    return text + savesKeptText(keptSaves, "another file has its new name");
}

std::string savesBlockedText(const std::vector<KeptName>& blocked) {
    return savesKeptWords(blocked, "another file has its new name", "can't");
}

std::string keptNameWords(int error) {
    if (error == EEXIST) return "another file has its old name";
    if (error == ENOENT) return "the file isn't there any more";
    return platform::fileErrorWords(error, "the file");
}

std::string restoredToast(size_t undone, const std::vector<KeptName>& kept) {
    std::string text = "Restored " + std::to_string(undone) + " file names";
    std::vector<const KeptName*> games;
    for (const KeptName& name : kept) {
        if (!name.save) games.push_back(&name);
    }
    if (!games.empty()) {
        text += ". " + std::to_string(games.size()) +
                " couldn't be: " + causesOf(games, keptNameWords(EEXIST));
    }
    return text + savesKeptText(kept, keptNameWords(EEXIST));
}

}  // namespace tools
