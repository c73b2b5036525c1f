/*
 * Runs a rename batch or its undo on a worker and words its progress and outcome for the user. A
 * start clears the last result on the caller's thread, then the worker fills the plain result
 * fields without a lock. So takeFinished must return true before they, or the toast built from
 * them, are read.
 */
#include "tools/rename_run.h"

#include <utility>

namespace tools {

bool RenameRun::startRename(std::vector<FixRename> renames) {
    if (!takeOn(RenameRunKind::Rename)) return false;
    // Counted before the lambda's capture moves the list away, which would leave nothing to count.
    const auto steps = static_cast<int32_t>(renames.size());
    return job_.start(
        [this, renames = std::move(renames)] {
            RenameStop stop = RenameStop::None;
            done = NameFixer::apply(renames, &refusal, &kept, &job_, &stop);
            end(stop);
        },
        steps);
}

bool RenameRun::startUndo() {
    if (!takeOn(RenameRunKind::Undo)) return false;
    return job_.start([this] {
        RenameStop stop = RenameStop::None;
        done = NameFixer::undo(&kept, &job_, &stop);
        end(stop);
    });
}

void RenameRun::end(RenameStop stop) {
    // Both kinds of stop set this; only the folder's going sets the next flag as well.
    stopped = stop != RenameStop::None;
    dataFolderAway = stop == RenameStop::DataFolderAway;
    // What a folder that went holds is read again once it is back, before anything is stored.
    if (!dataFolderAway) toStore = renamesToStore(done);
}

bool RenameRun::takeOn(RenameRunKind next) {
    // Tested before the join, so a start during a run returns at once instead of waiting for it.
    if (running) return false;
    // The last run's worker raises `finished` as its very last step: joined first, it can't
    // raise it again after the reset below.
    join();
    finished = false;
    kind = next;
    done.clear();
    refusal = 0;
    kept.clear();
    stopped = false;
    dataFolderAway = false;
    toStore = {};
    return true;
}

void RenameRun::stop() {
    job_.stop();
}

void RenameRun::join() {
    job_.join();
}

bool RenameRun::takeFinished() {
    return job_.takeFinished();
}

std::string renameRunProgress(const RenameRun& run) {
    if (run.kind == RenameRunKind::Undo) return "Restoring\xE2\x80\xA6";
    return "Renaming " + std::to_string(run.games.load()) + "/" + std::to_string(run.total.load()) +
           "\xE2\x80\xA6";
}

std::string renameRunToast(const RenameRun& run) {
    const bool undo = run.kind == RenameRunKind::Undo;
    if (run.dataFolderAway) {
        const std::string cause = "Stopped: the data folder can't be reached. ";
        if (run.done.empty())
            return cause + (undo ? "No file names were restored" : "No files were renamed");
        if (!undo) return cause + renamedToast(run.done.size(), run.refusal, run.kept);
        return cause + restoredToast(run.done.size(), run.kept) +
               ". The rest are restored once it is back";
    }
    // With no game done but a file kept, this is passed over, so that the text below can still
    // tell of the kept file.
    if (run.stopped && run.done.empty() && run.kept.empty()) {
        return undo ? "Stopped: no file names were restored" : "Stopped: no files were renamed";
    }
    const std::string text = undo ? restoredToast(run.done.size(), run.kept)
                                  : renamedToast(run.done.size(), run.refusal, run.kept);
    if (!run.stopped) return text;
    return "Stopped. " + text + (undo ? ". Undo restores the rest" : "");
}

}  // namespace tools
