#include "library/rom_folders.h"

#include <algorithm>
#include <cstdio>

#include "library/fnv1a.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace library {

namespace {

// The hash the file holds, "" when it holds none; false when something is there that can't be
// read (not a plain file, beyond its few bytes), which is then never written over.
bool storedHash(std::string& hash) {
    std::string text;
    const platform::FileRead read = platform::readWholeFile(platform::kRomFoldersFile, text, 1024);
    hash = platform::trim(text.substr(0, std::min(text.find('\n'), size_t{31})));
    return read != platform::FileRead::notPlain && read != platform::FileRead::tooLarge;
}

void createRomFolder(const std::string& folder) {
    static const std::string kRoot = "sdmc:/roms/";
    if (folder.compare(0, kRoot.size(), kRoot) != 0) return;
    if (platform::hasParentStep(folder)) return;
    // Every level outermost first: sdmc:/roms, sdmc:/roms/gb, then sdmc:/roms/gb/hacks.
    for (size_t slash = folder.find('/', 6); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        platform::makeDir(folder.substr(0, slash).c_str(), 0777);
    }
    platform::makeDir(folder.c_str(), 0777);
}

void storeHash(const std::string& hash) {
    const std::string temporary = std::string(platform::kRomFoldersFile) + ".tmp";
    FILE* file = platform::openFile(temporary.c_str(), "wb");
    if (!file) return;
    const bool written = fwrite(hash.data(), 1, hash.size(), file) == hash.size();
    if (fclose(file) == 0 && written) {
        platform::renamePath(temporary.c_str(), platform::kRomFoldersFile);
    } else {
        platform::removePath(temporary.c_str());
    }
}

}  // namespace

std::string romFoldersHash(const std::vector<System>& systems) {
    std::string bytes;
    for (const System& system : systems) bytes += system.romFolder + '|';
    return fnv1aText(bytes);
}

void ensureRomFolders(const std::vector<System>& systems) {
    const std::string hash = romFoldersHash(systems);
    std::string stored;
    const bool storable = storedHash(stored);
    if (stored == hash) return;
    for (const System& system : systems) {
        if (!system.romFolder.empty()) createRomFolder(system.romFolder);
    }
    if (storable) storeHash(hash);
}

}  // namespace library
