#include "store/update_installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>

#include "platform/file_shims.h"
#include "platform/folder_trees.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/update_swap.h"
#include "platform/whole_file.h"
#include "store/store_endpoints.h"

namespace store {

const char* const updateArchiveTopFolder = "Quorvex-Halvorn/";
const char* const updateTooLargeToUnpack = "the download is too large to unpack";

namespace {

std::mutex hookMutex;
std::function<bool(const std::string&)> swapHook;

bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The installer's own working names (".qxtmp" beside each target, ".qxold" for what it moved
// aside) are names the archive can't hold, in any part of a path: an entry under such a name
// would be mixed up with another entry's temporary file or old copy.
bool usesWorkingName(const std::string& rel) {
    size_t start = 0;
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        const std::string part = rel.substr(start, end - start);
        if (endsWith(part, ".qxtmp") || endsWith(part, ".qxold") || endsWith(part, ".qxswap")) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The path with its "." parts and repeated slashes taken out, so that two names of one file
// ("a//b", "./a/b") compare equal.
std::string plainPath(const std::string& rel) {
    std::string plain;
    size_t start = 0;
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        const std::string part = rel.substr(start, end - start);
        if (!part.empty() && part != ".") plain += (plain.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return plain;
}

// True when one of the archive's files would have to be the folder of another (a file "a"
// beside "a/b"): no order of writing them gives both.
bool fileAndFolderClash(const std::set<std::string>& files, const std::string& rel) {
    for (size_t slash = rel.find('/'); slash != std::string::npos;
         slash = rel.find('/', slash + 1)) {
        if (files.count(rel.substr(0, slash)) != 0) return true;
    }
    const auto below = files.lower_bound(rel + "/");
    return below != files.end() && below->compare(0, rel.size() + 1, rel + "/") == 0;
}

// An existing file keeps its permission bits; a new one takes the archive's execute bit. The
// program file is always executable: an archive packed without Unix modes must not leave a
// launcher that can't be restarted.
unsigned modeFor(const ZipFileEntry& entry, const std::string& target, const std::string& rel) {
    struct stat status;
    const bool existing = lstat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    unsigned mode = existing ? (status.st_mode & 0777) : 0644;
    if (!existing && (unixModeOf(entry) & 0111)) mode = 0755;
    if (rel == platform::kProgramFileName) mode |= (mode & 0444) >> 2;
    return mode;
}

bool isCurrent(const ZipFileEntry& entry, const std::string& target) {
    struct stat status;
    if (lstat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    if (static_cast<uint64_t>(status.st_size) != entry.size) return false;
    uint32_t crc = 0;
    return fileCrc32(target, crc) && crc == entry.crc32;
}

std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// One changed file, unpacked and checked beside its target.
struct Prepared {
    std::string rel;
    std::string target;
    std::string temporary;
};

void removeTemporaries(const std::vector<Prepared>& prepared, size_t from) {
    for (size_t i = from; i < prepared.size(); ++i)
        platform::removePath(prepared[i].temporary.c_str());
}

bool hookAllows(const std::string& rel) {
    std::function<bool(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hook = swapHook;
    }
    return !hook || hook(rel);
}

// Moves every prepared file into place through the swap journal; on a failure every old file is
// back and the temporaries are gone. Returns the index that failed, or prepared.size().
size_t swapIntoPlace(const std::string& app, const std::vector<Prepared>& prepared) {
    std::vector<platform::SwapFile> files;
    for (const Prepared& file : prepared) {
        struct stat status;
        const bool old = lstat(file.target.c_str(), &status) == 0;
        files.push_back({file.rel, old ? platform::freeAsideName(app, file.rel) : ""});
    }
    return platform::swapUpdateFiles(app, files,
                                     [&](size_t i) { return hookAllows(prepared[i].rel); });
}

}  // namespace

bool installProgramFiles(const std::string& archivePath, std::string& error,
                         std::atomic<float>& progress) {
    FILE* archive = platform::openPlainFile(archivePath);
    if (!archive) {
        error = "can't open the download";
        return false;
    }
    std::vector<ZipFileEntry> entries;
    if (!readZipDirectory(archive, entries)) {
        std::fclose(archive);
        error = "the download is damaged";
        return false;
    }
    const std::string app = platform::appFolder();
    // An earlier swap's journal that the start couldn't follow still needs its working files,
    // which this install's would take the names of.
    if (platform::finishUpdateSwap(app) == platform::SwapRepair::failed) {
        std::fclose(archive);
        error = std::string("couldn't write ") + platform::kUpdateSwapJournal;
        return false;
    }
    uint64_t sum = 0;
    for (const ZipFileEntry& entry : entries) {
        // Entries that share their compressed bytes can announce far more than the archive
        // holds; the Store's limit applies here too, and a sum past 64 bits is past it.
        sum = entry.size > UINT64_MAX - sum ? UINT64_MAX : sum + entry.size;
    }
    if (sum > static_cast<uint64_t>(storeUnpackLimit())) {
        std::fclose(archive);
        error = updateTooLargeToUnpack;
        return false;
    }
    uint64_t done = 0;
    const std::string top = updateArchiveTopFolder;

    // First pass: every changed file unpacked and checked; nothing live is touched yet.
    std::vector<Prepared> prepared;
    std::set<std::string> files;
    for (const ZipFileEntry& entry : entries) {
        if (sum != 0) progress.exchange(static_cast<float>(static_cast<double>(done) / sum));
        const std::string stored =
            entry.name.compare(0, top.size(), top) == 0 ? entry.name.substr(top.size()) : "";
        const std::string rel = plainPath(stored);
        if (!rel.empty() && stored.back() != '/' && isSafeArchivePath(stored) &&
            !isLinkEntry(entry) && !usesWorkingName(rel)) {
            if (fileAndFolderClash(files, rel)) {
                std::fclose(archive);
                removeTemporaries(prepared, 0);
                error = "the download is damaged";
                return false;
            }
            files.insert(rel);
            const std::string target = app + "/" + rel;
            // A file never takes the place of a folder (or of a link to one): moved aside,
            // the folder would seem gone, and the next start would delete it as an old copy.
            if (platform::folderAt(target)) {
                std::fclose(archive);
                removeTemporaries(prepared, 0);
                error = "couldn't write " + rel;
                return false;
            }
            // A later entry of the same name wins, as it would by being written last.
            const auto earlier =
                std::find_if(prepared.begin(), prepared.end(),
                             [&](const Prepared& p) { return p.target == target; });
            if (earlier != prepared.end()) {
                platform::removePath(earlier->temporary.c_str());
                prepared.erase(earlier);
            }
            if (!isCurrent(entry, target)) {
                Prepared file{rel, target, target + ".qxtmp"};
                platform::makeFolderPath(parentOf(target), 0755);
                if (extractToTemporary(archive, entry, file.temporary,
                                       modeFor(entry, target, rel)) != ZipExtract::Done) {
                    std::fclose(archive);
                    removeTemporaries(prepared, 0);
                    error = "couldn't write " + rel;
                    return false;
                }
                prepared.push_back(std::move(file));
            }
        }
        done += entry.size;
    }
    std::fclose(archive);

    // Second pass: old files aside, new ones in; all or nothing.
    const size_t failed = swapIntoPlace(app, prepared);
    if (failed != prepared.size()) {
        error = "couldn't write " + prepared[failed].rel;
        return false;
    }
    progress.exchange(1.0f);
    return true;
}

void setInstallSwapHookForTest(std::function<bool(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(hookMutex);
    swapHook = std::move(hook);
}

}  // namespace store
