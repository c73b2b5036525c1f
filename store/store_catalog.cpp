/*
 * Turns the catalog text into modules and the install records into a map, and writes the records
 * back. Parsing has two passes: lines are first gathered into modules, then each gets its defaults
 * and is kept only if its id, source and paths pass the checks. The checks come after the
 * defaults, so derived paths are held to the same rules as written ones. Records are one line
 * each, which is why line breaks are taken out of their texts before writing.
 */
#include "store/store_catalog.h"

#include <utility>

#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"
#include "store/store_endpoints.h"
#include "store/store_files.h"

namespace store {

const char* const storeEmulatorsFolder = "sdmc:/emulators/";
const char* const storeCoresFolder = "sdmc:/emulators/pellion/cores/";
const std::string storeRunnerPath =
    std::string("sdmc:/emulators/pellion/pellion") + platform::kProgramSuffix;
const std::string storeStagingFolder = std::string(platform::kStoreWorkFolder) + "/";

namespace {

// The id names the module's staging folder and its install record, so it stays a plain name.
const size_t maxIdLength = 64;

// A text shorter than the prefix gives false: compare then sees only the characters there are.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// An empty text passes, so callers that need a name test for emptiness themselves.
bool onlyOf(const std::string& text, const char* extra) {
    for (char c : text) {
        if (!isLetterOrDigit(c) && std::string(extra).find(c) == std::string::npos) return false;
    }
    return true;
}

// With no dot or slash allowed, an id can't be ".." or reach into another folder when it is
// appended to the staging folder.
bool validId(const std::string& id) {
    return !id.empty() && id.size() <= maxIdLength && id[0] != '-' && onlyOf(id, "_-");
}

// The install-path rule: the module's folder sits directly under sdmc:/emulators/ with a name
// of its own, and its program file lies inside that folder.
bool confinedPaths(const StoreModule& module) {
    const std::string root = storeEmulatorsFolder;
    const std::string& folder = module.folder;
    const std::string& dest = module.dest;
    // A folder equal to the root has no name of its own, and installing into it would touch every
    // module's folder.
    if (!startsWith(folder, root) || folder.size() <= root.size()) return false;
    // One level only: "sdmc:/emulators/foo/bar" is refused, and so is "sdmc:/emulators/foo/" with
    // its closing slash.
    if (folder.find('/', root.size()) != std::string::npos) return false;
    // Hidden names are refused, which also keeps a module from claiming the staging folder
    // ".quorvex".
    if (folder[root.size()] == '.') return false;
    // The added slash matters: without it, folder ".../foo" would accept a dest in ".../foobar/".
    if (!startsWith(dest, folder + "/")) return false;
    // The tests above compare text only, so "sdmc:/emulators/foo/../bar/x" would pass them and
    // still lead out of the folder.
    if (platform::hasParentStep(dest) || platform::hasParentStep(folder)) return false;
    // The file must have a name of its own that is not hidden, ending in this system's
    // program ending (".exe" in any letter case on Windows; Linux programs have none).
    const std::string program = platform::lowerCased(platform::fileName(dest));
    const std::string ending = platform::kProgramSuffix;
    return !program.empty() && program[0] != '.' && program.size() > ending.size() &&
           program.compare(program.size() - ending.size(), ending.size(), ending) == 0;
}

// The catalog's text keys, compared exactly; "prerelease" is the one flag.
const std::pair<const char*, std::string StoreModule::*> textKeys[] = {
    {"name", &StoreModule::name},       {"kind", &StoreModule::kind},
    {"source", &StoreModule::source},   {"dest", &StoreModule::dest},
    {"desc", &StoreModule::desc},       {"license", &StoreModule::license},
    {"systems", &StoreModule::systems}, {"homepage", &StoreModule::homepage},
    {"asset", &StoreModule::asset},     {"skip", &StoreModule::skip},
    {"folder", &StoreModule::folder},
};

// A key given twice keeps its last value and an unknown key is ignored. For "prerelease", any
// value but the three listed, "Yes" included, turns the flag off.
void setField(StoreModule& module, const std::string& key, const std::string& value) {
    if (key == "prerelease") {
        module.prerelease = value == "yes" || value == "true" || value == "1";
        return;
    }
    for (const auto& [name, field] : textKeys) {
        if (key == name) module.*field = value;
    }
}

// The order counts, as each default builds on the one before. A libretro section [abc] with
// nothing else gets source "abc", from it a dest ending in "cores/abc" plus the library suffix,
// and from that the folder "sdmc:/emulators/pellion/cores", without a closing slash.
void fillDefaults(StoreModule& module) {
    if (module.name.empty()) module.name = module.id;
    if (module.kind == "libretro") {
        if (module.source.empty()) module.source = module.id;
        if (module.dest.empty()) module.dest = libretroCoreDest(module.source);
    }
    if (module.folder.empty()) {
        // A dest without a slash becomes its own folder; the path checks then refuse the module,
        // since dest doesn't lie below that folder.
        const size_t slash = module.dest.find_last_of('/');
        module.folder = slash == std::string::npos ? module.dest : module.dest.substr(0, slash);
    }
}

}  // namespace

std::string libretroCoreDest(const std::string& core) {
    return storeCoresFolder + core + platform::kLibretroSuffix;
}

bool isInvalidModule(const StoreModule& module) {
    if (!validId(module.id)) return true;
    const std::string& source = module.source;
    if (module.kind == "libretro") {
        // The core lands in the shared cores folder, which is then its only folder.
        return source.empty() || !onlyOf(source, "_") || module.dest != libretroCoreDest(source) ||
               module.folder + "/" != storeCoresFolder;
    }
    if (module.kind == "github") {
        // First and last slash must be the same one: "owner/repo" passes, "owner/repo/x" doesn't.
        const bool oneSlash =
            source.find('/') != std::string::npos && source.find('/') == source.find_last_of('/');
        return source.empty() || !onlyOf(source, "-_./") || platform::hasParentStep(source) ||
               !oneSlash || !confinedPaths(module);
    }
    if (module.kind == "url") {
        // The prefix alone doesn't bind the address to its place on the site, because a parent
        // step after it could climb out again; hence the second test below.
        bool allowed = false;
        for (const std::string& prefix : allowedDownloadPrefixes()) {
            if (startsWith(source, prefix)) allowed = true;
        }
        return !allowed || platform::hasParentStep(source) ||
               source.find_first_of(" \"'\\") != std::string::npos || !confinedPaths(module);
    }
    return true;
}

std::vector<StoreModule> parseCatalog(const std::string& text) {
    std::vector<StoreModule> modules;
    for (const std::string& raw : platform::splitLines(text)) {
        const std::string line = platform::trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        // Even a section with a bad id is added here, so that the keys under it go to it and not
        // to the module before. It is dropped in the second pass. The id isn't trimmed: "[ abc ]"
        // keeps its spaces and fails the check.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            StoreModule module;
            module.id = line.substr(1, line.size() - 2);
            modules.push_back(module);
            continue;
        }
        // The first equals sign splits the line, so a value may hold more of them, as in an
        // address with a query. Keys before the first section have no module and are skipped.
        const size_t equals = line.find('=');
        if (equals == std::string::npos || modules.empty()) continue;
        setField(modules.back(), platform::trim(line.substr(0, equals)),
                 platform::trim(line.substr(equals + 1)));
    }
    // Defaults wait until all lines are read because keys may come in any order: "source" may
    // follow "dest", or "kind" come last.
    std::vector<StoreModule> kept;
    for (StoreModule& module : modules) {
        fillDefaults(module);
        if (!isInvalidModule(module)) kept.push_back(std::move(module));
    }
    return kept;
}

bool readCatalog(const std::string& path, std::vector<StoreModule>& modules) {
    modules.clear();
    // A file over 8 MiB counts as unreadable; a partly read one is never parsed.
    std::string text;
    // Some dozens of modules of a few lines each.
    if (platform::readWholeFile(path, text, 8 * 1024 * 1024) != platform::FileRead::whole)
        return false;
    modules = parseCatalog(text);
    return true;
}

std::map<std::string, std::string> parseInstalledRecords(const std::string& text) {
    std::map<std::string, std::string> records;
    for (const std::string& line : platform::splitLines(text)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        records[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return records;
}

std::string formatInstalledRecords(const std::map<std::string, std::string>& records) {
    std::string text;
    for (const auto& [id, version] : records) {
        // A tab inside a version survives the round trip, as reading splits at the first tab only.
        text += recordText(id) + "\t" + recordText(version) + "\n";
    }
    return text;
}

std::map<std::string, std::string> readInstalledRecords(const std::string& path) {
    std::string text;
    if (platform::readWholeFile(path, text, kInstalledRecordsBytes) != platform::FileRead::whole)
        return {};
    return parseInstalledRecords(text);
}

bool writeInstalledRecords(const std::string& path,
                           const std::map<std::string, std::string>& records) {
    return writeFileAtomic(path, formatInstalledRecords(records));
}

std::string recordText(std::string text) {
    // Each character is replaced one for one, so "1.0\r\n" ends in two spaces. A second pass
    // changes nothing, which lets a text already cleaned be written as it is.
    for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

}  // namespace store
