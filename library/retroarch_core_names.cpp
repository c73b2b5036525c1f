#include "library/retroarch_core_names.h"

#include <vector>

#include "platform/data_paths.h"
#include "platform/folder_listing.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/text_utils.h"

namespace library {

namespace {

const std::string kInfoEnding = "_libretro.info";

// An info file holds a few dozen short lines.
constexpr size_t kInfoFileBytes = 256 * 1024;

// The names RetroArch gives the cores that the shipped systems use where no info file is found,
// as far as they are more than the core's own name in other letters: the mednafen cores call
// themselves Beetle.
void addTableNames(const std::string& core, std::set<std::string>& names) {
    const std::string mednafen = "mednafen_";
    if (core == "mednafen_wswan") {
        names.insert("Beetle WonderSwan");
    } else if (core == "mednafen_ngp") {
        names.insert("Beetle NeoPop");
    } else if (core.compare(0, mednafen.size(), mednafen) == 0) {
        names.insert("Beetle " + core.substr(mednafen.size()));
    }
    if (core.compare(0, 13, "bsnes_mercury") == 0) names.insert("bsnes-mercury");
}

}  // namespace

RetroArchCoreNames RetroArchCoreNames::read() {
    RetroArchCoreNames names;
    std::vector<std::string> folders = {platform::mapPath(platform::kStoreRetroArchInfoFolder)};
    if (*platform::kDebianLibretroInfoFolder)
        folders.push_back(platform::kDebianLibretroInfoFolder);
    for (const std::string& folder : folders) {
        std::vector<platform::FolderEntry> entries;
        if (!platform::listFolderEntries(folder, entries, true)) continue;
        for (const platform::FolderEntry& entry : entries) {
            const std::string& file = entry.name;
            if (entry.kind != platform::EntryKind::File || file.size() <= kInfoEnding.size() ||
                file.compare(file.size() - kInfoEnding.size(), kInfoEnding.size(), kInfoEnding) !=
                    0)
                continue;
            const std::string name = platform::trim(platform::unquoted(
                platform::readIni(folder + "/" + file, kInfoFileBytes)["corename"]));
            if (name.empty()) continue;
            names.infoNames_[file.substr(0, file.size() - kInfoEnding.size())].insert(name);
        }
    }
    return names;
}

std::set<std::string> RetroArchCoreNames::namesOf(const std::string& core) const {
    std::set<std::string> names = {core};
    const auto found = infoNames_.find(core);
    if (found != infoNames_.end()) {
        names.insert(found->second.begin(), found->second.end());
    } else {
        addTableNames(core, names);
    }
    return names;
}

}  // namespace library
