#include "platform/path_mapping.h"

#include <climits>
#include <cstdlib>

#include "platform/platform_names.h"

namespace platform {

std::string appFolderPath;
std::string dataFolder;
const std::string coresPrefix = "sdmc:/switch/quorvex/cores/";

std::string mapCorePath(const std::string& path) {
    std::string rest = path.substr(coresPrefix.size());
    static const std::string nro = ".nro";
    if (rest.size() > nro.size() && rest.compare(rest.size() - nro.size(), nro.size(), nro) == 0) {
        rest.replace(rest.size() - nro.size(), nro.size(), kCoreProgramSuffix);
    }
    return appFolderPath + "/cores/" + rest;
}

std::string mapPath(const std::string& path) {
    if (path.compare(0, coresPrefix.size(), coresPrefix) == 0) return mapCorePath(path);
    if (path.compare(0, 6, "sdmc:/") == 0) return dataFolder + "/" + path.substr(6);
    if (path == "sdmc:") return dataFolder;
    return path;
}

std::string nativePath(const std::string& path) {
    std::string result = mapPath(path);
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

std::string physicalPath(const std::string& path) {
    std::string existing = path;
    std::string missingRest;
    for (;;) {
        char buffer[PATH_MAX];
        if (realpath(existing.c_str(), buffer)) return std::string(buffer) + missingRest;
        const size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos) return "";
        const std::string part = existing.substr(slash + 1);
        if (part == "..") return "";
        if (!part.empty() && part != ".") missingRest = "/" + part + missingRest;
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
}

bool isInDataFolder(const std::string& path) {
    // Case-sensitive on purpose: on this file system "quorvex" and "Quorvex" are two folders.
    const std::string root = nativePath("sdmc:");
    if (root.empty() || path.size() < root.size() + 2) return false;
    if (path.compare(0, root.size(), root) != 0 || path[root.size()] != '/') return false;
    if (path.find("..") != std::string::npos) return false;
    const std::string realRoot = physicalPath(root);
    const std::string realTarget = physicalPath(path);
    if (realRoot.empty() || realTarget.size() < realRoot.size() + 2) return false;
    return realTarget.compare(0, realRoot.size(), realRoot) == 0 &&
           realTarget[realRoot.size()] == '/';
}

bool isAbsolutePath(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

std::string appFolder() {
    return appFolderPath;
}

void platformSetFoldersForTest(const std::string& app, const std::string& data) {
    appFolderPath = app;
    dataFolder = data;
}

}  // namespace platform
