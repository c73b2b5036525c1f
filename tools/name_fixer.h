#pragma once
// The DAT-based file-name check and the renames it proposes: a worker compares every system's
// game files with the system's DAT file and proposes the DAT's names; applying them renames the
// files with their covers, saves and states and records the batch in rename-undo.tsv, which one
// undo reverses and which keeps the play records with their files when the program is stopped
// part-way.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/background_job.h"

namespace library {
class Library;
}

namespace tools {

class LibrarySnapshot;

// One system handed to the check.
struct FixSystem {
    std::string name;                     // not read by the check
    std::string folder;                   // its ROM folder, an sdmc:/ path without trailing '/'
    std::vector<std::string> extensions;  // lower case, without the dot
};

// One proposed or performed rename inside `folder`.
struct FixRename {
    std::string folder;
    std::string from;
    std::string to;
    bool sizeOnly = false;  // matched by size alone; the preview marks such rows with "~ "

    bool operator==(const FixRename&) const = default;
};

// What the check looked for to find one system's DAT: the file named after its ROM folder, or
// a DAT whose header names the system.
struct DatSought {
    std::string fileName;    // "gba.dat"
    std::string systemName;  // "Game Boy Advance"

    bool operator==(const DatSought&) const = default;
};

// A file an undo couldn't give its old name back, or a game's save or state that couldn't
// follow its game, and why: EEXIST when another file has the name it would take, ENOENT when
// the file is gone, else the errno of the write the system refused.
struct KeptName {
    FixRename rename;  // as the move would have been: `from` the name the file keeps
    int error = 0;
    bool save = false;   // one of the game's saves or states (in its save folder)
    std::string game{};  // a save's: the file name of its game, without extension, as it is now

    bool operator==(const KeptName&) const = default;
};

// Why a batch or an undo ended before its last game.
enum class RenameStop {
    None,            // it went to its end
    Asked,           // its job's stop, between two games
    DataFolderAway,  // the data folder went: nothing there can be moved or recorded now
};

class NameFixer {
public:
    // The proposals of the last finished check. Written by the worker before `finished`; read
    // it only after exchanging `finished` with false.
    std::vector<FixRename> results;
    // The DAT files of the last check that exist but gave no entries (a text-form DAT, say),
    // by file name, each once; written and read like `results`.
    std::vector<std::string> emptyDats;
    // When no system's DAT gave entries: what each system's DAT was looked for by, and the DAT
    // files of the dats folder that none of them took, by file name; written and read like
    // `results`.
    std::vector<DatSought> datsSought;
    std::vector<std::string> unusedDats;
    // The saves and states of the proposals' games that couldn't follow them as the files are
    // now (savesThatCantFollow); written and read like `results`.
    std::vector<KeptName> savesBlocked;
    std::atomic<int32_t> datsFound{0};  // systems whose DAT file gave at least one entry

    // Called on the worker with each candidate's name just before it is matched: tests hold or
    // stop a run there at a known point. Set it only while no check runs.
    std::function<void(const std::string&)> onFileStart;

private:
    mutable std::mutex mutex_;  // guards current_
    // Kept apart from the job's message, which every start clears: the last name stays until
    // the next check reaches its first file.
    std::string current_;
    // After every member the check uses: its destructor sets `cancel` and joins the worker
    // before they go.
    platform::BackgroundJob job_;

public:
    std::atomic<bool>& running = job_.busy;
    std::atomic<bool>& cancel = job_.stopRequested;  // set to ask the running check to stop
    std::atomic<bool>& finished = job_.finished;  // raised when a check ends; the UI exchanges it
    std::atomic<int32_t>& checked = job_.done;    // candidate files processed
    std::atomic<int32_t>& total = job_.total;  // candidate files; 0 until the folders are scanned

    NameFixer() = default;
    NameFixer(const NameFixer&) = delete;
    NameFixer& operator=(const NameFixer&) = delete;

    // Starts a check of these systems; does nothing while one runs.
    void start(std::vector<FixSystem> systems);
    // The name of the file under examination.
    std::string current() const;
    // Waits for the worker when there is one.
    void join();

    // Renames on the calling thread, each only while its target is free; returns the renames
    // done, in order, and records them in rename-undo.tsv as the batch that undo reverses,
    // each before it is done. Each renamed game's saves and states (GameSaves) follow it
    // within the batch, each only onto a free name; one that can't is logged and, when
    // `keptSaves` is given, listed there. storeRenamedRecords then moves the play records.
    // `refusal` (when given) gets the errno of the first rename or record the system refused
    // (0 when none was): a read-only data folder, a permission; a file taken or gone meanwhile
    // is not. Run by a `job` (RenameRun), each game taken on counts in its `done`, and its stop
    // ends the batch before the next game. The batch ends as well where the data folder is found
    // gone (a file or a line it can't find or write, as a drive pulled leaves them): the games
    // after it are not tried, and `stop` (when given) says why it ended.
    static std::vector<FixRename> apply(const std::vector<FixRename>& renames,
                                        int* refusal = nullptr,
                                        std::vector<KeptName>* keptSaves = nullptr,
                                        platform::BackgroundJob* job = nullptr,
                                        RenameStop* stop = nullptr);
    // Reverses the recorded batch, last first; one record per game's reversal done, `from`
    // being the name before the undo and `to` the name restored. A restored game's saves and
    // states go back with it. No file is moved onto a name that is taken. Each file that keeps
    // its name is logged and, when `kept` is given, listed there. Once storeRenamedRecords has
    // put the play records back, the batch is forgotten but for what kept its new name, which
    // the next undo tries again. Run by a `job`, the games of the batch are its `total`, and
    // its stop ends the undo before the next game: storeRenamedRecords then keeps the games not
    // reached as the batch of the next undo. Where the data folder is found gone the undo ends
    // too, and what it didn't reach isn't counted as kept.
    static std::vector<FixRename> undo(std::vector<KeptName>* kept = nullptr,
                                       platform::BackgroundJob* job = nullptr,
                                       RenameStop* stop = nullptr);
    static bool hasUndo();

private:
    void run(const std::vector<FixSystem>& systems);
};

// Extensions whose files are never candidates: disc sheets, disc images and archives.
extern const std::set<std::string> skipExtensions;

// A name a DAT may give a file: not empty, not "." or "..", no leading '.', no path separator,
// none of : * ? " < > |, no control byte. The renamed file then stays in its folder, stays
// visible to the scans, and its name fits one line of the undo record.
bool isPlainFileName(const std::string& name);
// A name of an entry of the folder itself that fits one line of the undo record: not empty, not
// "." or "..", no '/', no control byte.
bool isFolderEntryName(const std::string& name);
// The name up to its last '.'; the whole name when it has none.
std::string fileStem(const std::string& name);
// A DAT name without its extension. Only a real extension goes: one of the system's, or a
// short suffix of letters and digits with at least one letter; "Dr. Mario (USA)" and
// "Tetris v1.1" are kept whole.
std::string datNameStem(const std::string& name, const std::vector<std::string>& extensions);
// Renames the covers of a game in folder/covers (each ending the pictures are looked for under)
// from the old name's stem to the new one's, each only when the old cover exists and the new
// name is free.
void renameCovers(const std::string& folder, const std::string& oldName,
                  const std::string& newName);
// The saves and states (GameSaves) that apply would leave under their old names as the files
// are now, each as apply's `keptSaves` would list it: a new name that another file has, and
// that no earlier rename of the list frees.
std::vector<KeptName> savesThatCantFollow(const std::vector<FixRename>& renames);
// Moves the play record of every rename from folder/from to folder/to (does not save).
void moveRenamedRecords(library::Library& library, const std::vector<FixRename>& renames);

// What a batch, an undo or the finishing of a stopped one leaves for the play records and the
// library check, worked out where the files were moved (a worker) so that the UI thread, which
// owns the records, only takes it (storeRenamedRecords).
struct RenamesToStore {
    std::vector<FixRename> moves;  // the games' renames whose records follow, in the order done
    bool journal = false;  // rename-undo.tsv records them: it learns of the records in the save
    bool undo = false;     // an undo's: once its records are back the journal holds keptJournal
    // The files the undo couldn't restore (or didn't reach), as the batch of the next undo: the
    // journal's text; empty when there are none, and the journal goes.
    std::string keptJournal;
};
// After apply or undo, on the thread that ran it: what rename-undo.tsv says of their renames
// `done`. An undo's files that kept their new names are found with one listing per folder.
RenamesToStore renamesToStore(std::vector<FixRename> done);
// Moves the play records of the renames and saves them; the library check's rows (when
// `snapshot` is given) follow within the same save. rename-undo.tsv learns of both at one
// instant of the save, the records written whole beside library.tsv and the rows in the
// snapshot already, so that a kill on either side of it leaves a state the next start mends;
// after an undo the journal then keeps only what it couldn't restore. False when the save
// failed: the library's later saves then tell the journal. False without moving a record while
// library.tsv can't be read: the journal keeps the renames for finishInterruptedRenames.
bool storeRenamedRecords(library::Library& library, const RenamesToStore& renames,
                         LibrarySnapshot* snapshot = nullptr);
// The same at once after apply or undo on the calling thread (renamesToStore's work done
// there).
bool storeRenamedRecords(library::Library& library, const std::vector<FixRename>& renames);

// What finishing a stopped batch or undo left (finishStoppedRenames).
struct FinishedRenames {
    RenamesToStore toStore;
    // The renames whose records follow: the stopped batch's, then the undo's, as one list each.
    std::vector<std::vector<FixRename>> batches;
    // library.tsv can't be read: nothing was done, and the journal waits for it.
    bool recordsWait = false;
    // The job's stop or the data folder gone ended it before its end: nothing is to be stored,
    // and rename-undo.tsv stays as the next start finds it after a kill.
    bool cut = false;
};
// Before the play records are read (at start-up, once the data folder is back), on a worker:
// brings the files, the covers, the saves and rename-undo.tsv into line with what the journal
// says was done when a batch or an undo was stopped part-way (a kill, a quit, a pulled drive),
// so that what is left is for the records and the library check's rows to follow
// (storeFinishedRenames). A batch whose records were stored already has library.tsv and the
// snapshot put in place when a kill left them whole beside; an undo that was stopped is
// finished, so the whole batch is back. While library.tsv can't be read it waits and does
// nothing. Run by a `job`, the games of an undo being finished are its `total`, its message
// says what it does while there is work, and its stop ends it between two games.
FinishedRenames finishStoppedRenames(platform::BackgroundJob* job = nullptr);
// On the thread that owns the records: stores what finishStoppedRenames left and logs it.
// False when nothing was stored.
bool storeFinishedRenames(library::Library& library, const FinishedRenames& finished,
                          LibrarySnapshot* snapshot = nullptr);
// Both at once on the calling thread, the records read (Library::load) once the files are
// done: returns the batches whose records it moved (none when there was nothing to finish).
std::vector<std::vector<FixRename>> finishInterruptedRenames(library::Library& library,
                                                             LibrarySnapshot* snapshot = nullptr);
// Whether rename-undo.tsv tells of renames whose play records library.tsv doesn't hold yet: a
// save that failed, or a start that found library.tsv unreadable. A new batch would put that
// journal out; finishInterruptedRenames stores them.
bool renamedRecordsWait();
// Test-only entry: called before every change on disk that apply, undo, storeRenamedRecords
// and finishInterruptedRenames make; empty to remove.
void setRenameStepHookForTest(std::function<void()> hook);

// Texts for the user interface.
// The toast after a check; empty when there are proposals (the rename preview opens). A check
// that found DAT files but no entries in any of them names those files; one that found DAT
// files that fit none of its systems says what it looked for and which files it found.
std::string nameCheckOutcome(int32_t datsFound, size_t proposals,
                             const std::vector<std::string>& emptyDats = {},
                             const std::vector<std::string>& unusedDats = {},
                             const std::vector<DatSought>& datsSought = {});
// The progress line: "Checking names %d/%d · %s" with at most 40 bytes of the current name.
std::string nameCheckProgress(int32_t checked, int32_t total, const std::string& current);
// "Renamed N files. Undo is in Settings"; with the errno of a refusal, what it kept from being
// renamed: "Couldn't rename the files: the data folder is read-only" when nothing was; with
// the saves and states that couldn't follow, how many, of which games and why ("1 save or
// state of Zelda (USA) couldn't follow: another file has its new name").
std::string renamedToast(size_t done, int refusal = 0, const std::vector<KeptName>& keptSaves = {});
// Why an undo left a file its name (KeptName::error): "another file has its old name", "the
// file isn't there any more", or the cause of the refused write.
std::string keptNameWords(int error);
// "Restored N file names"; with the files an undo couldn't restore, how many and why:
// "Restored 1 file names. 1 couldn't be: another file has its old name", and the same for the
// saves and states of restored games ("1 save or state of zelda couldn't follow: ...").
std::string restoredToast(size_t undone, const std::vector<KeptName>& kept = {});
// The preview's note of the saves and states that Rename all would leave behind
// (savesThatCantFollow): "1 save or state of Zelda (USA) can't follow: another file has its new
// name"; empty when none.
std::string savesBlockedText(const std::vector<KeptName>& blocked);

}  // namespace tools
