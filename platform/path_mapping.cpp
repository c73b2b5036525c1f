/*
 * Turns the program's "sdmc:" paths into paths of the host system and decides whether a path
 * really lies in the data folder. The mapping reads the two shared folder strings at each call, so
 * they must be set first. isInDataFolder tests the path's text and then its resolved location.
 */
#include "platform/path_mapping.h"

#include <cstring>

#include "platform/platform_names.h"

namespace platform {

std::string appFolderPath;
std::string dataFolder;
const std::string coresPrefix = "sdmc:/switch/quorvex/cores/";

// The caller must have checked the prefix, because it is cut off by length alone. A name that is
// nothing but ".nro" keeps its ending.
std::string mapCorePath(const std::string& path) {
    std::string rest = path.substr(coresPrefix.size());
    static const std::string nro = ".nro";
    if (rest.size() > nro.size() && rest.compare(rest.size() - nro.size(), nro.size(), nro) == 0) {
        rest.replace(rest.size() - nro.size(), nro.size(), kCoreProgramSuffix);
    }
    return appFolderPath + "/cores/" + rest;
}

std::string mapPath(const std::string& path) {
    // The cores prefix also begins with "sdmc:/", so it has to be tested first, or cores would be
    // looked for in the data folder.
    if (path.compare(0, coresPrefix.size(), coresPrefix) == 0) return mapCorePath(path);
    if (path.compare(0, 6, "sdmc:/") == 0) return dataFolder + "/" + path.substr(6);
    if (path == "sdmc:") return dataFolder;
    return path;
}

std::string withFolderSeparators(std::string path) {
    const char own = kFolderSeparator[0];
    if (own != '/') {
        for (char& c : path) {
            if (c == '/') c = own;
        }
    }
    return path;
}

std::string shownPath(const std::string& path) {
    return withFolderSeparators(mapPath(path));
}

namespace {

bool isSeparator(char c) {
    // strchr also finds the terminating zero, so that character is excluded first.
    return c != '\0' && std::strchr(kPathSeparators, c) != nullptr;
}

// `path` lies strictly below `folder`: the folder's text (in this system's letter-case rule),
// a separator, and at least one more character.
bool isStrictlyBelow(const std::string& path, const std::string& folder) {
    // The extra two are the separator and one more character; the test also keeps the index below
    // in range. "/a/b" lies below "/a", while "/ab" and "/a/" do not.
    return !folder.empty() && path.size() >= folder.size() + 2 &&
           samePathText(path.c_str(), folder.c_str(), folder.size()) &&
           isSeparator(path[folder.size()]);
}

}  // namespace

// Compares whole parts, so "a/../b" has a parent step and "a/..b" has none.
bool hasParentStep(const std::string& path) {
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        if (end - start == 2 && path.compare(start, 2, "..") == 0) return true;
        if (end == path.size()) return false;
        start = end + 1;
    }
}

// Walks up to the deepest ancestor that exists, resolves it, and puts the missing rest back.
std::string physicalPath(const std::string& path) {
    std::string existing = nativePath(path);
    std::string missingRest;
    for (;;) {
        const std::string resolved = resolvedExistingPath(existing);
        // If only "/data" exists, "/data/new/x" gathers "/x", then "/new/x", and the latter is
        // added to the resolved "/data".
        if (!resolved.empty()) return resolved + missingRest;
        const size_t root = pathRootLength(existing);
        size_t slash = existing.size();
        while (slash > 0 && !isSeparator(existing[slash - 1])) --slash;
        if (slash == 0 || existing.size() <= root) return "";
        --slash;
        const std::string part = existing.substr(slash + 1);
        // A parent step below a folder that does not exist cannot be resolved, so the result is
        // empty.
        if (part == "..") return "";
        if (!part.empty() && part != ".") missingRest = existing[slash] + part + missingRest;
        // The root is kept whole when the separator belongs to it.
        existing = slash < root ? existing.substr(0, root) : existing.substr(0, slash);
    }
}

bool isInDataFolder(const std::string& path) {
    const std::string root = nativePath("sdmc:");
    const std::string native = nativePath(path);
    if (!isStrictlyBelow(native, root) || hasParentStep(native)) return false;
    // Both sides are resolved, so a data folder reached through a link still matches, while a link
    // leading out of it does not. An empty result on either side gives false.
    return isStrictlyBelow(physicalPath(native), physicalPath(root));
}

std::string appFolder() {
    return appFolderPath;
}

void platformSetFoldersForTest(const std::string& app, const std::string& data) {
    appFolderPath = app;
    dataFolder = data;
}

}  // namespace platform
