/*
 * Gives the fuzz targets one temporary folder tree, made on first use and shared by all later
 * inputs of the process. Both folder getters go through a function-local static whose constructor
 * points the platform layer at the tree and whose destructor deletes it. Files written for one
 * input stay until a target empties the folder.
 */
#include "tests/fuzz/fuzz_folders.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/path_mapping.h"

namespace qxfuzz {

namespace {

struct Folders {
    std::string root, app, data;
    Folders() {
        // mkdtemp replaces the X characters in place, so the string must be writable and holds the
        // real path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "qxfuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        root = pattern;
        app = root + "/app";
        data = root + "/data";
        std::filesystem::create_directories(app);
        std::filesystem::create_directories(data);
        platform::platformSetFoldersForTest(app, data);
    }
    ~Folders() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

Folders& folders() {
    static Folders made;
    return made;
}

}  // namespace

const std::string& appFolder() {
    return folders().app;
}

const std::string& dataFolder() {
    return folders().data;
}

void writeDataFile(const std::string& relative, const std::string& bytes) {
    const std::filesystem::path path = dataFolder() + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

void emptyFolder(const std::string& folder) {
    std::error_code ignored;
    for (const auto& item : std::filesystem::directory_iterator(folder, ignored)) {
        std::filesystem::remove_all(item.path(), ignored);
    }
}

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    // abort skips static destructors, so the temporary tree stays on disk after a failed property.
    std::abort();
}

}  // namespace qxfuzz
