/*
 * Linux rules for paths: mapping to a native form, resolving links, and telling absolute paths by
 * their leading slash.
 */
#include "platform/path_mapping.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {

// Trailing slashes go, but a lone "/" stays: a mapped "/a//" becomes "/a".
std::string nativePath(const std::string& path) {
    std::string result = mapPath(path);
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

// Empty when realpath fails, for instance because the path doesn't exist.
std::string resolvedExistingPath(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

size_t pathRootLength(const std::string& path) {
    return !path.empty() && path[0] == '/' ? 1 : 0;
}

// Case-sensitive on purpose: on this file system "quorvex" and "Quorvex" are two folders.
bool samePathText(const char* a, const char* b, size_t length) {
    return std::strncmp(a, b, length) == 0;
}

bool isAbsolutePath(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

}  // namespace platform
