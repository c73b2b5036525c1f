#pragma once
// Rename all and Undo last rename as a background job: NameFixer::apply or NameFixer::undo on
// a worker, so that the window keeps drawing and answering however slow the disk is. A stop
// ends the run between one game with its saves and the next, with rename-undo.tsv holding all
// that was moved. What the run leaves for the play records is worked out on the worker too
// (renamesToStore), so that the UI thread, which owns the records, only stores it
// (storeRenamedRecords), as after a run that went to its end. A run that the data folder's
// going ended leaves it all in rename-undo.tsv, for the session to finish once the folder is
// back (finishStoppedRenames).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/background_job.h"
#include "tools/name_fixer.h"

namespace tools {

enum class RenameRunKind { Rename, Undo };

class RenameRun {
public:
    // What the last run is (set as it starts), and what it did: written by the worker before
    // `finished`; read them only after exchanging `finished` with false.
    RenameRunKind kind = RenameRunKind::Rename;
    std::vector<FixRename> done;  // the games' renames made (or given back), in order
    int refusal = 0;              // a rename's: as NameFixer::apply's `refusal`
    std::vector<KeptName> kept;   // a rename's saves kept, an undo's files kept
    bool stopped = false;         // a stop ended it before its last game
    bool dataFolderAway = false;  // the stop came as the data folder went
    RenamesToStore toStore;       // what it leaves for the records; none when the folder went

private:
    // After every member the worker writes: its destructor stops and joins the worker first.
    platform::BackgroundJob job_;

public:
    std::atomic<bool>& running = job_.busy;
    std::atomic<bool>& finished = job_.finished;
    std::atomic<bool>& stopRequested = job_.stopRequested;
    std::atomic<int32_t>& games = job_.done;  // the games taken on so far
    std::atomic<int32_t>& total =
        job_.total;  // the games of the run; 0 until an undo has read its record

    RenameRun() = default;
    RenameRun(const RenameRun&) = delete;
    RenameRun& operator=(const RenameRun&) = delete;

    // Starts renaming these (NameFixer::apply), or undoing the last batch (NameFixer::undo);
    // false, and nothing started, while a run goes on.
    bool startRename(std::vector<FixRename> renames);
    bool startUndo();
    // Asks the run to end after the game it is moving; returns at once.
    void stop();
    // Waits for the worker when there is one.
    void join();
    // Whether a run ended since the last call: `finished` exchanged with false.
    bool takeFinished();
    // A run goes on, or its result waits to be taken.
    bool busy() const { return running || finished; }

private:
    // False while a run goes on; otherwise the last worker joined and its result forgotten.
    bool takeOn(RenameRunKind next);
    // On the worker, as the run ends: how it ended, and what it leaves for the records.
    void end(RenameStop stop);
};

// The progress line of a running run: "Renaming 812/3000…", "Restoring…".
std::string renameRunProgress(const RenameRun& run);
// The message of a finished run: renamedToast's or restoredToast's words; after a stop they
// begin with "Stopped. " and an undo's end with what the next undo does ("Undo restores the
// rest"); a stop before the first game says "Stopped: no files were renamed" (or "restored").
// After the data folder went they begin "Stopped: the data folder can't be reached. ", and an
// undo's end with "The rest are restored once it is back".
std::string renameRunToast(const RenameRun& run);

}  // namespace tools
