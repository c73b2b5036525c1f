#include "library/rom_scan.h"

#include <dirent.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "library/emulator_choice.h"
#include "platform/file_shims.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"

namespace library {

namespace {

using platform::lowerCased;
using platform::trim;

struct FolderEntry {
    std::string name;
    std::string extension;  // lower case, without the dot; empty when the name has none
    bool isFolder = false;
    bool isLink = false;
};

const char* const skippedFolders[] = {
    "covers",
    "snaps",
    "titles",
    "media",
    "images",
    "downloaded_images",
    "manuals",
    "videos",
    "screenshots",
    "bios",
    "system volume information",
    "$recycle.bin",
};

bool isSkippedFolder(const std::string& lowerName) {
    if (lowerName.empty()) return true;
    if (lowerName[0] == '#' || lowerName[0] == '.' || lowerName[0] == '_') return true;
    for (const char* skipped : skippedFolders) {
        if (lowerName == skipped) return true;
    }
    return false;
}

// Names with control bytes (TAB, LF, CR...) would split the lines and fields of library.tsv
// and the hand-over files; this file system allows them, so such entries are left out.
bool hasControlByte(const char* name) {
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c) {
        if (*c < 0x20) return true;
    }
    return false;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> result;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        if (i > start) result.push_back(text.substr(start, i - start));
    }
    return result;
}

// The text after the fourth blank-separated word, or npos when the line has fewer.
size_t afterFourthWord(const std::string& line) {
    size_t i = 0;
    for (int word = 0; word < 4; ++word) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i == line.size()) return std::string::npos;
        while (i < line.size() && !isBlank(line[i])) ++i;
    }
    return i;
}

void readCueLine(const std::string& line, HideList& hide) {
    if (lowerCased(line.substr(0, 4)) != "file") return;
    const size_t open = line.find('"');
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close != std::string::npos) {
        addReferencedFile(hide, line.substr(open + 1, close - open - 1));
        return;
    }
    const std::vector<std::string> rest = words(line.substr(4));
    if (!rest.empty()) addReferencedFile(hide, rest[0]);
}

void readGdiLine(const std::string& line, HideList& hide) {
    const size_t after = afterFourthWord(line);
    if (after == std::string::npos) return;
    const std::string rest = trim(line.substr(after));
    if (rest.empty()) return;
    if (rest[0] == '"') {
        const size_t close = rest.find('"', 1);
        addReferencedFile(hide, close == std::string::npos ? rest : rest.substr(0, close + 1));
        return;
    }
    // A tab ends the name as a blank does: gdi lines are as often tab-separated, and a name
    // that ran on to the next column would hide nothing.
    const size_t end = rest.find_first_of(" \t");
    addReferencedFile(hide, rest.substr(0, end));
}

struct FolderScan {
    System& system;
    int index;
    int budget = kScanEntryBudget;
    std::unordered_set<std::string> extensions;
    // The real folders walked so far: a link back into one of them (or to one reached again
    // another way) is not walked a second time.
    std::unordered_set<std::string> walked;
    bool budgetSpent = false;

    bool listed(const std::string& extension) const {
        return !extension.empty() && extensions.count(extension) != 0;
    }

    bool firstVisit(const std::string& folder) {
        const std::string local = platform::mapPath(folder);
        const std::string real = platform::physicalPath(local);
        return walked.insert(real.empty() ? local : real).second;
    }

    void noteBudgetSpent(const std::string& folder) {
        budgetSpent = true;
        platform::logLine("scan of %s stopped at its %d-entry budget in %s",
                          system.romFolder.c_str(), kScanEntryBudget, folder.c_str());
    }

    std::vector<FolderEntry> readFolder(const std::string& folder) {
        std::vector<FolderEntry> entries;
        if (budgetSpent || !firstVisit(folder)) return entries;
        DIR* dir = platform::openDir(folder.c_str());
        if (!dir) return entries;
        while (const dirent* entry = readdir(dir)) {
            if (budget == 0) {
                noteBudgetSpent(folder);
                break;
            }
            --budget;
            const char* name = entry->d_name;
            if (name[0] == '.' || hasControlByte(name)) continue;
            bool isFolder;
            // readdir already knows what stat would say about anything that is not a link.
            if (entry->d_type == DT_DIR || entry->d_type == DT_REG) {
                isFolder = entry->d_type == DT_DIR;
            } else {
                platform::FileStat status;
                if (platform::statPath((folder + "/" + name).c_str(), &status) != 0) continue;
                isFolder = status.isDir;
            }
            FolderEntry& recorded = entries.emplace_back();
            recorded.name = name;
            recorded.isFolder = isFolder;
            recorded.isLink = entry->d_type == DT_LNK;
            const size_t dot = recorded.name.find_last_of('.');
            if (dot != std::string::npos) {
                recorded.extension = lowerCased(recorded.name.substr(dot + 1));
            }
        }
        // Only one folder is open at a time, however deep the scan goes.
        closedir(dir);
        return entries;
    }

    void scanFolder(const std::string& folder, const std::string& prefix, int depth) {
        const std::vector<FolderEntry> entries = readFolder(folder);
        HideList hide;
        for (const FolderEntry& entry : entries) {
            if (entry.isFolder || !listed(entry.extension)) continue;
            if (entry.extension == "m3u" || entry.extension == "cue" || entry.extension == "gdi") {
                readDiscSheet(folder + "/" + entry.name, entry.extension, hide);
            } else if (entry.extension == "ccd") {
                const std::string stem =
                    lowerCased(entry.name.substr(0, entry.name.find_last_of('.')));
                hide.insert(stem + ".img");
                hide.insert(stem + ".sub");
            }
        }
        // Linked folders after the real ones: a folder that both reach is walked once, under
        // its own name where it has one here.
        std::vector<const FolderEntry*> linkedFolders;
        for (const FolderEntry& entry : entries) {
            if (listed(entry.extension)) {
                if (!entry.isFolder && !hide.empty() && hide.count(lowerCased(entry.name))) {
                    continue;
                }
                Game& game = system.games.emplace_back();
                game.file = prefix + entry.name;
                game.title = titleOfFileName(entry.name);
                game.system = index;
            } else if (entry.isFolder && !system.flatScan && depth < kScanDepth &&
                       !isSkippedFolder(lowerCased(entry.name))) {
                if (entry.isLink) {
                    linkedFolders.push_back(&entry);
                } else {
                    scanFolder(folder + "/" + entry.name, prefix + entry.name + "/", depth + 1);
                }
            }
        }
        for (const FolderEntry* entry : linkedFolders) {
            scanFolder(folder + "/" + entry->name, prefix + entry->name + "/", depth + 1);
        }
    }
};

bool exists(const std::string& path) {
    platform::FileStat status;
    return platform::statPath(path.c_str(), &status) == 0;
}

// <0, 0, >0 as the lower-cased texts compare byte by byte, a prefix first.
int compareLowered(const std::string& a, const std::string& b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// titleThenFileLess, with every title lower-cased once rather than at each comparison: the
// titles of one folder tend to share long beginnings.
void sortGames(std::vector<Game>& games) {
    struct Keyed {
        std::string title;
        Game game;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(games.size());
    for (Game& game : games) {
        std::string title = lowerCased(game.title);
        keyed.push_back({std::move(title), std::move(game)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int order = a.title.compare(b.title);
        return order != 0 ? order < 0 : a.game.file < b.game.file;
    });
    for (size_t i = 0; i < games.size(); ++i) games[i] = std::move(keyed[i].game);
}

}  // namespace

std::string titleOfFileName(const std::string& name) {
    const std::string title = platform::trim(name.substr(0, name.find_last_of('.')));
    return title.empty() ? name.substr(0, name.find_last_of('.')) : title;
}

bool titleLess(const Game& a, const Game& b) {
    return compareLowered(a.title, b.title) < 0;
}

bool titleThenFileLess(const Game& a, const Game& b) {
    const int order = compareLowered(a.title, b.title);
    return order != 0 ? order < 0 : a.file < b.file;
}

void addReferencedFile(HideList& hide, const std::string& name) {
    std::string text = platform::unquoted(trim(name));
    // A sheet hides files of its own folder only, whatever path it gives.
    const size_t slash = text.find_last_of("/\\");
    if (slash != std::string::npos) text = text.substr(slash + 1);
    if (!text.empty()) hide.insert(lowerCased(text));
}

void readDiscSheet(const std::string& path, const std::string& extension, HideList& hide) {
    platform::FileStat status;
    if (platform::statPath(path.c_str(), &status) != 0 || !status.isFile ||
        status.size > kDiscSheetLimit) {
        return;
    }
    // Checked again on the open file: the entry may have been swapped since.
    FILE* file = platform::openRegularFile(path.c_str());
    if (!file) return;
    char buffer[1024];  // a longer line is taken in pieces
    while (std::fgets(buffer, sizeof buffer, file)) {
        const std::string line = trim(buffer);
        if (line.empty()) continue;
        if (extension == "m3u") {
            if (line[0] != '#') addReferencedFile(hide, line);
        } else if (extension == "cue") {
            readCueLine(line, hide);
        } else if (extension == "gdi") {
            readGdiLine(line, hide);
        }
    }
    std::fclose(file);
}

void scanSystem(System& system, int index) {
    system.games.clear();
    system.installed = exists(system.emulator);
    system.missingCore.clear();
    if (system.installed && !system.core.empty()) {
        system.installed = !firstUsableCore(system.core).empty();
        if (!system.installed) {
            system.missingCore = trim(system.core.substr(0, system.core.find(';')));
        }
    }
    if (!system.installed) {
        for (const std::string& alternative : system.alternatives) {
            if (exists(alternative)) {
                system.installed = true;
                break;
            }
        }
    }

    FolderScan scan{
        system, index, kScanEntryBudget, {system.extensions.begin(), system.extensions.end()},
        {},     false};
    scan.scanFolder(system.romFolder, "", 0);
    system.scanCut = scan.budgetSpent;
    sortGames(system.games);

    const int last = static_cast<int>(system.games.size()) - 1;
    system.selected = std::max(0, std::min(system.selected, last));
}

void scanSystems(std::vector<System>& systems) {
    std::atomic<size_t> next{0};
    const auto scanNext = [&] {
        for (size_t i = next++; i < systems.size(); i = next++) {
            scanSystem(systems[i], static_cast<int>(i));
        }
    };
    std::vector<std::thread> helpers;
    const size_t workers = std::min(kScanThreads, systems.size());
    for (size_t i = 1; i < workers; ++i) helpers.emplace_back(scanNext);
    scanNext();
    for (std::thread& helper : helpers) helper.join();
}

}  // namespace library
