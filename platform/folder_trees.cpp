// The parts of folder_trees.h that are the same on every system: the walks that clean up after
// an update and look for folders and cores, over listFolderEntries and the file shims.
#include "platform/folder_trees.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/data_folder_reach.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/folder_listing.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/trash.h"
#include "platform/update_swap.h"

namespace platform {

namespace {

// A text that is nothing but the ending counts as a match too, so a caller that wants a name
// before the ending must check the length itself.
bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The folders that the data folder keeps at its top: the configuration, the ROM folders,
// the installed emulators and the emulators' own files. An update puts nothing there.
const char* const kDataFolderOwnFolders[] = {"config", "roms", "emulators", "retroarch", "switch"};

bool isDataFolderOwn(const std::string& name) {
    for (const char* own : kDataFolderOwnFolders) {
        // The lengths must agree before the text is compared, so a folder such as "configs" is not
        // taken for "config".
        if (name.size() == std::strlen(own) && samePathText(name.c_str(), own, name.size())) {
            return true;
        }
    }
    return false;
}

// Both paths are resolved first, so two spellings of one folder compare equal. A path that doesn't
// resolve equals nothing, not even another such path.
bool sameFolder(const std::string& a, const std::string& b) {
    const std::string first = resolvedExistingPath(a);
    const std::string second = resolvedExistingPath(b);
    return !first.empty() && first.size() == second.size() &&
           samePathText(first.c_str(), second.c_str(), first.size());
}

// A missing path gives false as well: true means that something is there and it isn't a folder.
bool isNonFolder(const std::string& path) {
    FileStat status;
    return statPath(path.c_str(), &status) == 0 && !status.isDir;
}

// `temporaries`: the ".qxtmp" files that a killed update or copy left go too.
void removeOldFilesIn(const std::string& folder, int depth, bool skipDataFolders,
                      bool temporaries) {
    std::vector<FolderEntry> entries;
    if (!listFolderEntries(folder, entries, depth == 0)) return;
    for (const FolderEntry& entry : entries) {
        const std::string child = folder + kFolderSeparator + entry.name;
        if (entry.kind == EntryKind::Folder) {
            // Folders met at depths 0 to 3 are entered, so the deepest files looked at lie four
            // levels down: a/b/c/d/x.qxold goes, a/b/c/d/e/x.qxold stays. The recursion passes
            // false for skipDataFolders, because only the top level holds the data folder's own
            // folders; a "config" further down is searched like any other.
            if (depth < 4 && !(skipDataFolders && isDataFolderOwn(entry.name))) {
                removeOldFilesIn(child, depth + 1, false, temporaries);
            }
        } else if (entry.name.size() > 6 && (endsWith(entry.name, ".qxold") ||
                                             (temporaries && endsWith(entry.name, ".qxtmp")))) {
            // The name alone decides for whatever isn't a folder, links included. Both endings
            // have 6 characters, so a file called just ".qxold" stays.
            removePath(child.c_str());
        }
    }
}

// The files (and links) below a local folder, by their paths below it after `prefix`.
void addFilesBelow(const std::string& folder, const std::string& prefix,
                   std::vector<std::string>& files) {
    std::vector<FolderEntry> entries;
    // A folder that can't be listed adds nothing, and the walk goes on with its siblings.
    if (!listFolderEntries(folder, entries, false)) return;
    for (const FolderEntry& entry : entries) {
        if (entry.kind == EntryKind::Folder) {
            // The path on disk takes the system's separator, but the reported one takes '/'
            // everywhere, as LinkInTheWay promises.
            addFilesBelow(folder + kFolderSeparator + entry.name, prefix + entry.name + "/", files);
        } else if (entry.kind != EntryKind::Other) {
            files.push_back(prefix + entry.name);
        }
    }
}

// Walks the source and looks up each entry's counterpart in the target, so links that only the
// target has are not reported. With saves/a.sav and saves/b/c.sav in the source and "saves" a link
// in the target, the result is one link, "saves", with both files under it. The walk stops at such
// a link: going on would look at whatever it points to.
void addLinksInTheWay(const std::string& source, const std::string& target,
                      const std::string& prefix, std::vector<LinkInTheWay>& links) {
    std::vector<FolderEntry> entries;
    if (!listFolderEntries(source, entries, prefix.empty())) return;
    for (const FolderEntry& entry : entries) {
        if (entry.kind == EntryKind::Other) continue;
        const std::string from = source + kFolderSeparator + entry.name;
        const std::string to = target + kFolderSeparator + entry.name;
        const std::string rel = prefix + entry.name;
        if (isSymbolicLink(to.c_str())) {
            LinkInTheWay link{rel, {}};
            if (entry.kind == EntryKind::Folder) {
                addFilesBelow(from, rel + "/", link.files);
            } else {
                link.files.push_back(rel);
            }
            // A source folder without files loses nothing to the link, so the link isn't reported.
            if (!link.files.empty()) links.push_back(std::move(link));
        } else if (entry.kind == EntryKind::Folder) {
            addLinksInTheWay(from, to, rel + "/", links);
        }
    }
}

}  // namespace

// The link test comes first because a link whose target is gone can't be found by following it,
// yet it still occupies the path.
bool entryExists(const std::string& path) {
    FileStat status;
    return isSymbolicLink(path.c_str()) || statPath(path.c_str(), &status) == 0;
}

// An earlier failure in `failure` is kept. errno is set last, so that filling in the failure can't
// change it before the caller reads it.
bool refusedCopy(const std::string& target, TreeFailure* failure) {
    if (!dataFolderRefusesWrite(target)) return false;
    if (failure && failure->error == 0) *failure = {target, false, ENOENT};
    errno = ENOENT;
    return true;
}

bool folderAt(const std::string& path) {
    FileStat status;
    return statPath(path.c_str(), &status) == 0 && status.isDir;
}

// The partition is stable: the other entries keep their listing order, and a listing without the
// marker is unchanged.
void putStoreMarkerLast(std::vector<FolderEntry>& entries) {
    std::stable_partition(entries.begin(), entries.end(),
                          [](const FolderEntry& entry) { return entry.name != kStoreWorkMarker; });
}

std::vector<LinkInTheWay> linksInTheWay(const std::string& source, const std::string& target) {
    std::vector<LinkInTheWay> links;
    // A link at the target's own top stands in the way of the whole source, so it is the only one
    // reported, with an empty rel.
    if (isSymbolicLink(target.c_str())) {
        LinkInTheWay top{"", {}};
        addFilesBelow(source, "", top.files);
        if (!top.files.empty()) links.push_back(std::move(top));
        return links;
    }
    addLinksInTheWay(source, target, "", links);
    return links;
}

void removeOldFiles(const std::string& folder, int depth) {
    removeOldFilesIn(folder, depth, false, false);
}

void removeOldProgramFiles(const std::string& appFolder, const std::string& dataFolder) {
    // While a swap journal stays, its ".qxold" and ".qxtmp" files are the only copies of the
    // files it could not yet finish or undo.
    finishUpdateSwap(appFolder);
    const std::string journal = appFolder + "/" + kUpdateSwapJournal;
    FileStat status;
    if (statPath(journal.c_str(), &status) == 0) return;
    removeOldFilesIn(appFolder, 0, sameFolder(appFolder, dataFolder), true);
}

// The folder itself is tested before its subfolders. relativeFile may contain folders: the result
// is the folder it is relative to, not the one directly holding the file. The walk stops at
// exactly depth 4, so a caller must start between 0 and 4.
std::string findFolderWithFile(const std::string& folder, const std::string& relativeFile,
                               int depth) {
    if (isNonFolder(folder + kFolderSeparator + relativeFile)) return folder;
    if (depth == 4) return "";
    std::vector<FolderEntry> entries;
    if (!listFolderEntries(folder, entries, depth == 0)) return "";
    for (const FolderEntry& entry : entries) {
        if (entry.kind != EntryKind::Folder) continue;
        std::string found =
            findFolderWithFile(folder + kFolderSeparator + entry.name, relativeFile, depth + 1);
        if (!found.empty()) return found;
    }
    return "";
}

std::string findFolderContaining(const std::string& folder, const std::string& relativeName) {
    return findFolderWithFile(nativePath(folder), relativeName, 0);
}

void deleteTreeInData(const std::string& path) {
    const std::string local = nativePath(path);
    if (isInDataFolder(local)) deleteTree(local);
}

std::string findCoreDll(const std::string& core) {
    // A core is a bare name: separators and colons are refused, so the name can't lead out of the
    // folders searched below.
    if (core.empty() || core.find_first_of("/\\:") != std::string::npos) return "";
    const std::string file = core + kLibretroSuffix;
    std::vector<std::string> candidates = {
        nativePath("sdmc:/emulators/pellion/cores/" + file),
        nativePath("sdmc:/emulators/retroarch/cores/" + file),
    };
    if (*kDebianLibretroFolder)
        candidates.push_back(std::string(kDebianLibretroFolder) + "/" + file);
    // The order of the candidates is the order of preference: the first file found wins.
    for (const std::string& candidate : candidates) {
        if (isNonFolder(candidate)) return candidate;
    }
    return "";
}

bool copyTree(const std::string& source, const std::string& target) {
    const std::string from = nativePath(source);
    const std::string to = nativePath(target);
    // Only the parents are made here. For a target directly below the root, such as "/b", the
    // separator is at 0 and there is no parent to make.
    const size_t slash = to.find_last_of(kFolderSeparator);
    if (slash != std::string::npos && slash > 0) makeFolderPath(to.substr(0, slash), 0755);
    return copyTreeReplace(from, to);
}

bool recycleInData(const std::string& path) {
    const std::string local = nativePath(path);
    // entryExists also accepts a link whose target is gone, so such a link can be moved to the
    // Trash too.
    if (!isInDataFolder(local) || !entryExists(local)) return false;
    return moveToTrash(local);
}

namespace {

// Read at each call of dataDriveHasTrash, so a replaced check stays in force until it is set
// again.
bool (*driveTrashCheck)(const std::string&) = driveHasTrash;

}  // namespace

bool dataDriveHasTrash(const std::string& path) {
    return driveTrashCheck(nativePath(path));
}

void setDriveTrashCheckForTest(bool (*check)(const std::string& localPath)) {
    driveTrashCheck = check ? check : driveHasTrash;
}

}  // namespace platform
