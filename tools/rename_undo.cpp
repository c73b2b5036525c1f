// Applying the proposals of the name check, and the one undo of the last applied batch.
#include <cstdio>
#include <string>
#include <vector>

#include "library/play_records.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/no_replace_rename.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"
#include "tools/name_fixer.h"

namespace tools {

namespace {

bool exists(const std::string& path) {
    platform::FileStat status;
    return platform::statPath(path.c_str(), &status) == 0;
}

// Every name is checked again here: the records come from the caller or from a file on disk,
// and a rename must never leave its folder or produce a line the undo can't read back.
bool isSound(const FixRename& rename, bool targetFromDat) {
    if (rename.folder.empty() || !isFolderEntryName(rename.from)) return false;
    for (unsigned char c : rename.folder) {
        if (c < 0x20) return false;
    }
    return targetFromDat ? isPlainFileName(rename.to) : isFolderEntryName(rename.to);
}

// The game file moves only while its new name is free; the no-replace rename closes the gap
// between that test and the move, and never deletes a file at the target.
bool moveFile(const std::string& from, const std::string& to) {
    if (exists(to)) return false;
    return platform::renamePathNoReplace(from.c_str(), to.c_str()) == 0;
}

}  // namespace

void renameCovers(const std::string& folder, const std::string& oldName,
                  const std::string& newName) {
    for (const char* extension : {".png", ".jpg"}) {
        const std::string oldCover = folder + "/covers/" + fileStem(oldName) + extension;
        const std::string newCover = folder + "/covers/" + fileStem(newName) + extension;
        if (exists(oldCover)) moveFile(oldCover, newCover);
    }
}

std::vector<FixRename> NameFixer::apply(const std::vector<FixRename>& renames) {
    FILE* record = platform::openFile(platform::kRenameUndoFile, "w");
    // Without a record of this batch, an older batch's record must not stay behind: undo
    // would then reverse renames the user never asked to reverse.
    if (!record && platform::removePath(platform::kRenameUndoFile) != 0 &&
        exists(platform::kRenameUndoFile))
        return {};
    std::vector<FixRename> done;
    for (const FixRename& rename : renames) {
        if (!isSound(rename, true)) continue;
        const std::string oldPath = rename.folder + "/" + rename.from;
        const std::string newPath = rename.folder + "/" + rename.to;
        if (!moveFile(oldPath, newPath)) continue;
        if (record) {
            // Each line reaches the file before the next rename, so an interrupted batch
            // can still be undone as far as it went.
            const bool written = std::fprintf(record, "%s\t%s\t%s\n", rename.folder.c_str(),
                                              rename.from.c_str(), rename.to.c_str()) > 0 &&
                                 std::fflush(record) == 0;
            if (!written) {
                // A rename that undo would not know of: take it back and end the batch here.
                if (platform::renamePathNoReplace(newPath.c_str(), oldPath.c_str()) == 0) break;
                renameCovers(rename.folder, rename.from, rename.to);
                done.push_back(rename);
                break;
            }
        }
        renameCovers(rename.folder, rename.from, rename.to);
        done.push_back(rename);
    }
    if (record) std::fclose(record);
    if (done.empty()) platform::removePath(platform::kRenameUndoFile);
    return done;
}

std::vector<FixRename> NameFixer::undo() {
    std::vector<FixRename> entries;
    for (const std::string& line :
         platform::splitLines(platform::readFileBytes(platform::kRenameUndoFile))) {
        const size_t first = line.find('\t');
        if (first == std::string::npos) continue;
        const size_t second = line.find('\t', first + 1);
        if (second == std::string::npos) continue;
        entries.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                           line.substr(second + 1), false});
    }
    std::vector<FixRename> undone;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const FixRename back{entry->folder, entry->to, entry->from, false};
        if (!isSound(back, false)) continue;
        if (!moveFile(back.folder + "/" + back.from, back.folder + "/" + back.to)) continue;
        renameCovers(back.folder, back.from, back.to);
        undone.push_back(back);
    }
    // Only one undo: the record goes whatever became of its entries.
    platform::removePath(platform::kRenameUndoFile);
    return undone;
}

bool NameFixer::hasUndo() {
    return exists(platform::kRenameUndoFile);
}

void moveRenamedRecords(library::Library& library, const std::vector<FixRename>& renames) {
    for (const FixRename& rename : renames) {
        library.renameKey(library::gameKey(rename.folder, rename.from),
                          library::gameKey(rename.folder, rename.to));
    }
}

}  // namespace tools
