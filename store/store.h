#pragma once
// The emulator store of one UI session: the catalog the Store screen shows, what is installed
// and the newest versions known, the texts and flags through which its one worker reports, and
// the cancel flag that every transfer of its jobs obeys.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/background_job.h"
#include "store/store_catalog.h"
#include "store/store_downloads.h"

namespace store {

class Store {
    // First, so that the references below are bound to a built job.
    platform::BackgroundJob job_;

public:
    Store() = default;
    // Sets the cancel flag and joins the worker.
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // UI thread. Forgets the installed answers, rebuilds `modules` from store-pc.ini and reloads
    // the install records. False when the catalog can't be read: `modules` is then empty and
    // `installed` stays as it was.
    bool load();
    // `installed` := the records of store-pc-installed.tsv (empty when there is none).
    void loadInstalled();
    // The versions that installs put into their modules' folders before swapping them in,
    // recorded: a kill between the swap and the record (or a record that couldn't be saved)
    // leaves the new version in place with an old record or none, which would offer the
    // update again. Each marker goes once the records hold it.
    void recordFinishedInstalls();
    // Rewrites store-pc-installed.tsv from `installed` through a temporary file; false (old
    // file kept) when it can't be written.
    bool saveInstalled();
    // Whether the module's dest exists; the answer is remembered for 30 s.
    bool isInstalled(const StoreModule& module);
    // The recorded version ("installed" when the install knew none); "" when none is recorded.
    std::string installedVersion(const StoreModule& module);
    // Installed, with a recorded and a newest version known, the newest not empty and the two
    // different.
    bool hasUpdate(const StoreModule& module);
    // Worker. The newest available version of a module (latestModuleVersion on this Store's
    // cancel flag).
    std::string latestVersion(const StoreModule& module, ReleaseCache& releaseCache,
                              std::string* failure = nullptr);

    // UI thread. Each starts one job on the worker and is ignored while one runs (`busy`). The
    // job ends by publishing its message, forgetting the installed answers, clearing `busy` and
    // raising `finished`.
    // Quiet: downloads the catalog from an https address and saves it as store-pc.ini when it
    // looks like one (`catalogChanged`).
    void refresh(const std::string& address);
    // Installs, updates or reinstalls a copy of the module: "<name> installed", or
    // "<name>: <why not>".
    void install(const StoreModule& module);
    // Quiet unless something was installed or failed: every installed module whose newest
    // version differs from its record is installed anew.
    void updateAll();
    // Looks up the newest version of every installed module and counts the updates; with none
    // found, a lookup that brought no answer is told ("Couldn't check for updates: " and why).
    void checkUpdates();
    // UI thread, while no job runs. Deletes a core's file, or moves any other module's folder to
    // the Trash, and drops its install record; false when nothing was removed.
    bool removeModule(const StoreModule& module);

    // Worker. Downloads, unpacks and places one module (installing the runner first for a core
    // when the catalog has one and it is missing); records its version. On false `error` holds
    // the one message for the user, and what was installed before is still in place.
    bool installModule(const StoreModule& module, const std::vector<StoreModule>& catalog,
                       std::string& error);

    std::string status();
    std::string message();
    // Why the last catalog refresh brought nothing when the server couldn't be verified, the
    // connection to it failed or its answer passed the catalog's bound, in the words of
    // online::requestFailureWords; "" after any other refresh (a catalog, no server in reach,
    // an answer that wasn't one).
    std::string catalogFailure();
    void setStatus(const std::string& text);
    void setMessage(const std::string& text);
    // UI thread. Sets the cancel flag (running transfers end, new ones are refused) and joins
    // the worker.
    void stop();

    std::vector<StoreModule> modules;              // UI thread only; jobs work on copies
    std::mutex mutex;                              // guards the texts, `installed` and `latest`
    std::map<std::string, std::string> installed;  // module id -> installed version
    std::map<std::string, std::string> latest;     // module id -> newest version ("" = none)
    std::atomic<bool>& busy = job_.busy;
    std::atomic<bool>& finished = job_.finished;
    std::atomic<bool> catalogChanged{false};
    // The errno of the last catalog refresh whose store-pc.ini the system refused (a read-only
    // data folder, a full disk); 0 after one that was saved or that brought no catalog.
    std::atomic<int> catalogWriteError{0};
    std::atomic<bool> quiet{false};
    // 0 to 1: the running transfer's fraction, or the check job's share of modules done.
    std::atomic<float> progress{0.0f};
    // Not the job's stop request, which each start clears: once stopped, a Store refuses every
    // transfer for the rest of its life.
    std::atomic<bool> storeCancel{false};

private:
    void beginJob();
    void startJob(bool quietJob, std::function<void()> body);
    void fetchCatalog(const std::string& address);
    void runInstall(const StoreModule& module, const std::vector<StoreModule>& catalog);
    void runUpdateAll(const std::vector<StoreModule>& catalog);
    void runCheckUpdates(const std::vector<StoreModule>& catalog);

    std::string status_;
    // Not the job's message, which each start clears: a quiet job leaves the last one in place.
    std::string message_;
    std::string catalogFailure_;
};

}  // namespace store
