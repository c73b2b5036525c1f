#include "online/reports.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>
#include <sstream>

#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/whole_file.h"

namespace online::Reports {

namespace {

const int64_t recentCloseSeconds = 600;

// Every read-modify-write of usage.tsv holds this, so a launch counted on the UI thread never
// interleaves with the report thread emptying the file.
std::mutex usageMutex;

// The runner log's modification time, 0 when it does not exist.
int64_t runnerLogTime() {
    platform::FileStat status;
    if (platform::statPath(platform::kRunnerLogFile, &status) != 0) return 0;
    return status.mtime;
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The stream reader below splits at every one of these, so none may stay inside a name.
bool isNameBreak(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// `readable` (when given) is false when the file is there but can't be read (not a plain file,
// beyond its bound, its permissions): it is then never written over.
std::map<std::string, int32_t> loadUsageUnlocked(bool* readable = nullptr) {
    std::map<std::string, int32_t> counts;
    // A line per emulator: some hundreds of bytes.
    std::string text;
    const platform::StoredRead read =
        platform::readStoredText(platform::kUsageFile, text, 1024 * 1024);
    if (readable) *readable = read.found != platform::FileFound::unreadable;
    std::istringstream in(text);
    std::string name;
    int32_t count = 0;
    while (in >> name >> count) {
        // Summed wide and held at the 32-bit limits: a doctored file must not overflow.
        const int64_t sum = int64_t{counts[name]} + count;
        counts[name] = static_cast<int32_t>(
            std::min<int64_t>(std::max<int64_t>(sum, std::numeric_limits<int32_t>::min()),
                              std::numeric_limits<int32_t>::max()));
    }
    return counts;
}

// usage.tsv is replaced whole through a temporary name, so a failed write keeps the old counts.
bool writeUsage(const std::map<std::string, int32_t>& counts) {
    platform::makeDir(platform::kCacheFolder, 0777);
    const std::string temporary = std::string(platform::kUsageFile) + ".part";
    FILE* file = platform::openFile(temporary.c_str(), "wb");
    if (!file) return false;
    bool written = true;
    for (const auto& [name, count] : counts) {
        written = written && std::fprintf(file, "%s\t%d\n", name.c_str(), count) > 0;
    }
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || platform::renamePath(temporary.c_str(), platform::kUsageFile) != 0) {
        platform::removePath(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string readFileCapped(const std::string& path) {
    std::string text;
    FILE* file = platform::openPlainFile(path);
    if (!file) return text;
    char block[4096];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        if (text.size() > 0x1FFFFF) break;
        text.append(block, got);
    }
    std::fclose(file);
    return text;
}

bool runnerCrashPending() {
    const int64_t logTime = runnerLogTime();
    if (logTime == 0) return false;
    if (readFileCapped(platform::kCrashReportedFile) == std::to_string(logTime)) return false;
    const std::string log = readFileCapped(platform::kRunnerLogFile);
    if (log.empty()) return false;
    // The game never loaded: nothing ran that could have crashed.
    if (contains(log, "load result: The") || contains(log, "load result: Can't")) return false;
    if (!contains(log, "quitting")) return true;
    if (contains(log, "unloading the game") || contains(log, "saving the resume state")) {
        return !contains(log, "\nclosed");
    }
    return false;
}

bool lastGameCrashed() {
    return runnerCrashPending();
}

bool runnerClosedRecently() {
    return runnerClosedRecently(static_cast<int64_t>(std::time(nullptr)));
}

bool runnerClosedRecently(int64_t now) {
    const int64_t logTime = runnerLogTime();
    if (logTime == 0 || now - logTime > recentCloseSeconds) return false;
    return contains(readFileCapped(platform::kRunnerLogFile), "\nclosed") && !runnerCrashPending();
}

std::map<std::string, int32_t> loadUsage() {
    std::lock_guard<std::mutex> lock(usageMutex);
    return loadUsageUnlocked();
}

void countLaunch(const std::string& name) {
    // An empty key would be written as a line the reader can't pair up, losing every count
    // after it.
    if (name.empty()) return;
    std::string key = name;
    for (char& c : key) {
        if (isNameBreak(c)) c = '_';
    }
    std::lock_guard<std::mutex> lock(usageMutex);
    bool readable = true;
    std::map<std::string, int32_t> counts = loadUsageUnlocked(&readable);
    if (!readable) return;
    int32_t& count = counts[key];
    if (count < std::numeric_limits<int32_t>::max()) ++count;
    writeUsage(counts);
}

bool removeSentUsage(const std::map<std::string, int32_t>& sent) {
    std::lock_guard<std::mutex> lock(usageMutex);
    bool readable = true;
    std::map<std::string, int32_t> counts = loadUsageUnlocked(&readable);
    if (!readable) return false;
    for (const auto& [name, count] : sent) {
        const auto found = counts.find(name);
        if (found == counts.end()) continue;
        if (int64_t{found->second} - count <= 0) {
            counts.erase(found);
        } else {
            found->second -= count;
        }
    }
    return writeUsage(counts);
}

}  // namespace online::Reports
