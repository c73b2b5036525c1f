/*
 * Builds the words shown when a system can't launch and picks the source that would supply what is
 * missing. Debian package names come from a tab-separated table parsed into two maps, one for
 * cores and one for programs, which the message builders receive and search by name. An empty
 * table name turns the apt wording off everywhere. What is left then is the Store's wording or,
 * for an emulator outside the Store's places, the plain message.
 */
#include "library/install_hints.h"

#include "platform/data_paths.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace library {

namespace {

constexpr const char* kDot = "  \xC2\xB7  ";

// Without a ';' find gives npos and substr keeps the whole list, so "a; b" and "a" both give "a".
std::string firstCore(const std::string& coreList) {
    return platform::trim(coreList.substr(0, coreList.find(';')));
}

// An empty result means no package is known, and callers fall back to other words on it.
std::string packageOf(const std::map<std::string, std::string>& table, const std::string& name) {
    const auto found = table.find(name);
    return found == table.end() ? "" : found->second;
}

std::string aptInstall(const std::string& package) {
    return "sudo apt install " + package;
}

// Where the Store puts what it installs: its emulators folder, and the runner with its cores.
bool storeInstalls(const std::string& emulator) {
    // The added '/' keeps a sibling folder whose name merely begins the same from matching.
    const std::string emulators = std::string(platform::kEmulatorsFolder) + "/";
    return emulator.compare(0, emulators.size(), emulators) == 0 ||
           emulator.compare(0, platform::coresPrefix.size(), platform::coresPrefix) == 0;
}

// The missing core's words, which say where the system's emulator comes from.
std::string storeInstallWords(const System& system) {
    return "Install " + system.name + "'s emulator from the Store";
}

// The table's file name doubles as the switch between the editions.
bool wordsOfDebian() {
    return platform::kInstallPackagesTable[0] != '\0';
}

}  // namespace

InstallPackages parseInstallPackages(const std::string& text) {
    InstallPackages packages;
    platform::forEachLine(text, [&](std::string_view view) {
        const std::string line(view);
        if (line.empty() || line[0] == '#') return;
        const std::vector<std::string> fields = platform::splitFields(line, '\t');
        // Exactly two tabs are required: a line with a trailing comment after a third tab is
        // dropped whole.
        if (fields.size() != 3) return;
        const std::string name = platform::trim(fields[1]);
        const std::string package = platform::trim(fields[2]);
        if (name.empty() || package.empty()) return;
        const std::string kind = platform::trim(fields[0]);
        // A later line for the same name replaces the earlier one; any other kind is ignored.
        if (kind == "core") packages.cores[name] = package;
        if (kind == "program") packages.programs[name] = package;
    });
    return packages;
}

const InstallPackages& shippedInstallPackages() {
    // Filled by the first call, even if several threads arrive together, and kept until the
    // program ends, so later edits to the table need a restart.
    static const InstallPackages packages = [] {
        if (!wordsOfDebian()) return InstallPackages{};
        // A line per core or program that Debian packages: some kilobytes.
        return parseInstallPackages(platform::readFileText(
            platform::appFolder() + "/data/" + platform::kInstallPackagesTable, 1024 * 1024));
    }();
    return packages;
}

std::string notInstalledLabel(const System& system) {
    if (wordsOfDebian() && !system.missingCore.empty()) {
        return "Core missing: " + system.missingCore;
    }
    return "Emulator not installed";
}

std::string notInstalledInfo(const System& system, const InstallPackages& packages) {
    const std::string label = notInstalledLabel(system);
    const std::string store = label + kDot + "get it from the Store (X)";
    if (!wordsOfDebian()) return store;
    if (system.missingCore.empty()) {
        // With no missing core named, the program itself is what is lacking. Its place is tested
        // before the table, so a Debian package of the same file name can't win over the Store.
        if (storeInstalls(system.emulator)) return store;
        const std::string package =
            packageOf(packages.programs, platform::fileName(system.emulator));
        return package.empty() ? label : label + kDot + aptInstall(package);
    }
    // The Store's cores are found by every launch that takes a core.
    const std::string package = packageOf(packages.cores, system.missingCore);
    // For cores the order is the other way round: a known package comes first and the Store is the
    // fallback.
    return package.empty() ? store : label + kDot + aptInstall(package);
}

std::string launchesWithLine(const System& system, const InstallPackages& packages) {
    if (!system.installed) return notInstalledInfo(system, packages);
    return "Launches with " + platform::fileName(system.emulator);
}

std::string missingCoreMessage(const System& system, const InstallPackages& packages) {
    // Names the first core of the list, the same one whose package is looked up, even when the
    // list offers several.
    const std::string core = firstCore(system.core);
    const std::string package = wordsOfDebian() ? packageOf(packages.cores, core) : "";
    if (!package.empty()) {
        return "Core missing: " + core + ". Install it with: " + aptInstall(package);
    }
    return storeInstallWords(system) + " (the " + core + " core for Quorvex Pellion)";
}

std::string missingEmulatorMessage(const System& system, const std::string& emulator,
                                   const InstallPackages& packages) {
    const std::string message = "Emulator not found: " + platform::shownPath(emulator);
    if (emulator.empty()) return message;
    // Tested before the Debian switch, so both editions point to the Store for emulators in its
    // places.
    if (storeInstalls(emulator)) return message + ". " + storeInstallWords(system);
    if (!wordsOfDebian()) return message;
    const std::string package = packageOf(packages.programs, platform::fileName(emulator));
    return package.empty() ? message : message + ". Install it with: " + aptInstall(package);
}

}  // namespace library
