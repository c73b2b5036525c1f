#include "platform/path_mapping.h"

#include <windows.h>

#include <cctype>
#include <cstring>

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

// The form the Win32 calls take: '\' only, and no trailing separator except a drive root's.
std::string nativePath(const std::string& path) {
    std::string result = mapPath(path);
    for (char& c : result) {
        if (c == '/') c = '\\';
    }
    while (result.size() > 3 && result.back() == '\\') result.pop_back();
    return result;
}

// The full path with "." and ".." resolved and '\' separators (GetFullPathNameA), or "".
std::string physicalPath(const std::string& path) {
    char buffer[MAX_PATH * 2];
    const DWORD length = GetFullPathNameA(nativePath(path).c_str(), sizeof buffer, buffer, nullptr);
    if (length == 0 || length >= sizeof buffer) return "";
    return std::string(buffer, length);
}

// Windows file names ignore letter case, so the data folder does too; either separator counts,
// as mapPath joins with '/'.
bool isInDataFolder(const std::string& path) {
    const std::string root = nativePath("sdmc:");
    std::string native = path;
    for (char& c : native) {
        if (c == '/') c = '\\';
    }
    if (root.empty() || native.size() < root.size() + 2) return false;
    if (_strnicmp(native.c_str(), root.c_str(), root.size()) != 0) return false;
    if (native[root.size()] != '\\') return false;
    return native.find("..") == std::string::npos;
}

bool isAbsolutePath(const std::string& path) {
    const auto separator = [](char c) { return c == '/' || c == '\\'; };
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        separator(path[2])) {
        return true;
    }
    return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

std::string appFolder() {
    return appFolderPath;
}

void platformSetFoldersForTest(const std::string& app, const std::string& data) {
    appFolderPath = app;
    dataFolder = data;
}

}  // namespace platform
