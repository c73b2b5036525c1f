/*
 * Brings the user's systems.ini up to date with the shipped one at start-up and creates the ROM
 * folders it names. mergeShippedSystems runs the steps, with the merge first so that the folders
 * and the RetroArch settings follow the merged file. mergeSystemsText and romFoldersFor work on
 * text alone, while mergeSystemsIni and createRomFolders add the file access around them. A system
 * is recognised by its key, and a user's line may be replaced only while it still equals a
 * previously shipped line.
 */
#include "library/systems_merge.h"

#include <set>
#include <sstream>

#include "library/retroarch_config.h"
#include "library/systems_file.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/replace_file.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace library {

using platform::FileRead;
using platform::readFileText;
using platform::readWholeText;
using platform::splitLines;

// The leading line break ends a last user line that has none. Without a '|' the banner has no key,
// so later merges pass over it.
const char* const kUpdateBanner = "\r\n# ---- Added by a Quorvex update ----\r\n";

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::string systemsLineKey(const std::string& line) {
    size_t first = 0;
    while (first < line.size() && isBlank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') return "";
    const size_t bar = line.find('|');
    if (bar == std::string::npos || bar < first) return "";
    // A line that starts with '|' ends up with an empty name here, which callers treat like a
    // comment.
    size_t end = bar;
    while (end > first && isBlank(line[end - 1])) --end;
    return line.substr(first, end - first);
}

std::string normaliseBlanks(const std::string& line) {
    std::string result;
    size_t at = 0;
    while (at < line.size()) {
        if (!isBlank(line[at])) {
            result += line[at++];
            continue;
        }
        size_t end = at;
        while (end < line.size() && isBlank(line[end])) ++end;
        // Both sides of the run decide its fate: " NES |  a  b " becomes "NES|a b", with only the
        // run between a and b kept as one space.
        const bool atEdge = result.empty() || end == line.size();
        const bool nextToBar =
            (!result.empty() && result.back() == '|') || (end < line.size() && line[end] == '|');
        if (!atEdge && !nextToBar) result += ' ';
        at = end;
    }
    return result;
}

std::optional<std::string> mergeSystemsText(const std::string& user, const std::string& shipped,
                                            const std::string& previous) {
    std::vector<std::string> userLines = splitLines(user);
    const std::vector<std::string> shippedLines = splitLines(shipped);
    if (userLines.empty() || shippedLines.empty()) return std::nullopt;
    // With no previous text this set stays empty: no user line then counts as unedited, and the
    // merge can only append.
    std::set<std::string> previousLines;
    for (const std::string& line : splitLines(previous))
        previousLines.insert(normaliseBlanks(line));

    bool replaced = false;
    for (std::string& line : userLines) {
        const std::string key = systemsLineKey(line);
        if (key.empty()) continue;
        const std::string normalised = normaliseBlanks(line);
        if (!previousLines.count(normalised)) continue;  // edited by the user, or not shipped
        for (const std::string& candidate : shippedLines) {
            // A shipped line that differs from the user's in blanks alone is no update and must
            // not cause a rewrite of the file.
            if (systemsLineKey(candidate) != key || normaliseBlanks(candidate) == normalised) {
                continue;
            }
            line = candidate;
            replaced = true;
            break;
        }
    }

    // Collected after the replacements, which can't change the keys, since a line is only replaced
    // by one of the same key.
    std::set<std::string> known;
    for (const std::string& line : userLines) {
        std::string key = systemsLineKey(line);
        // A system line that the user commented out stays known, so it is not added again.
        if (key.empty() && line.find('|') != std::string::npos) {
            // For "# NES | sdmc:/roms/nes" the text after the '#' gives the key NES.
            const size_t hash = line.find('#');
            if (hash != std::string::npos) key = systemsLineKey(line.substr(hash + 1));
        }
        if (!key.empty()) known.insert(key);
    }
    std::string appended;
    for (const std::string& line : shippedLines) {
        const std::string key = systemsLineKey(line);
        if (key.empty() || known.count(key)) continue;
        appended += line + "\r\n";
        // A key that the shipped file lists twice is appended only once.
        known.insert(key);
    }

    if (!replaced && appended.empty()) return std::nullopt;
    std::string result;
    // Only a replacement rebuilds the text line by line with "\r\n" ends; when systems are merely
    // appended, the user's text is kept byte for byte.
    if (replaced) {
        for (const std::string& line : userLines) result += line + "\r\n";
    } else {
        result = user;
    }
    if (!appended.empty()) result += kUpdateBanner + appended;
    return result;
}

void mergeSystemsIni(const std::string& userPath, const std::string& shippedPath,
                     const std::string& previousPath) {
    // A user's copy read only in part would lose its rest when replaced.
    std::string user;
    if (readWholeText(userPath, user, kMaxSystemsReadBytes) != FileRead::whole) return;
    // Systems added after the first kMaxSystems are never read, and merging into a file of
    // hundreds of thousands of lines would hold up the start for seconds.
    if (user.size() > kMaxSystemsFileBytes) {
        platform::logLine(
            "systems.ini is larger than %zu bytes: the shipped systems are not "
            "merged into it",
            kMaxSystemsFileBytes);
        return;
    }
    const std::optional<std::string> merged =
        mergeSystemsText(user, readFileText(shippedPath, kMaxSystemsFileBytes),
                         readFileText(previousPath, kMaxSystemsFileBytes));
    // Without a change the user's file is not written at all.
    if (merged) platform::replaceFileContents(userPath, *merged);
}

std::vector<std::string> romFoldersFor(const std::string& userText, const std::string& dataFolder) {
    static const std::string romsPrefix = "sdmc:/roms/";
    std::vector<std::string> folders;
    // The lines loadSystems would read as systems at most.
    size_t systemLines = 0;
    platform::forEachLine(userText, [&](std::string_view line) {
        // This leaves the callback only: the remaining lines are still visited and dropped here.
        if (systemLines == kMaxSystems) return;
        if (line.empty() || line[0] == '#' || line.size() > kMaxSystemsLineBytes) return;
        const size_t first = line.find('|');
        if (first == std::string::npos) return;
        const size_t second = line.find('|', first + 1);
        if (second == std::string::npos) return;
        // Counted before the folder is looked at, so a line whose folder is blank or lies
        // elsewhere uses up a place too.
        ++systemLines;
        std::string field(line.substr(first + 1, second - first - 1));
        const size_t start = field.find_first_not_of(" \t");
        if (start == std::string::npos) return;
        field = field.substr(start, field.find_last_not_of(" \t") - start + 1);
        if (field.compare(0, romsPrefix.size(), romsPrefix) != 0) return;
        // A step to the parent could lead the new folders out of the data folder.
        if (platform::hasParentStep(field)) return;
        std::string path = dataFolder;
        // The cut drops "sdmc:/" and keeps "roms": with the data folder "/d",
        // "sdmc:/roms/nes/hacks" gives "/d/roms", "/d/roms/nes" and "/d/roms/nes/hacks", each
        // parent before its child.
        std::istringstream parts(field.substr(6));
        std::string part;
        while (std::getline(parts, part, '/')) {
            if (part.empty()) continue;
            path += "/" + part;
            folders.push_back(path);
        }
    });
    return folders;
}

void createRomFolders(const std::string& userPath, const std::string& dataFolder) {
    // Systems share parents such as the roms folder, so the same folder can come up many times and
    // is simply tried again.
    for (const std::string& folder :
         romFoldersFor(readFileText(userPath, kMaxSystemsReadBytes), dataFolder)) {
        platform::makeDir(folder.c_str(), 0755);
    }
}

void mergeShippedSystems() {
    // The app folder's data folder holds the shipped files at their places in the data folder.
    const auto shipped = [](const char* consolePath) {
        // The path must have at least six characters, or substr throws.
        return platform::appFolder() + "/data/" + std::string(consolePath).substr(6);
    };
    const std::string user = platform::mapPath(platform::kSystemsFile);
    mergeSystemsIni(user, shipped(platform::kSystemsFile), shipped(platform::kPreviousSystemsFile));
    createRomFolders(user, platform::dataFolder);
    writeRetroArchConfig();
    // The list is read afresh from the merged file, without the cost of scanning ROM folders.
    moveStoreRetroArchSaves(readSystems());
}

}  // namespace library
