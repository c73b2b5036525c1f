/*
 * Loads the catalog and the install records, then answers for a single module what version it has
 * and whether a different one is known. Loading has a fixed order: remembered answers dropped,
 * catalog read, records read, finished installs recorded on top of them. Versions and texts are
 * copied out under one mutex, so the worker can replace them while the UI reads.
 */
#include "store/store.h"

#include "platform/data_paths.h"
#include "store/installed_cache.h"

namespace store {

Store::~Store() {
    stop();
}

bool Store::load() {
    clearInstalledCache();
    modules.clear();
    if (!readCatalog(platform::kStoreCatalogFile, modules)) return false;
    loadInstalled();
    recordFinishedInstalls();
    return true;
}

void Store::loadInstalled() {
    // The file is read before the mutex is taken, so no reader waits on the disk.
    std::map<std::string, std::string> records =
        readInstalledRecords(platform::kStoreInstalledFile);
    std::lock_guard<std::mutex> lock(mutex);
    installed = std::move(records);
}

bool Store::saveInstalled() {
    // The copy lets the slow write run without the mutex.
    std::map<std::string, std::string> records;
    {
        std::lock_guard<std::mutex> lock(mutex);
        records = installed;
    }
    // Written whole through a temporary file: a crash mid-write must not lose every record,
    // which would make the next update-all reinstall everything.
    return writeInstalledRecords(platform::kStoreInstalledFile, records);
}

bool Store::isInstalled(const StoreModule& module) {
    return isInstalledPath(module.dest);
}

std::string Store::installedVersion(const StoreModule& module) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = installed.find(module.id);
    return found == installed.end() ? std::string() : found->second;
}

bool Store::hasUpdate(const StoreModule& module) {
    // The cache's mutex is taken and released before the Store's: never both at once.
    if (!isInstalled(module)) return false;
    std::lock_guard<std::mutex> lock(mutex);
    const auto have = installed.find(module.id);
    const auto newest = latest.find(module.id);
    // Versions are compared as texts for difference, not order: recorded "v2" against newest "v1"
    // counts as an update.
    return have != installed.end() && newest != latest.end() && !newest->second.empty() &&
           newest->second != have->second;
}

std::string Store::latestVersion(const StoreModule& module, ReleaseCache& releaseCache,
                                 std::string* failure) {
    return latestModuleVersion(storeCancel, module, releaseCache, failure);
}

std::string Store::status() {
    std::lock_guard<std::mutex> lock(mutex);
    return status_;
}

std::string Store::message() {
    std::lock_guard<std::mutex> lock(mutex);
    return message_;
}

std::string Store::catalogFailure() {
    std::lock_guard<std::mutex> lock(mutex);
    return catalogFailure_;
}

void Store::setStatus(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    status_ = text;
}

void Store::setMessage(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    message_ = text;
}

void Store::stop() {
    // The flag comes before the join: a running transfer must see it, or the join would wait for
    // the whole download.
    storeCancel.store(true);
    job_.join();
}

}  // namespace store
