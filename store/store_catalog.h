#pragma once
// The store's catalog (store-pc.ini: one section per module) and its install records
// (store-pc-installed.tsv: module id, a tab, the installed version text).
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace store {

// One module of the catalog: an emulator or a runner core, a plain value that each job copies.
struct StoreModule {
    std::string id;           // the section name; key of the install records
    std::string name;         // display name; the id when left out
    std::string kind;         // "github", "url" or "libretro", exactly
    std::string source;       // github: "owner/repository"; url: the address; libretro: core name
    std::string dest;         // sdmc:/ path of the file whose existence means "installed"
    std::string desc;         // shown on the Store screen
    std::string license;      // shown on the Store screen
    std::string systems;      // the systems it runs, shown on the Store screen
    std::string homepage;     // the project's page
    std::string asset;        // words the chosen release download's name must contain
    std::string skip;         // words that exclude a release download, beside the built-in ones
    std::string folder;       // sdmc:/ folder the module installs into; dest's folder when left out
    bool prerelease = false;  // take the newest release even when it is a prerelease
};

extern const char* const storeEmulatorsFolder;  // "sdmc:/emulators/"
// Where the Pellion runner's libretro cores go: "sdmc:/emulators/pellion/cores/".
extern const char* const storeCoresFolder;
// The runner's program, whose absence makes a core install install the runner first:
// "sdmc:/emulators/pellion/pellion" and this system's program ending.
extern const std::string storeRunnerPath;
// Each module's install unpacks into <this><id>: "sdmc:/emulators/.quorvex/".
extern const std::string storeStagingFolder;

// The modules of a catalog text in file order: defaults filled in, and every module that
// isInvalidModule refuses dropped.
std::vector<StoreModule> parseCatalog(const std::string& text);
// parseCatalog of a file; false (modules emptied) when it cannot be read.
bool readCatalog(const std::string& path, std::vector<StoreModule>& modules);
// True when a module (defaults filled in) must not stay in the catalog: its id, kind, source or
// install paths break the rules, so that no later step can be led outside its own folder under
// sdmc:/emulators/ or to a download site that is not allowed.
bool isInvalidModule(const StoreModule& module);
// The dest of a libretro core: storeCoresFolder + core + "_libretro.so".
std::string libretroCoreDest(const std::string& core);

// Install records: a line without a tab is skipped; the first tab splits the id from the
// version (later tabs stay in the version); a line end is LF or CR LF; a later line for an id
// replaces an earlier one.
std::map<std::string, std::string> parseInstalledRecords(const std::string& text);
// One "id<TAB>version\n" line per entry, in the map's order.
std::string formatInstalledRecords(const std::map<std::string, std::string>& records);
// The most bytes the install records are read for: a line per module, some kilobytes.
inline constexpr size_t kInstalledRecordsBytes = 4 * 1024 * 1024;
// parseInstalledRecords of a file; empty when it cannot be read, isn't a plain file or is
// larger than kInstalledRecordsBytes.
std::map<std::string, std::string> readInstalledRecords(const std::string& path);
// Replaces the file whole with formatInstalledRecords; false (old file kept) on failure.
bool writeInstalledRecords(const std::string& path,
                           const std::map<std::string, std::string>& records);

// A version text as the records keep it: carriage returns and line feeds (which would start a
// new record) become spaces. Every producer of version texts passes them through this, so the
// recorded and the newest version compare alike.
std::string recordText(std::string text);

}  // namespace store
