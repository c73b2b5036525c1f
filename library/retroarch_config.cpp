#include "library/retroarch_config.h"

#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/replace_file.h"

namespace library {

namespace {

bool fitsQuotes(const std::string& path) {
    return path.find_first_of("\"\r\n") == std::string::npos;
}

}  // namespace

std::string retroArchConfigText(const std::string& saves, const std::string& states) {
    if (!fitsQuotes(saves) || !fitsQuotes(states)) return "";
    // The "in content dir" switches win over the folders in RetroArch, so a user's own setting
    // of them would put the files beside the games, where no backup looks.
    return "# Quorvex starts RetroArch with this file on top of your own retroarch.cfg, so that\n"
           "# saves and save states land in Quorvex's data folder, where its backups and cloud\n"
           "# saves take them. Delete the file to have it written again.\n"
           "savefile_directory = \"" +
           saves + "\"\nsavestate_directory = \"" + states +
           "\"\nsavefiles_in_content_dir = \"false\"\nsavestates_in_content_dir = \"false\"\n";
}

void seedRetroArchConfig() {
    const std::string saves = platform::nativePath(platform::kRetroArchSavesFolder);
    const std::string states = platform::nativePath(platform::kRetroArchStatesFolder);
    platform::makeDir(platform::nativePath("sdmc:/retroarch").c_str(), 0755);
    platform::makeDir(saves.c_str(), 0755);
    platform::makeDir(states.c_str(), 0755);
    const std::string file = platform::mapPath(platform::kRetroArchConfigFile);
    platform::FileStat status;
    if (platform::statPath(file.c_str(), &status) == 0) return;
    const std::string text = retroArchConfigText(saves, states);
    if (!text.empty()) platform::replaceFileContents(file, text);
}

}  // namespace library
