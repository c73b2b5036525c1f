#pragma once
// The emulator store of one UI session: the catalog the Store screen shows, what is installed
// and the newest versions known, the texts and flags through which its one worker reports, and
// the cancel flag that every transfer of its jobs obeys.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store/store_catalog.h"
#include "store/store_downloads.h"

class Store {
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
    std::string latestVersion(const StoreModule& module, ReleaseCache& releaseCache);

    std::string status();
    std::string message();
    void setStatus(const std::string& text);
    void setMessage(const std::string& text);
    // UI thread. Sets the cancel flag (running transfers end, new ones are refused) and joins
    // the worker.
    void stop();

    std::vector<StoreModule> modules;              // UI thread only; jobs work on copies
    std::thread worker;                            // the current or last job's thread
    std::mutex mutex;                              // guards the texts, `installed` and `latest`
    std::map<std::string, std::string> installed;  // module id -> installed version
    std::map<std::string, std::string> latest;     // module id -> newest version ("" = none)
    std::atomic<bool> busy{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> catalogChanged{false};
    std::atomic<bool> quiet{false};
    std::atomic<float> progress{0.0f};
    std::atomic<bool> storeCancel{false};

private:
    std::string status_;
    std::string message_;
};
