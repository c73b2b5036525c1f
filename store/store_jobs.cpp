// The Store's four jobs, one at a time on its worker thread, and the removal, which runs on the
// UI thread. Every job works on copies taken when it starts and publishes through the Store's
// mutex and flags: message first, then `busy` cleared, then `finished` raised.
#include <exception>
#include <new>

#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/folder_trees.h"
#include "store/installed_cache.h"
#include "store/store.h"
#include "store/store_files.h"

namespace store {

namespace {

// What a catalog reply must look like to replace store-pc.ini. The largest is also where its
// transfer ends: a server that sends more (or never stops) is told as such.
const size_t smallestCatalog = 21;
const size_t largestCatalog = 524287;

bool looksLikeCatalog(const std::string& body) {
    return body.size() >= smallestCatalog && body.size() <= largestCatalog &&
           body.find('[') != std::string::npos && body.find("kind") != std::string::npos;
}

std::string updatedMessage(int updated, int failed, const std::string& names) {
    if (updated > 3) return "Updated " + std::to_string(updated) + " emulators";
    if (updated > 0) return "Updated " + names;
    if (failed > 0) return "Some emulator updates didn't download. Try again from the Store";
    return "";
}

// `failure`: why a lookup brought no answer, "" when each did. Found updates are told all the
// same; none found is no news when a lookup failed.
std::string checkedMessage(int updates, const std::string& failure) {
    if (updates == 0 && !failure.empty()) return "Couldn't check for updates: " + failure;
    if (updates == 0) return "Everything is up to date";
    if (updates == 1) return "1 update available";
    return std::to_string(updates) + " updates available";
}

}  // namespace

void Store::beginJob() {
    quiet.exchange(false);
    progress.exchange(0.0f);
    finished.exchange(false);
}

void Store::startJob(bool quietJob, std::function<void()> body) {
    beginJob();
    // Before the start: the update-all body may already clear it.
    if (quietJob) quiet.exchange(true);
    // Without a thread the job never ran (`busy` is false again) and the Store stays usable.
    job_.start([body = std::move(body)] {
        body();
        clearInstalledCache();
    });
}

void Store::refresh(const std::string& address) {
    if (busy.load() || !isHttpsAddress(address)) return;
    startJob(true, [this, address] { fetchCatalog(address); });
}

void Store::install(const StoreModule& module) {
    if (busy.load()) return;
    startJob(false, [this, module, catalog = modules] { runInstall(module, catalog); });
}

void Store::updateAll() {
    if (busy.load()) return;
    startJob(true, [this, catalog = modules] { runUpdateAll(catalog); });
}

void Store::checkUpdates() {
    if (busy.load()) return;
    startJob(false, [this, catalog = modules] { runCheckUpdates(catalog); });
}

void Store::fetchCatalog(const std::string& address) {
    try {
        FetchResult result;
        result.answerLimit = static_cast<int64_t>(largestCatalog);
        const bool fetched = fetchUrl(storeCancel, address, result);
        {
            // Out of reach, the missing catalog's own words are true.
            const bool told = !fetched && (result.end == online::HttpEnd::untrusted ||
                                           result.end == online::HttpEnd::failed ||
                                           result.end == online::HttpEnd::tooLarge);
            std::lock_guard<std::mutex> lock(mutex);
            catalogFailure_ = told ? result.failure : "";
        }
        if (fetched && looksLikeCatalog(result.body)) {
            int error = 0;
            if (writeFileAtomic(platform::kStoreCatalogFile, result.body, &error)) {
                catalogChanged.exchange(true);
            }
            catalogWriteError.exchange(error);
        }
    } catch (const std::exception&) {
        // The catalog job is silent: the saved catalog stays as it was.
    }
}

void Store::runInstall(const StoreModule& module, const std::vector<StoreModule>& catalog) {
    std::string error;
    bool ok = false;
    try {
        ok = installModule(module, catalog, error);
    } catch (const std::bad_alloc&) {
        error = "There wasn't enough memory to install it";
    } catch (const std::exception& failure) {
        error = std::string("Something went wrong (") + failure.what() + ")";
    }
    setMessage(ok ? module.name + " installed" : module.name + ": " + error);
}

void Store::runUpdateAll(const std::vector<StoreModule>& catalog) {
    int updated = 0;
    int failed = 0;
    std::string names;
    try {
        ReleaseCache releaseCache;
        for (const StoreModule& module : catalog) {
            if (storeCancel.load()) break;
            if (!isInstalled(module)) continue;
            const std::string newest = latestVersion(module, releaseCache);
            if (newest.empty()) continue;
            std::string have;
            {
                std::lock_guard<std::mutex> lock(mutex);
                latest[module.id] = newest;
                // Looked up without inserting: a module without a record counts as version "".
                const auto found = installed.find(module.id);
                if (found != installed.end()) have = found->second;
            }
            if (have == newest) continue;
            quiet.exchange(false);
            progress.exchange(0.0f);
            setStatus("Updating " + module.name);
            std::string error;
            if (installModule(module, catalog, error)) {
                names += (names.empty() ? "" : ", ") + module.name;
                ++updated;
            } else {
                ++failed;
            }
        }
    } catch (const std::exception&) {
        ++failed;
    }
    setMessage(updatedMessage(updated, failed, names));
    quiet.exchange(updated == 0 && failed == 0);
}

void Store::runCheckUpdates(const std::vector<StoreModule>& catalog) {
    int updates = 0;
    std::string failure;
    try {
        std::vector<const StoreModule*> installedModules;
        for (const StoreModule& module : catalog) {
            if (isInstalled(module)) installedModules.push_back(&module);
        }
        const size_t total = std::max<size_t>(installedModules.size(), 1);
        size_t done = 0;
        ReleaseCache releaseCache;
        for (const StoreModule* module : installedModules) {
            setStatus("Checking " + module->name);
            const std::string newest = latestVersion(*module, releaseCache, &failure);
            ++done;
            progress.exchange(static_cast<float>(done) / static_cast<float>(total));
            if (newest.empty()) continue;
            std::lock_guard<std::mutex> lock(mutex);
            latest[module->id] = newest;
            const auto found = installed.find(module->id);
            if (found != installed.end() && found->second != newest) ++updates;
        }
    } catch (const std::exception&) {
        // What was counted before the failure is reported.
    }
    setMessage(checkedMessage(updates, failure));
}

bool Store::removeModule(const StoreModule& module) {
    if (busy.load() || isInvalidModule(module)) return false;
    clearInstalledCache();
    // A core is the user's download like any other module, so it goes to the Trash too: the
    // message that follows says so.
    const bool removed =
        platform::recycleInData(module.kind == "libretro" ? module.dest : module.folder);
    clearInstalledCache();
    if (!removed) return false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        installed.erase(module.id);
        latest.erase(module.id);
    }
    saveInstalled();
    return true;
}

}  // namespace store
