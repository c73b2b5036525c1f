#include "store/installed_cache.h"

#include <chrono>
#include <map>
#include <mutex>

#include "platform/file_shims.h"

namespace store {

namespace {

struct InstalledEntry {
    bool exists = false;
    int64_t checkedAt = 0;
};

const int64_t cacheLifeNanoseconds = 30'000'000'000;

// Built before main and kept to the process's end: the cache outlives every UI session.
std::mutex cacheMutex;
std::map<std::string, InstalledEntry> installedCache;

}  // namespace

bool isInstalledAt(const std::string& dest, int64_t now) {
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        const auto found = installedCache.find(dest);
        if (found != installedCache.end() && now - found->second.checkedAt < cacheLifeNanoseconds) {
            return found->second.exists;
        }
    }
    // The file system is asked without the lock; two threads asking at once both write, and
    // the later answer stays.
    platform::FileStat status;
    const bool exists = platform::statPath(dest.c_str(), &status) == 0;
    std::lock_guard<std::mutex> lock(cacheMutex);
    installedCache[dest] = InstalledEntry{exists, now};
    return exists;
}

bool isInstalledPath(const std::string& dest) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return isInstalledAt(dest, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

void clearInstalledCache() {
    std::lock_guard<std::mutex> lock(cacheMutex);
    installedCache.clear();
}

}  // namespace store
