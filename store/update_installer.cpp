#include "store/update_installer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/file_shims.h"
#include "platform/folder_trees.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"

const char* const updateArchiveTopFolder = "Quorvex-Halvorn/";

namespace {

constexpr size_t kPiece = 65536;
// The end record (22 bytes) plus the longest comment it may carry.
constexpr int64_t kLongestTail = 22 + 65535;
constexpr size_t kCentralHeader = 46;
constexpr size_t kLocalHeader = 30;

std::mutex hookMutex;
std::function<bool(const std::string&)> swapHook;

uint16_t le16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

uint32_t le32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

bool hasSignature(const uint8_t* at, uint8_t third, uint8_t fourth) {
    return at[0] == 0x50 && at[1] == 0x4B && at[2] == third && at[3] == fourth;
}

bool readExactly(FILE* file, void* into, size_t count) {
    return std::fread(into, 1, count, file) == count;
}

// The entry-name test the store's unpacker shares: relative, no climbing, no Windows forms.
bool isSafeArchivePath(const std::string& name) {
    return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos &&
           name.find(':') == std::string::npos && name.find('\\') == std::string::npos;
}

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
        if (endsWith(part, ".qxtmp") || endsWith(part, ".qxold")) return true;
        start = end + 1;
    }
    return false;
}

// A file never takes the place of a folder (or of a link to one): moved aside, the folder
// would seem gone, and the next start would delete it as an old copy.
bool isFolder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isUnixMade(const ZipFileEntry& entry) {
    return entry.madeBy >> 8 == 3;
}

unsigned unixMode(const ZipFileEntry& entry) {
    return isUnixMade(entry) ? entry.externalAttributes >> 16 : 0;
}

// A link entry would let the archive point a program file anywhere on the machine.
bool isLinkEntry(const ZipFileEntry& entry) {
    return (unixMode(entry) & S_IFMT) == S_IFLNK;
}

// An existing file keeps its permission bits; a new one takes the archive's execute bit. The
// program file is always executable: an archive packed without Unix modes must not leave a
// launcher that can't be restarted.
unsigned modeFor(const ZipFileEntry& entry, const std::string& target, const std::string& rel) {
    struct stat status;
    const bool existing = lstat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    unsigned mode = existing ? (status.st_mode & 0777) : 0644;
    if (!existing && (unixMode(entry) & 0111)) mode = 0755;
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

// Where moveAsideForUpdate put the file that had the identity `before`: "<target>.qxold", or the
// ticked name when that one was taken; "" when the file was not moved.
std::string movedAsideName(const std::string& target, const struct stat& before) {
    struct stat now;
    if (lstat(target.c_str(), &now) == 0 && now.st_dev == before.st_dev &&
        now.st_ino == before.st_ino) {
        return "";
    }
    const auto same = [&before](const std::string& path) {
        struct stat status;
        return lstat(path.c_str(), &status) == 0 && status.st_dev == before.st_dev &&
               status.st_ino == before.st_ino;
    };
    if (same(target + ".qxold")) return target + ".qxold";
    const std::string folder = parentOf(target);
    const std::string prefix = target.substr(target.rfind('/') + 1) + ".";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return "";
    std::string found;
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name.size() > prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(name.size() - 6, 6, ".qxold") == 0 && same(folder + "/" + name)) {
            found = folder + "/" + name;
            break;
        }
    }
    closedir(dir);
    return found;
}

// One changed file, unpacked and checked beside its target.
struct Prepared {
    std::string rel;
    std::string target;
    std::string temporary;
};

// One file swapped in the second pass, for putting it back.
struct Swap {
    std::string target;
    std::string oldPath;  // where the old file went; "" when there was none
};

void removeTemporaries(const std::vector<Prepared>& prepared, size_t from) {
    for (size_t i = from; i < prepared.size(); ++i) unlink(prepared[i].temporary.c_str());
}

bool hookAllows(const std::string& rel) {
    std::function<bool(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hook = swapHook;
    }
    return !hook || hook(rel);
}

// Moves every prepared file into place; on the first failure puts back what was swapped, in
// reverse order, removes the temporaries still waiting and returns the index that failed.
size_t swapIntoPlace(const std::vector<Prepared>& prepared) {
    std::vector<Swap> swaps;
    size_t failed = prepared.size();
    for (size_t i = 0; i < prepared.size(); ++i) {
        const Prepared& file = prepared[i];
        if (!hookAllows(file.rel)) {
            failed = i;
            break;
        }
        Swap swap{file.target, ""};
        struct stat before;
        if (lstat(file.target.c_str(), &before) == 0) {
            platform::moveAsideForUpdate(file.target);
            swap.oldPath = movedAsideName(file.target, before);
            if (swap.oldPath.empty()) {
                failed = i;
                break;
            }
        }
        swaps.push_back(swap);
        if (rename(file.temporary.c_str(), file.target.c_str()) != 0) {
            failed = i;
            break;
        }
    }
    if (failed == prepared.size()) return failed;
    for (auto swap = swaps.rbegin(); swap != swaps.rend(); ++swap) {
        // rename() over the new file brings the old one back in one step.
        if (!swap->oldPath.empty()) {
            rename(swap->oldPath.c_str(), swap->target.c_str());
        } else {
            unlink(swap->target.c_str());
        }
    }
    removeTemporaries(prepared, failed);
    return failed;
}

}  // namespace

bool readZipDirectory(FILE* file, std::vector<ZipFileEntry>& entries) {
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(file);
    // Offsets in the format are 32-bit and the sizes here signed: 2 GiB and more is refused.
    if (end < 0 || end > INT32_MAX) return false;
    const int64_t fileSize = end;
    const int64_t tailSize = std::min(fileSize, kLongestTail);
    if (tailSize < 22) return false;
    std::vector<uint8_t> tail(static_cast<size_t>(tailSize));
    if (std::fseek(file, static_cast<long>(fileSize - tailSize), SEEK_SET) != 0 ||
        !readExactly(file, tail.data(), tail.size())) {
        return false;
    }
    int64_t record = tailSize - 22;
    while (record >= 0 && !hasSignature(&tail[record], 0x05, 0x06)) --record;
    if (record < 0) return false;
    const uint32_t directorySize = le32(&tail[record + 12]);
    const uint32_t directoryOffset = le32(&tail[record + 16]);
    // In 64 bits: a 32-bit sum could wrap and let a huge directory through.
    if (static_cast<uint64_t>(directorySize) + directoryOffset > static_cast<uint64_t>(fileSize)) {
        return false;
    }
    std::vector<uint8_t> directory(directorySize);
    if (std::fseek(file, static_cast<long>(directoryOffset), SEEK_SET) != 0 ||
        !readExactly(file, directory.data(), directory.size())) {
        return false;
    }
    size_t at = 0;
    while (directory.size() - at >= kCentralHeader) {
        const uint8_t* header = &directory[at];
        if (!hasSignature(header, 0x01, 0x02)) break;
        const size_t nameLength = le16(header + 28);
        const size_t extraLength = le16(header + 30);
        const size_t commentLength = le16(header + 32);
        if (kCentralHeader + nameLength > directory.size() - at) return false;
        ZipFileEntry entry;
        entry.madeBy = le16(header + 4);
        entry.method = le16(header + 10);
        entry.crc32 = le32(header + 16);
        entry.compressedSize = le32(header + 20);
        entry.size = le32(header + 24);
        entry.externalAttributes = le32(header + 38);
        entry.localHeaderOffset = le32(header + 42);
        entry.name.assign(reinterpret_cast<const char*>(header + kCentralHeader), nameLength);
        entries.push_back(std::move(entry));
        const size_t step = kCentralHeader + nameLength + extraLength + commentLength;
        if (step > directory.size() - at) break;
        at += step;
    }
    return true;
}

bool extractToTemporary(FILE* file, const ZipFileEntry& entry, const std::string& temporaryPath,
                        unsigned mode) {
    uint8_t local[kLocalHeader];
    if (std::fseek(file, static_cast<long>(entry.localHeaderOffset), SEEK_SET) != 0 ||
        !readExactly(file, local, sizeof local) || !hasSignature(local, 0x03, 0x04)) {
        return false;
    }
    const long skip = static_cast<long>(le16(local + 26)) + le16(local + 28);
    if (std::fseek(file, skip, SEEK_CUR) != 0) return false;
    if (entry.method != 0 && entry.method != 8) return false;

    // A fresh file, never one reached through a link left under the temporary name.
    unlink(temporaryPath.c_str());
    const int out =
        open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) return false;
    z_stream stream{};
    if (entry.method == 8 && inflateInit2(&stream, -15) != Z_OK) {
        close(out);
        unlink(temporaryPath.c_str());
        return false;
    }

    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t written = 0;
    bool ok = true;
    bool streamEnded = entry.method == 0;
    // A stream that inflates past the entry's size is damaged; stopping there keeps a bad
    // archive from filling the disk before the CRC check could refuse it.
    const auto emit = [&](const uint8_t* bytes, size_t count) {
        if (written + count > entry.size) return false;
        size_t done = 0;
        while (done < count) {
            const ssize_t put = write(out, bytes + done, count - done);
            if (put <= 0) return false;
            done += static_cast<size_t>(put);
        }
        crc = crc32(crc, bytes, static_cast<uInt>(count));
        written += count;
        return true;
    };

    std::vector<uint8_t> in(kPiece);
    std::vector<uint8_t> inflated(entry.method == 8 ? kPiece : 0);
    uint64_t remaining = entry.compressedSize;
    while (ok && remaining > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, kPiece));
        const size_t got = std::fread(in.data(), 1, want, file);
        if (got == 0) {
            ok = false;
            break;
        }
        remaining -= got;
        if (entry.method == 0) {
            ok = emit(in.data(), got);
            continue;
        }
        if (streamEnded) continue;  // bytes after the end of the stream are read and ignored
        stream.next_in = in.data();
        stream.avail_in = static_cast<uInt>(got);
        do {
            stream.next_out = inflated.data();
            stream.avail_out = static_cast<uInt>(kPiece);
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_BUF_ERROR) break;  // no progress possible: the piece is used up
            if (result != Z_OK && result != Z_STREAM_END) {
                ok = false;
                break;
            }
            ok = emit(inflated.data(), kPiece - stream.avail_out);
            if (result == Z_STREAM_END) streamEnded = true;
        } while (ok && !streamEnded && (stream.avail_in > 0 || stream.avail_out == 0));
    }
    if (entry.method == 8) inflateEnd(&stream);
    if (!streamEnded) ok = false;
    if (fchmod(out, mode) != 0) ok = false;
    if (close(out) != 0) ok = false;
    if (!ok || static_cast<uint32_t>(crc) != entry.crc32) {
        unlink(temporaryPath.c_str());
        return false;
    }
    return true;
}

bool fileCrc32(const std::string& path, uint32_t& crc) {
    FILE* file = platform::openFile(path.c_str(), "rb");
    if (!file) return false;
    uLong running = crc32(0L, Z_NULL, 0);
    std::vector<uint8_t> block(kPiece);
    size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
        running = crc32(running, block.data(), static_cast<uInt>(got));
    }
    std::fclose(file);
    crc = static_cast<uint32_t>(running);
    return true;
}

bool installProgramFiles(const std::string& archivePath, std::string& error,
                         std::atomic<float>& progress) {
    FILE* archive = platform::openFile(archivePath.c_str(), "rb");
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
    uint64_t sum = 0;
    for (const ZipFileEntry& entry : entries) sum += entry.size;
    uint64_t done = 0;
    const std::string top = updateArchiveTopFolder;

    // First pass: every changed file unpacked and checked; nothing live is touched yet.
    std::vector<Prepared> prepared;
    for (const ZipFileEntry& entry : entries) {
        if (sum != 0) progress.exchange(static_cast<float>(static_cast<double>(done) / sum));
        const std::string rel =
            entry.name.compare(0, top.size(), top) == 0 ? entry.name.substr(top.size()) : "";
        if (!rel.empty() && rel.back() != '/' && isSafeArchivePath(rel) && !isLinkEntry(entry) &&
            !usesWorkingName(rel)) {
            const std::string target = app + "/" + rel;
            if (isFolder(target)) {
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
                unlink(earlier->temporary.c_str());
                prepared.erase(earlier);
            }
            if (!isCurrent(entry, target)) {
                Prepared file{rel, target, target + ".qxtmp"};
                platform::makeFolderPath(parentOf(target), 0755);
                if (!extractToTemporary(archive, entry, file.temporary,
                                        modeFor(entry, target, rel))) {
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
    const size_t failed = swapIntoPlace(prepared);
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
