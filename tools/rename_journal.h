#pragma once
// rename-undo.tsv, the journal of the last batch of renames and of its undo, for the renames'
// own code (rename_undo.cpp): its lines and marks, reading it, and adding to it.
//
// It holds one "folder TAB from TAB to" line per rename, written before the rename is done, and
// marker lines without a TAB (which readers of the plain list skip):
//   #renames            first line of a batch written by this program
//   #save               the line after it moves a save or state of the game before it
//   #present            the line after it, "folder TAB name TAB name", names a file that
//                       had the new name of the game before it (in its save folders) when
//                       the game took that name: not the game's, so its undo leaves it
//   #skipped            the line before it was not renamed after all
//   #records moved      library.tsv.renamed holds the batch's records at their new keys, and
//                       the library check's snapshot holds their rows at the new paths
//   #undo               the undo began; the rename lines after it are its reversals
//   #records restored   library.tsv.renamed holds the records back at their old keys, and the
//                       snapshot the rows back at the old paths
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tools/name_fixer.h"

namespace tools {

extern const char* const kBatchMark;
extern const char* const kSkippedMark;
extern const char* const kMovedMark;
extern const char* const kUndoMark;
extern const char* const kRestoredMark;

// Called before every change on disk (setRenameStepHookForTest), so that a test can stop the
// operation between any two.
void renameStep();

// One rename the journal holds: a game's, or one of its saves' and states'; or a file that
// had the game's new name before it (`present`, from and to its name).
struct JournalLine {
    FixRename rename;
    bool save = false;
    bool present = false;
};

struct RenameJournal {
    bool present = false;
    bool batchMarked = false;  // written by this program, before each rename
    bool recordsMoved = false;
    bool undoing = false;
    bool recordsRestored = false;
    bool endsWithLineEnd = true;
    std::vector<JournalLine> applied;  // in the order done
    std::vector<JournalLine> undone;   // the undo's reversals, in the order done
};

RenameJournal readJournal();
// Opens the journal for more lines; a line cut short by a full disk gets its end first, so
// that it can't run into the next one.
FILE* openJournalForMore(const RenameJournal& journal);
// One line, flushed, after renameStep.
bool writeLine(FILE* file, const std::string& line);
bool appendToJournal(const std::string& line);

std::string renameLine(const FixRename& rename);
// The text of a journal line; a save's goes with its mark, in one write.
std::string journalText(const FixRename& rename, bool save);
std::string journalText(const JournalLine& line);
FixRename reversed(const FixRename& rename);
// The games' renames of the lines, for their play records and the library check.
std::vector<FixRename> gamesOf(const std::vector<JournalLine>& lines);
// The renames of the lines, each as its line reads: a set to look a rename up in at once.
std::set<std::string> renameLinesOf(const std::vector<JournalLine>& lines);

}  // namespace tools
