/*
 * Decides where the program keeps its data: beside the application when portable or when no home
 * is known, otherwise in a Quorvex folder under the user's documents. chooseDataFolder asks its
 * questions through the DataFolderLookups passed in, and systemLookups supplies the ones that
 * query the real system. The folder is only named here, not created.
 */
#include "platform/data_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <vector>

#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace platform {

namespace {

// Stops at one character so that the root "/" survives; "/home/u//" becomes "/home/u".
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string homeFrom(const DataFolderLookups& lookups) {
    const std::string home = lookups.environment("HOME");
    if (!home.empty() && home[0] == '/') return withoutTrailingSlashes(home);
    // A relative or empty HOME falls through to the account's home; this lookup may be unset,
    // while environment is called unchecked.
    const std::string account = lookups.accountHome ? lookups.accountHome() : "";
    if (!account.empty() && account[0] == '/') return withoutTrailingSlashes(account);
    return "";
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs text: "$HOME/..." or an absolute path in
// double quotes, with shell backslash escapes; the last assignment wins. "" when absent.
std::string documentsFromUserDirs(const std::string& text, const std::string& home) {
    static const std::string key = "XDG_DOCUMENTS_DIR=";
    std::string found;
    for (const std::string& line : splitLines(text)) {
        size_t start = line.find_first_not_of(" \t");
        // A commented-out assignment starts with '#' and so fails this comparison.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        while (!value.empty() &&
               (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) {
            value.pop_back();
        }
        // A malformed value is skipped and leaves an earlier valid assignment in force.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        std::string path;
        size_t at = 0;
        // With home "/home/u", "$HOME/Docs" starts as "/home/u" and the loop appends "/Docs".
        // "$HOMEX/Docs" fails the check on character 5 and is skipped as not absolute.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            path = home;
            at = 5;
        } else if (value.empty() || value[0] != '/') {
            continue;
        }
        for (; at < value.size(); ++at) {
            // Drops the backslash and keeps the next character as it is; a backslash at the very
            // end is kept.
            if (value[at] == '\\' && at + 1 < value.size()) ++at;
            path += value[at];
        }
        found = withoutTrailingSlashes(path);
    }
    return found;
}

}  // namespace

DataFolderChoice chooseDataFolder(const std::string& appFolder, const DataFolderLookups& lookups) {
    DataFolderChoice choice;
    // Checked first, so portable.txt wins even when a home folder exists.
    if (lookups.exists(appFolder + "/portable.txt")) {
        choice.folder = appFolder;
        choice.portable = true;
        return choice;
    }
    const std::string home = homeFrom(lookups);
    if (home.empty()) {
        choice.folder = appFolder;
        choice.homeMissing = true;
        return choice;
    }
    std::string config = lookups.environment("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as if it were unset.
    if (config.empty() || config[0] != '/') config = home + "/.config";
    std::string documents = documentsFromUserDirs(
        lookups.readText(withoutTrailingSlashes(config) + "/user-dirs.dirs"), home);
    // xdg-user-dirs sets a folder to $HOME to switch it off.
    if (documents.empty() || documents == home) documents = home + "/Documents";
    choice.folder = documents + "/Quorvex";
    return choice;
}

std::string userHomeFolder() {
    return homeFrom(systemLookups());
}

DataFolderLookups systemLookups() {
    DataFolderLookups lookups;
    lookups.environment = [](const std::string& name) {
        const char* value = getenv(name.c_str());
        return std::string(value ? value : "");
    };
    lookups.exists = [](const std::string& path) {
        struct stat status;
        return stat(path.c_str(), &status) == 0;
    };
    // user-dirs.dirs: a dozen lines.
    lookups.readText = [](const std::string& path) { return readFileBytes(path, 64 * 1024); };
    lookups.accountHome = [] {
        struct passwd entry;
        struct passwd* found = nullptr;
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf returns -1 when it has no limit to suggest, hence the fallback size.
        std::vector<char> buffer(size > 0 ? size : 16384);
        // An account without an entry returns 0 with found left null, so both are checked.
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
            !found->pw_dir) {
            return std::string();
        }
        // pw_dir points into buffer, so the text must be copied before the buffer is freed.
        return std::string(found->pw_dir);
    };
    return lookups;
}

}  // namespace platform
