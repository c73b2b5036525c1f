#pragma once
// The start-up merge of the shipped systems.ini into the user's copy, and the ROM folders
// that the user's copy names.
#include <optional>
#include <string>
#include <vector>

namespace library {

// "\r\n# ---- Added by a Quorvex update ----\r\n": heads the systems that one update added.
extern const char* const kUpdateBanner;

// The text before the first '|' without surrounding blanks; "" for a blank line, a '#'
// line or a line without '|'. Case and inner blanks are kept.
std::string systemsLineKey(const std::string& line);
// Blanks (space, tab) dropped at both ends and next to '|'; other runs become one space.
std::string normaliseBlanks(const std::string& line);

// The user's copy after the merge with the shipped copy and the previous shipped copy, or
// nothing when it stays as it is. Unedited lines (equal to a previous shipped line once
// blanks are normalised) take the new shipped line of their key; shipped systems whose key
// the user's copy does not know are appended once under kUpdateBanner.
std::optional<std::string> mergeSystemsText(const std::string& user, const std::string& shipped,
                                            const std::string& previous);
// mergeSystemsText on the files; the user's copy is replaced through a temporary file. A user's
// copy larger than kMaxSystemsFileBytes is left as it is, with a log line.
void mergeSystemsIni(const std::string& userPath, const std::string& shippedPath,
                     const std::string& previousPath);

// The folders to create, in order, for the ROM folder fields ("sdmc:/roms/...") of the user's
// systems.ini text; each field's parts are created one below the other in the data folder.
// Only the first kMaxSystems lines with two '|' count, and none longer than
// kMaxSystemsLineBytes, as in loadSystems.
std::vector<std::string> romFoldersFor(const std::string& userText, const std::string& dataFolder);
// Creates romFoldersFor the local file; failures are ignored.
void createRomFolders(const std::string& userPath, const std::string& dataFolder);

// The game library's start-up step, once before the first UI session: the shipped systems.ini
// (in the app folder's data folder) merged into the user's copy, then the ROM folders the
// user's copy names created, then the RetroArch settings its RetroArch systems name written
// (writeRetroArchConfig).
void mergeShippedSystems();

}  // namespace library
