#include "library/launch_files.h"

#include <cstdio>

#include "library/art_names.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/json_text.h"
#include "platform/path_mapping.h"
#include "platform/replace_file.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace library {

namespace {

const char* const kBootlogoKey = "pcsx_rearmed_show_bios_bootlogo";

bool writeWhole(FILE* file, const std::string& text) {
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

void rewriteBootlogoOption(bool skipBios) {
    // The runner's options, a line each. One that is there but can't be read, or isn't a plain
    // file, is left as it is: the one line written alone would lose the others.
    std::string old;
    if (platform::readStoredText(platform::kPcsxOptionsFile, old, 1024 * 1024).found ==
        platform::FileFound::unreadable)
        return;
    std::string kept;
    size_t start = 0;
    while (start < old.size()) {
        size_t end = old.find('\n', start);
        end = end == std::string::npos ? old.size() : end + 1;
        const std::string line = old.substr(start, end - start);
        if (line.find(kBootlogoKey) == std::string::npos) kept += line;
        start = end;
    }
    // A last line without its line end would run into the appended one.
    if (!kept.empty() && kept.back() != '\n') kept += '\n';
    kept += std::string(kBootlogoKey) + " = " + (skipBios ? "disabled" : "enabled") + "\n";
    platform::makeDir(platform::kRunnerConfigFolder, 0777);
    platform::makeDir(platform::kRunnerOptionsFolder, 0777);
    platform::replaceFileContents(platform::mapPath(platform::kPcsxOptionsFile), kept);
}

std::string noCheatsMarkerPath(const std::string& artName, const std::string& title) {
    if (!artNameFitsPaths(artName)) return "";
    return std::string(platform::kNoCheatsFolder) + "/" + artName + "/" + title;
}

void writeNoCheatsMarker(const std::string& artName, const std::string& title) {
    if (!artNameFitsPaths(artName)) return;
    platform::makeDir(platform::kCheatsFolder, 0777);
    platform::makeDir(platform::kNoCheatsFolder, 0777);
    platform::makeDir((std::string(platform::kNoCheatsFolder) + "/" + artName).c_str(), 0777);
    FILE* file = platform::openFile(noCheatsMarkerPath(artName, title).c_str(), "wb");
    if (file) std::fclose(file);
}

std::string sessionJson(const std::map<std::string, std::string>& login, int64_t created) {
    const auto value = [&](const char* key) {
        const auto found = login.find(key);
        return found == login.end() ? std::string() : found->second;
    };
    const std::string user = value("user"), token = value("token");
    const bool enabled = !user.empty() && !token.empty();
    return "{\"version\":1,\"created\":" + std::to_string(created) +
           ",\"user_id\":\"\",\"user_name\":\"\",\"ra_enabled\":" + (enabled ? "true" : "false") +
           ",\"ra_username\":" + platform::jsonQuoteSimple(enabled ? user : "") +
           ",\"ra_token\":" + platform::jsonQuoteSimple(enabled ? token : "") +
           ",\"ra_hardcore_mode\":false}";
}

void writeSessionFile(int64_t created) {
    const std::string json = sessionJson(
        platform::readIni(platform::kRetroAchievementsFile, platform::kRetroAchievementsFileBytes),
        created);
    // A new private file renamed over the old one: an older copy may still carry wider bits.
    const std::string temporary = std::string(platform::kSessionJsonFile) + ".tmp";
    platform::removePath(temporary.c_str());
    if (!writeWhole(platform::openPrivateFile(temporary.c_str(), "wb"), json) ||
        platform::renamePath(temporary.c_str(), platform::kSessionJsonFile) != 0) {
        platform::removePath(temporary.c_str());
    }
}

void removeSessionFile() {
    platform::removePath(platform::kSessionJsonFile);
}

void writeNowPlaying(const std::string& title, const std::string& systemName,
                     const std::string& emulatorFile) {
    // Made anew, so that nothing placed at its name (a FIFO that would hold the open) is written
    // through.
    writeWhole(platform::openNewFile(platform::kNowPlayingFile, "wb", 0644),
               title + "\t" + systemName + "\t" + emulatorFile + "\n");
}

}  // namespace library
