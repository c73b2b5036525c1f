// Applying the proposals of the name check, the one undo of the last applied batch, and the
// journal that keeps the play records with their files through a kill at any moment.
//
// rename-undo.tsv holds one "folder TAB from TAB to" line per rename, written before the
// rename is done, and marker lines without a TAB (which readers of the plain list skip):
//   #renames            first line of a batch written by this program
//   #skipped            the line before it was not renamed after all
//   #records moved      library.tsv.renamed holds the batch's records at their new keys
//   #undo               the undo began; the rename lines after it are its reversals
//   #records restored   library.tsv.renamed holds the records back at their old keys
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "library/play_records.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/log.h"
#include "platform/no_replace_rename.h"
#include "platform/platform_names.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"
#include "tools/name_fixer.h"

namespace tools {

namespace {

const char* const kBatchMark = "#renames";
const char* const kSkippedMark = "#skipped";
const char* const kMovedMark = "#records moved";
const char* const kUndoMark = "#undo";
const char* const kRestoredMark = "#records restored";

std::function<void()>& stepHook() {
    static std::function<void()> hook;
    return hook;
}

// Called before every change on disk, so that a test can stop the operation between any two.
void step() {
    if (stepHook()) stepHook()();
}

std::string renamedLibraryFile() {
    return std::string(platform::kLibraryFile) + ".renamed";
}

bool exists(const std::string& path) {
    platform::FileStat status;
    return platform::statPath(path.c_str(), &status) == 0;
}

// Whether the folder holds an entry of exactly this name: where the file system ignores
// letter case, a name that differs only in case from a present one does not count.
bool hasEntry(const std::string& folder, const std::string& name) {
    if (!exists(folder + "/" + name)) return false;
    DIR* entries = platform::openDir(folder.c_str());
    if (!entries) return true;
    bool found = false;
    while (const dirent* entry = readdir(entries)) {
        if (name == entry->d_name) {
            found = true;
            break;
        }
    }
    closedir(entries);
    return found;
}

// Whether the path `to` is taken for a move of the file at `from`. Where the file system
// ignores letter case (Windows), a name that differs from the file's own only in case finds the
// file itself: it is taken only when the folder holds an entry of exactly that name.
bool targetTaken(const std::string& from, const std::string& to) {
    if (!exists(to)) return false;
    const size_t slash = to.rfind('/');
    const std::string folder = to.substr(0, slash);
    const std::string name = to.substr(slash + 1);
    if (from.rfind(folder + "/", 0) != 0 || from.find('/', slash + 1) != std::string::npos ||
        platform::lowerCased(from.substr(slash + 1)) != platform::lowerCased(name)) {
        return true;
    }
    return hasEntry(folder, name);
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

// Where a move that changes only letter case stops on its way.
std::string caseMoveStop(const std::string& from) {
    return from + ".qxcase";
}

bool isCaseOnlyMove(const std::string& from, const std::string& to) {
    return from != to && platform::lowerCased(from) == platform::lowerCased(to);
}

// One rename, believed only once the file is found under its new name and no longer under the
// old one: a file system may report a rename done that it didn't do. The two names differ in
// more than letter case, so that finding one can't be finding the other.
bool moveOnce(const std::string& from, const std::string& to) {
    step();
    if (platform::renamePathNoReplace(from.c_str(), to.c_str()) != 0) return false;
    if (exists(to) && !exists(from)) return true;
    platform::logLine("rename: %s was reported moved to %s, but it isn't there", from.c_str(),
                      to.c_str());
    errno = EIO;
    return false;
}

// The game file moves only while its new name is free; the no-replace rename closes the gap
// between that test and the move, and never deletes a file at the target. Where the file system
// ignores letter case (Windows, Wine), a rename to the same name in other letters may be
// reported done and keep the old ones, so such a move goes through a name of its own.
bool moveFile(const std::string& from, const std::string& to) {
    if (targetTaken(from, to)) {
        errno = EEXIST;
        return false;
    }
    if (!isCaseOnlyMove(from, to)) return moveOnce(from, to);
    const std::string stop = caseMoveStop(from);
    if (!moveOnce(from, stop)) return false;
    if (moveOnce(stop, to)) return true;
    const int error = errno;
    moveOnce(stop, from);
    errno = error;
    return false;
}

// A move stopped between its two steps (a kill, a power cut) leaves the file at its stop: it
// goes on to its new name, or back when it can't.
void finishCaseMove(const std::string& from, const std::string& to) {
    const std::string stop = caseMoveStop(from);
    if (!isCaseOnlyMove(from, to) || !exists(stop)) return;
    if (!moveOnce(stop, to)) moveOnce(stop, from);
}

bool writeLine(FILE* file, const std::string& line) {
    step();
    return std::fprintf(file, "%s\n", line.c_str()) > 0 && std::fflush(file) == 0;
}

std::string renameLine(const FixRename& rename) {
    return rename.folder + "\t" + rename.from + "\t" + rename.to;
}

struct RenameJournal {
    bool present = false;
    bool batchMarked = false;  // written by this program, before each rename
    bool recordsMoved = false;
    bool undoing = false;
    bool recordsRestored = false;
    bool endsWithLineEnd = true;
    std::vector<FixRename> applied;  // in the order done
    std::vector<FixRename> undone;   // the undo's reversals, in the order done
};

RenameJournal readJournal() {
    RenameJournal journal;
    std::string text;
    // Two lines per renamed file, 50,000 files and more. What isn't a plain file of that size
    // isn't a journal of this program's, and stays as it is.
    if (platform::nothingRead(
            platform::readWholeFile(platform::kRenameUndoFile, text, 256 * 1024 * 1024)))
        return journal;
    journal.present = true;
    journal.endsWithLineEnd = text.empty() || text.back() == '\n';
    std::vector<FixRename>* section = &journal.applied;
    for (const std::string& line : platform::splitLines(text)) {
        if (line == kBatchMark) {
            journal.batchMarked = true;
        } else if (line == kSkippedMark) {
            if (!section->empty()) section->pop_back();
        } else if (line == kMovedMark) {
            journal.recordsMoved = true;
        } else if (line == kUndoMark) {
            journal.undoing = true;
            section = &journal.undone;
        } else if (line == kRestoredMark) {
            journal.recordsRestored = true;
        } else {
            const size_t first = line.find('\t');
            if (first == std::string::npos) continue;
            const size_t second = line.find('\t', first + 1);
            if (second == std::string::npos) continue;
            section->push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                                line.substr(second + 1), false});
        }
    }
    return journal;
}

// Opens the journal for more lines; a line cut short by a full disk gets its end first, so
// that it can't run into the next one.
FILE* openJournalForMore(const RenameJournal& journal) {
    FILE* file = platform::openFile(platform::kRenameUndoFile, "a");
    if (file && !journal.endsWithLineEnd && std::fputc('\n', file) == EOF) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

bool appendToJournal(const std::string& line) {
    FILE* file = openJournalForMore(readJournal());
    if (!file) return false;
    const bool written = writeLine(file, line);
    return std::fclose(file) == 0 && written;
}

// The last rename of a journal section may have been stopped on either side of its move: the
// file itself tells. One that was done gets the covers it may still lack; one that wasn't is
// marked skipped and leaves the list.
void settleLastRename(std::vector<FixRename>& renames) {
    if (renames.empty()) return;
    const FixRename& last = renames.back();
    finishCaseMove(last.folder + "/" + last.from, last.folder + "/" + last.to);
    if (hasEntry(last.folder, last.to) && !hasEntry(last.folder, last.from)) {
        renameCovers(last.folder, last.from, last.to);
        return;
    }
    appendToJournal(kSkippedMark);
    renames.pop_back();
}

}  // namespace

void renameCovers(const std::string& folder, const std::string& oldName,
                  const std::string& newName) {
    for (const char* extension : platform::kPictureFileEndings) {
        const std::string oldCover = folder + "/covers/" + fileStem(oldName) + extension;
        const std::string newCover = folder + "/covers/" + fileStem(newName) + extension;
        finishCaseMove(oldCover, newCover);
        if (exists(oldCover)) moveFile(oldCover, newCover);
    }
}

std::vector<FixRename> NameFixer::apply(const std::vector<FixRename>& renames, int* refusal) {
    int refused = 0;
    // A file taken or gone since the preview is that file's own matter, not a cause for all.
    const auto noteRefusal = [&refused](int error) {
        if (refused == 0 && error != 0 && error != EEXIST && error != ENOENT) refused = error;
    };
    step();
    FILE* record = platform::openFile(platform::kRenameUndoFile, "w");
    const int recordError = record ? 0 : errno;
    // Without a record of this batch, an older batch's record must not stay behind: undo
    // would then reverse renames the user never asked to reverse.
    if (!record && platform::removePath(platform::kRenameUndoFile) != 0 &&
        exists(platform::kRenameUndoFile)) {
        if (refusal) *refusal = recordError;
        return {};
    }
    if (record && !writeLine(record, kBatchMark)) {
        std::fclose(record);
        platform::removePath(platform::kRenameUndoFile);
        return {};
    }
    std::vector<FixRename> done;
    for (const FixRename& rename : renames) {
        if (!isSound(rename, true)) continue;
        const std::string oldPath = rename.folder + "/" + rename.from;
        const std::string newPath = rename.folder + "/" + rename.to;
        if (targetTaken(oldPath, newPath) || !exists(oldPath)) continue;
        // The line reaches the file before the rename, so that whatever stops the batch, the
        // next start knows of every file that may have moved. A rename undo would not know of
        // is never done: the batch ends where its line can't be written.
        if (record && !writeLine(record, renameLine(rename))) break;
        if (!moveFile(oldPath, newPath)) {
            noteRefusal(errno);
            if (record && !writeLine(record, kSkippedMark)) break;
            continue;
        }
        renameCovers(rename.folder, rename.from, rename.to);
        done.push_back(rename);
    }
    if (record) std::fclose(record);
    if (done.empty()) {
        step();
        platform::removePath(platform::kRenameUndoFile);
    }
    if (refusal) *refusal = refused;
    return done;
}

std::vector<FixRename> NameFixer::undo(std::vector<KeptName>* kept) {
    const RenameJournal journal = readJournal();
    if (!journal.present) return {};
    const auto lastError = [] { return errno != 0 ? errno : EIO; };
    FILE* record = openJournalForMore(journal);
    // Once the journal can't be written, no file moves: the next start must know of each.
    int stopped = record ? 0 : lastError();
    if (record && !journal.undoing && !writeLine(record, kUndoMark)) stopped = lastError();
    std::vector<FixRename> undone;
    std::vector<KeptName> keeping;
    for (auto entry = journal.applied.rbegin(); entry != journal.applied.rend(); ++entry) {
        const FixRename back{entry->folder, entry->to, entry->from, false};
        if (!isSound(back, false)) continue;
        // Reversed already by an undo that was stopped and is being finished now.
        if (std::find(journal.undone.begin(), journal.undone.end(), back) != journal.undone.end())
            continue;
        const std::string currentPath = back.folder + "/" + back.from;
        const std::string oldPath = back.folder + "/" + back.to;
        int error = stopped;
        if (error == 0 && !exists(currentPath)) error = ENOENT;
        if (error == 0 && targetTaken(currentPath, oldPath)) error = EEXIST;
        if (error == 0) {
            if (!writeLine(record, renameLine(back))) {
                error = stopped = lastError();
            } else if (!moveFile(currentPath, oldPath)) {
                error = lastError();
                if (!writeLine(record, kSkippedMark)) stopped = lastError();
            } else {
                renameCovers(back.folder, back.from, back.to);
                undone.push_back(back);
                continue;
            }
        }
        platform::logLine("rename undo: %s couldn't be restored to %s: %s", currentPath.c_str(),
                          back.to.c_str(), keptNameWords(error).c_str());
        keeping.push_back({back, error});
    }
    if (record) std::fclose(record);
    if (kept) *kept = std::move(keeping);
    return undone;
}

bool NameFixer::hasUndo() {
    return exists(platform::kRenameUndoFile);
}

bool renamedRecordsWait() {
    const RenameJournal journal = readJournal();
    if (!journal.present || (!journal.batchMarked && !journal.undoing)) return false;
    return !(journal.undoing ? journal.recordsRestored : journal.recordsMoved);
}

void moveRenamedRecords(library::Library& library, const std::vector<FixRename>& renames) {
    for (const FixRename& rename : renames) {
        library.renameKey(library::gameKey(rename.folder, rename.from),
                          library::gameKey(rename.folder, rename.to));
    }
}

bool storeRenamedRecords(library::Library& library, const std::vector<FixRename>& renames) {
    // Moved on records that aren't library.tsv's, they would be lost once it reads, while the
    // journal said they had moved: the journal keeps them for the next start that reads it.
    if (!library.recordsReadable()) return false;
    moveRenamedRecords(library, renames);
    const RenameJournal journal = readJournal();
    if (!journal.present) return library.save();
    const bool undoing = journal.undoing;
    library.beforeReplace = [undoing] {
        const bool told = appendToJournal(undoing ? kRestoredMark : kMovedMark);
        step();
        return told;
    };
    if (!library.save()) return false;
    if (undoing) {
        // Only one undo: the journal goes once the files and the records are back.
        step();
        platform::removePath(platform::kRenameUndoFile);
    }
    return true;
}

std::vector<std::vector<FixRename>> finishInterruptedRenames(library::Library& library) {
    const RenameJournal journal = readJournal();
    const bool stored = journal.undoing ? journal.recordsRestored : journal.recordsMoved;
    if (journal.present && stored) {
        // Killed between telling the journal and replacing library.tsv: the file is whole.
        if (exists(renamedLibraryFile())) {
            platform::renamePath(renamedLibraryFile().c_str(), platform::kLibraryFile);
        }
        if (journal.undoing) platform::removePath(platform::kRenameUndoFile);
        return {};
    }
    // A save the journal never learnt of may have been cut short.
    if (exists(renamedLibraryFile())) platform::removePath(renamedLibraryFile().c_str());
    if (!journal.present) return {};
    // A batch stopped before its first rename leaves nothing to undo.
    if (journal.applied.empty() && !journal.undoing) {
        platform::removePath(platform::kRenameUndoFile);
        return {};
    }
    // An older program's list stored its records right after its batch.
    if (!journal.batchMarked && !journal.undoing) return {};

    // The records must move with the files; an undo that was stopped goes on only then too.
    if (!library.load() && library.unreadable()) {
        platform::logLine("rename-undo.tsv: the renames wait until library.tsv can be read");
        return {};
    }
    std::vector<std::vector<FixRename>> batches;
    RenameJournal settled = journal;
    if (!journal.recordsMoved) {
        if (!journal.undoing) settleLastRename(settled.applied);
        if (!settled.applied.empty()) batches.push_back(settled.applied);
    }
    if (journal.undoing) {
        settleLastRename(settled.undone);
        std::vector<FixRename> undone = settled.undone;
        // The user asked for the whole batch back: the undo goes on where it stopped.
        const std::vector<FixRename> rest = NameFixer::undo();
        undone.insert(undone.end(), rest.begin(), rest.end());
        if (!undone.empty()) batches.push_back(std::move(undone));
    } else if (batches.empty()) {
        platform::removePath(platform::kRenameUndoFile);
        return {};
    }
    std::vector<FixRename> moves;
    for (const std::vector<FixRename>& batch : batches) {
        moves.insert(moves.end(), batch.begin(), batch.end());
    }
    const bool saved = storeRenamedRecords(library, moves);
    const char* const unsaved = saved ? "" : " (not saved yet)";
    if (journal.undoing) {
        platform::logLine("rename-undo.tsv: an undo was stopped; it is finished, %zu renames%s",
                          moves.size(), unsaved);
    } else {
        platform::logLine(
            "rename-undo.tsv: a rename batch was stopped; the play records of its "
            "%zu renames follow their files%s",
            moves.size(), unsaved);
    }
    return batches;
}

void setRenameStepHookForTest(std::function<void()> hook) {
    stepHook() = std::move(hook);
}

}  // namespace tools
