// Applying the proposals of the name check, the one undo of the last applied batch, and
// what their end and the end of a stopped one leave for the play records: the journal
// (rename_journal.h) keeps the records with their files through a kill at any moment.
//
// A game's saves and states follow it in lines of their own, so that whatever stops the batch
// or the undo, the next start finds each of them with its game. What an undo couldn't restore
// stays as a batch of its own, for the next undo. The undo also takes back the game's files
// that were made under its new name since the batch, with the endings a rename takes. A batch
// or an undo ends where the data folder is found gone: what it did is then on the drive with
// the journal, which the session finishes from once the folder is back, as a start does.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/journal.h"
#include "library/play_records.h"
#include "platform/data_folder_reach.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/log.h"
#include "platform/no_replace_rename.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/replace_file.h"
#include "platform/text_utils.h"
#include "tools/game_saves.h"
#include "tools/library_snapshot.h"
#include "tools/name_fixer.h"
#include "tools/rename_journal.h"

namespace tools {

namespace {

std::string renamedLibraryFile() {
    return std::string(platform::kLibraryFile) + ".renamed";
}

// Whether an entry stands at the path: a link counts as itself, even when it leads nowhere.
bool exists(const std::string& path) {
    platform::FileStat status;
    return platform::statPath(path.c_str(), &status) == 0 || platform::isSymbolicLink(path.c_str());
}

// The names of the entries of each folder asked about, each folder listed once: what a run
// leaves is worked out with one listing per folder, not one per name. A folder that can't be
// listed answers by the path alone.
class FolderNames {
public:
    bool has(const std::string& folder, const std::string& name) {
        auto listed = names_.find(folder);
        if (listed == names_.end()) listed = names_.emplace(folder, namesIn(folder)).first;
        if (!listed->second) return exists(folder + "/" + name);
        return listed->second->count(name) > 0;
    }
    // A move made since a folder was listed.
    void moved(const std::string& from, const std::string& to) {
        const auto update = [this](const std::string& path, bool there) {
            const size_t slash = path.rfind('/');
            const auto listed = names_.find(path.substr(0, slash));
            if (listed == names_.end() || !listed->second) return;
            if (there) {
                listed->second->insert(path.substr(slash + 1));
            } else {
                listed->second->erase(path.substr(slash + 1));
            }
        };
        update(from, false);
        update(to, true);
    }

private:
    static std::optional<std::set<std::string>> namesIn(const std::string& folder) {
        DIR* entries = platform::openDir(folder.c_str());
        if (!entries) return std::nullopt;
        std::set<std::string> names;
        while (const dirent* entry = readdir(entries)) names.insert(entry->d_name);
        closedir(entries);
        return names;
    }

    std::map<std::string, std::optional<std::set<std::string>>> names_;
};

// While a batch or an undo runs on this thread: its folders' names, which its own moves keep
// up to date, so that a rename that changes only letter case costs no listing of its own. A
// file made meanwhile by another program is missed there, and the no-replace rename keeps it.
thread_local FolderNames* runListings = nullptr;

class RunListings {
public:
    RunListings() { runListings = &names_; }
    ~RunListings() { runListings = nullptr; }
    RunListings(const RunListings&) = delete;
    RunListings& operator=(const RunListings&) = delete;

private:
    FolderNames names_;
};

// Whether the folder holds an entry of exactly this name: where the file system ignores
// letter case, a name that differs only in case from a present one does not count.
bool hasEntry(const std::string& folder, const std::string& name) {
    if (!exists(folder + "/" + name)) return false;
    if (runListings) return runListings->has(folder, name);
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
    renameStep();
    if (platform::renamePathNoReplace(from.c_str(), to.c_str()) != 0) return false;
    if (runListings) runListings->moved(from, to);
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

// The data folder can't be reached (a drive pulled, a share dropped): a file or a line that
// can't be found or written there is then no matter of that file's, and the batch ends.
bool dataFolderGone() {
    return !platform::dataFolderReachable();
}

// A failure that the data folder's going explains ends the batch or the undo, for that cause:
// `ended` says so from then on.
bool endedByFolderGone(RenameStop& ended) {
    if (ended != RenameStop::DataFolderAway && dataFolderGone()) ended = RenameStop::DataFolderAway;
    return ended == RenameStop::DataFolderAway;
}

// The words of a save or state that can't follow its game, its new name being taken.
const char* const kSaveNameTaken = "another file has its new name";

// Moves one save or state of `game` (its file name once moved), recorded (when there is a
// record) before it moves and only onto a free name; one that can't follow is logged with
// `taken` for a name that is taken, and listed in `kept`. A link moves as itself. False when
// the record can't be written, or when the data folder is gone: whether a move it reported
// failed was done is then for the files to tell, at the next start.
bool carrySave(FILE* record, const FixRename& move, const std::string& game, const char* log,
               const std::string& taken, std::vector<KeptName>* kept) {
    if (!isSound(move, false)) return true;
    const std::string from = move.folder + "/" + move.from;
    const std::string to = move.folder + "/" + move.to;
    if (!exists(from)) return !dataFolderGone();
    int error = EEXIST;
    if (!targetTaken(from, to)) {
        if (record && !writeLine(record, journalText(move, true))) return false;
        if (moveFile(from, to)) return true;
        error = errno != 0 ? errno : EIO;
        if (dataFolderGone()) return false;
        if (record && !writeLine(record, kSkippedMark)) return false;
    }
    platform::logLine("%s: %s can't follow its game to %s: %s", log, from.c_str(), move.to.c_str(),
                      error == EEXIST ? taken.c_str() : keptNameWords(error).c_str());
    if (kept) kept->push_back({move, error, true, fileStem(game)});
    return true;
}

// Moves the saves and states of a game just renamed after it (carrySave). Before them, the
// files that have the game's new name already are noted in the record (`notePresent`), so that
// the undo, which takes the files made under that name since, leaves them. False when the
// record can't be written: the batch ends there.
bool carrySaves(FILE* record, const FixRename& game, GameSaves& saves, bool notePresent,
                std::vector<KeptName>* kept) {
    // What its journal, which stays under the old key, tells of the cores it ran in goes along.
    library::carryCoresRun(library::gameKey(game.folder, game.from),
                           library::gameKey(game.folder, game.to));
    const std::string oldStem = fileStem(game.from);
    const std::string newStem = fileStem(game.to);
    if (oldStem == newStem) return true;
    for (const GameSave& save : saves.named(newStem)) {
        if (!record || !notePresent) break;
        // One that an earlier game of the batch took along isn't there any more.
        if (!exists(save.folder + "/" + save.name)) continue;
        const JournalLine present{{save.folder, save.name, save.name, false}, false, true};
        if (!writeLine(record, journalText(present))) return false;
    }
    for (const GameSave& save : saves.take(game.folder, game.from)) {
        if (!carrySave(record, {save.folder, save.name, newStem + save.suffix, false}, game.to,
                       "rename", kSaveNameTaken, kept))
            return false;
    }
    return true;
}

// The last rename of a journal section may have been stopped on either side of its move: the
// file itself tells. A game's that was done gets the covers it may still lack; one that wasn't
// is marked skipped and leaves the list.
void settleLastRename(std::vector<JournalLine>& lines) {
    // A file noted present comes after its game's move.
    if (lines.empty() || lines.back().present) return;
    const JournalLine& last = lines.back();
    const FixRename& rename = last.rename;
    finishCaseMove(rename.folder + "/" + rename.from, rename.folder + "/" + rename.to);
    if (hasEntry(rename.folder, rename.to) && !hasEntry(rename.folder, rename.from)) {
        if (!last.save) renameCovers(rename.folder, rename.from, rename.to);
        return;
    }
    appendToJournal(kSkippedMark);
    lines.pop_back();
}

// A batch stopped part-way: the saves and states of its last renamed game may not all have
// followed it yet. Those of every game before it had, before the next game's line was written.
void carryLastGameSaves(const std::vector<JournalLine>& applied) {
    const auto game = std::find_if(applied.rbegin(), applied.rend(), [](const JournalLine& line) {
        return !line.save && !line.present;
    });
    if (game == applied.rend()) return;
    // The files present under its new name were noted before its first save moved.
    const bool notePresent = game == applied.rbegin();
    GameSaves saves = GameSaves::read();
    FILE* record = openJournalForMore(readJournal());
    if (!record) return;
    carrySaves(record, game->rename, saves, notePresent, nullptr);
    std::fclose(record);
}

// Once an undo's records are back the batch goes, but for the files that kept their new
// names: they stay as a batch of their own whose records are stored, which the next undo tries
// again. A save or state that kept its name while its game came back no longer waits for that
// game, so it comes before every game. The journal's text for them, empty when there are none;
// each folder of the batch is listed once.
std::string journalOfWhatWasntRestored(const RenameJournal& journal) {
    const std::set<std::string> undone = renameLinesOf(journal.undone);
    FolderNames names;
    std::string loose;
    std::string withTheirGames;
    bool gameKept = false;
    for (const JournalLine& line : journal.applied) {
        const FixRename& rename = line.rename;
        if (line.present) {
            if (gameKept) withTheirGames += journalText(line) + "\n";
            continue;
        }
        const bool kept = undone.count(renameLine(reversed(rename))) == 0 &&
                          isSound(reversed(rename), false) && names.has(rename.folder, rename.to);
        if (!line.save) gameKept = kept;
        if (!kept) continue;
        (line.save && !gameKept ? loose : withTheirGames) += journalText(rename, line.save) + "\n";
    }
    if (loose.empty() && withTheirGames.empty()) return "";
    return std::string(kBatchMark) + "\n" + loose + withTheirGames + kMovedMark + "\n";
}

// The journal keeps `text` alone (journalOfWhatWasntRestored), or goes when it is empty.
void keepOnly(const std::string& text) {
    renameStep();
    if (text.empty()) {
        platform::removePath(platform::kRenameUndoFile);
        return;
    }
    if (platform::replaceFileContents(platform::mapPath(platform::kRenameUndoFile), text)) return;
    // The undo's own lines must not stay, or the next one would take its records for stored.
    platform::logLine(
        "rename-undo.tsv: the files the undo couldn't restore can't be kept for another try: %s",
        keptNameWords(errno != 0 ? errno : EIO).c_str());
    platform::removePath(platform::kRenameUndoFile);
}

SnapMoves rowsOf(const std::vector<FixRename>& renames) {
    SnapMoves moves;
    for (const FixRename& rename : renames) {
        moves.emplace_back(library::gameKey(rename.folder, rename.from),
                           library::gameKey(rename.folder, rename.to));
    }
    return moves;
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

std::vector<FixRename> NameFixer::apply(const std::vector<FixRename>& renames, int* refusal,
                                        std::vector<KeptName>* keptSaves,
                                        platform::BackgroundJob* job, RenameStop* stop) {
    int refused = 0;
    RenameStop ended = RenameStop::None;
    const auto folderGone = [&ended] { return endedByFolderGone(ended); };
    // A file taken or gone since the preview is that file's own matter, not a cause for all.
    const auto noteRefusal = [&refused](int error) {
        if (refused == 0 && error != 0 && error != EEXIST && error != ENOENT) refused = error;
    };
    const auto end = [&](std::vector<FixRename> done) {
        if (refusal) *refusal = refused;
        if (stop) *stop = ended;
        return done;
    };
    renameStep();
    FILE* record = platform::openFile(platform::kRenameUndoFile, "w");
    const int recordError = record ? 0 : errno;
    if (!record && folderGone()) return end({});
    // Without a record of this batch, an older batch's record must not stay behind: undo
    // would then reverse renames the user never asked to reverse.
    if (!record && platform::removePath(platform::kRenameUndoFile) != 0 &&
        exists(platform::kRenameUndoFile)) {
        refused = recordError;
        return end({});
    }
    if (record && !writeLine(record, kBatchMark)) {
        std::fclose(record);
        if (!folderGone()) platform::removePath(platform::kRenameUndoFile);
        return end({});
    }
    GameSaves saves = GameSaves::read();
    const RunListings listings;
    std::vector<KeptName> savesKept;
    std::vector<FixRename> done;
    for (const FixRename& rename : renames) {
        // Between one game with its saves and the next: the record holds all that was moved.
        if (job && job->stopRequested) {
            ended = RenameStop::Asked;
            break;
        }
        if (job) ++job->done;
        if (!isSound(rename, true)) continue;
        const std::string oldPath = rename.folder + "/" + rename.from;
        const std::string newPath = rename.folder + "/" + rename.to;
        if (targetTaken(oldPath, newPath)) continue;
        if (!exists(oldPath)) {
            if (folderGone()) break;
            continue;
        }
        // The line reaches the file before the rename, so that whatever stops the batch, the
        // next start knows of every file that may have moved. A rename undo would not know of
        // is never done: the batch ends where its line can't be written.
        if (record && !writeLine(record, renameLine(rename))) {
            folderGone();
            break;
        }
        if (!moveFile(oldPath, newPath)) {
            const int error = errno;
            // Whether it moved is for the files to tell, once the folder is back.
            if (folderGone()) break;
            noteRefusal(error);
            if (record && !writeLine(record, kSkippedMark)) break;
            continue;
        }
        renameCovers(rename.folder, rename.from, rename.to);
        done.push_back(rename);
        if (!carrySaves(record, rename, saves, true, &savesKept)) {
            folderGone();
            break;
        }
    }
    if (record) std::fclose(record);
    // A batch the data folder took away with it stays recorded there, whatever it did.
    if (done.empty() && ended != RenameStop::DataFolderAway) {
        renameStep();
        platform::removePath(platform::kRenameUndoFile);
    }
    if (keptSaves) *keptSaves = std::move(savesKept);
    return end(std::move(done));
}

std::vector<FixRename> NameFixer::undo(std::vector<KeptName>* kept, platform::BackgroundJob* job,
                                       RenameStop* stop) {
    RenameStop ended = RenameStop::None;
    const auto folderGone = [&ended] { return endedByFolderGone(ended); };
    const auto end = [&](std::vector<FixRename> undone) {
        if (stop) *stop = ended;
        return undone;
    };
    const RenameJournal journal = readJournal();
    if (!journal.present) {
        folderGone();
        return end({});
    }
    const auto lastError = [] { return errno != 0 ? errno : EIO; };
    FILE* record = openJournalForMore(journal);
    if (!record && folderGone()) return end({});
    // Once the journal can't be written, no file moves: the next start must know of each.
    int stopped = record ? 0 : lastError();
    if (record && !journal.undoing && !writeLine(record, kUndoMark)) {
        stopped = lastError();
        if (folderGone()) {
            std::fclose(record);
            return end({});
        }
    }
    const std::set<std::string> undoneBefore = renameLinesOf(journal.undone);
    const RunListings listings;
    std::vector<FixRename> undone;
    std::vector<KeptName> keeping;
    // Whether the line's file has its old name back: now, or by the stopped undo that is being
    // finished. `game`: the file name the line's game gets back. False as well when the data
    // folder is found gone, which ends the undo without counting the file as kept.
    const auto restore = [&](const JournalLine& line, const std::string& game) {
        const FixRename back = reversed(line.rename);
        if (!isSound(back, false)) return false;
        if (undoneBefore.count(renameLine(back)) > 0) return true;
        const std::string currentPath = back.folder + "/" + back.from;
        const std::string oldPath = back.folder + "/" + back.to;
        int error = stopped;
        if (error == 0 && !exists(currentPath)) {
            if (folderGone()) return false;
            error = ENOENT;
        }
        if (error == 0 && targetTaken(currentPath, oldPath)) error = EEXIST;
        if (error == 0) {
            if (!writeLine(record, journalText(back, line.save))) {
                if (folderGone()) return false;
                error = stopped = lastError();
            } else if (!moveFile(currentPath, oldPath)) {
                error = lastError();
                // Whether it moved is for the files to tell, once the folder is back.
                if (folderGone()) return false;
                if (!writeLine(record, kSkippedMark)) stopped = lastError();
            } else {
                if (!line.save) {
                    renameCovers(back.folder, back.from, back.to);
                    library::carryCoresRun(library::gameKey(back.folder, back.from),
                                           library::gameKey(back.folder, back.to));
                    undone.push_back(back);
                }
                return true;
            }
        }
        platform::logLine("rename undo: %s couldn't be restored to %s: %s", currentPath.c_str(),
                          back.to.c_str(), keptNameWords(error).c_str());
        keeping.push_back({back, error, line.save, line.save ? fileStem(game) : ""});
        return false;
    };
    // The files a restored game's emulators made under its new name since the batch go back
    // with it: those of its save folders with the endings a rename takes, but for the ones the
    // record has (the batch's saves, another game's of the same new name among them, and the
    // files that had a new name before its game).
    GameSaves saves = GameSaves::read();
    std::set<std::string> recorded;
    for (const JournalLine& line : journal.applied)
        recorded.insert(line.rename.folder + "/" + line.rename.to);
    const auto takeMadeSince = [&](const std::vector<size_t>& group) {
        const FixRename& game = journal.applied[group.front()].rename;
        const std::string oldStem = fileStem(game.from);
        const std::string newStem = fileStem(game.to);
        if (stopped != 0 || oldStem == newStem) return;
        for (const GameSave& save : saves.take(game.folder, game.to)) {
            if (recorded.count(save.folder + "/" + save.name) > 0) continue;
            if (!carrySave(record, {save.folder, save.name, oldStem + save.suffix, false},
                           game.from, "rename undo", keptNameWords(EEXIST), &keeping)) {
                if (folderGone()) return;
                stopped = lastError();
            }
        }
    };
    // A game and the saves and states that followed it make one group, reversed game first:
    // the saves of a game that keeps its new name stay with it. Saves before any game (left
    // by an earlier undo) stand alone.
    std::vector<std::vector<size_t>> groups;
    for (size_t i = 0; i < journal.applied.size(); ++i) {
        const JournalLine& line = journal.applied[i];
        if ((!line.save && !line.present) || groups.empty()) groups.emplace_back();
        groups.back().push_back(i);
    }
    if (job) job->total = static_cast<int32_t>(groups.size());
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
        // Between one game with its saves and the next, as a batch stops.
        if (job && job->stopRequested) {
            ended = RenameStop::Asked;
            break;
        }
        if (ended == RenameStop::DataFolderAway) break;
        if (job) ++job->done;
        const JournalLine& first = journal.applied[group->front()];
        if (first.present) continue;
        const std::string game = first.save ? "" : first.rename.from;
        if (!first.save && !restore(first, game)) continue;
        for (auto index = group->rbegin(); index != group->rend(); ++index) {
            if (ended == RenameStop::DataFolderAway) break;
            if (journal.applied[*index].save) restore(journal.applied[*index], game);
        }
        if (!first.save && ended != RenameStop::DataFolderAway) takeMadeSince(*group);
    }
    if (record) std::fclose(record);
    if (kept) *kept = std::move(keeping);
    return end(std::move(undone));
}

std::vector<KeptName> savesThatCantFollow(const std::vector<FixRename>& renames) {
    GameSaves saves = GameSaves::read();
    std::set<std::string> freed;   // the paths that saves before leave
    std::set<std::string> filled;  // and the paths they take
    std::vector<KeptName> blocked;
    for (const FixRename& rename : renames) {
        const std::string oldStem = fileStem(rename.from);
        const std::string newStem = fileStem(rename.to);
        if (oldStem == newStem || !isSound(rename, true)) continue;
        for (const GameSave& save : saves.take(rename.folder, rename.from)) {
            const FixRename move{save.folder, save.name, newStem + save.suffix, false};
            if (!isSound(move, false)) continue;
            const std::string from = move.folder + "/" + move.from;
            const std::string to = move.folder + "/" + move.to;
            if (filled.count(to) > 0 || (freed.count(to) == 0 && targetTaken(from, to))) {
                blocked.push_back({move, EEXIST, true, newStem});
                continue;
            }
            freed.insert(from);
            filled.erase(from);
            filled.insert(to);
        }
    }
    return blocked;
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

RenamesToStore renamesToStore(std::vector<FixRename> done) {
    RenamesToStore store;
    store.moves = std::move(done);
    const RenameJournal journal = readJournal();
    store.journal = journal.present;
    store.undo = journal.undoing;
    if (journal.undoing) store.keptJournal = journalOfWhatWasntRestored(journal);
    return store;
}

bool storeRenamedRecords(library::Library& library, const RenamesToStore& renames,
                         LibrarySnapshot* snapshot) {
    // Moved on records that aren't library.tsv's, they would be lost once it reads, while the
    // journal said they had moved: the journal keeps them for the next start that reads it.
    if (!library.recordsReadable()) return false;
    moveRenamedRecords(library, renames.moves);
    SnapMoves rows = rowsOf(renames.moves);
    if (!renames.journal) {
        const bool saved = library.save();
        if (snapshot) snapshot->followRenames(rows);
        return saved;
    }
    // The journal learns of the records once library.tsv.renamed is whole and of the rows once
    // the snapshot with them is whole beside its file: at one instant, which the rows' file
    // follows at once and library.tsv right after. A later save after one whose replace failed
    // finds the journal told and the rows in place.
    const char* const mark = renames.undo ? kRestoredMark : kMovedMark;
    auto told = std::make_shared<bool>(false);
    library.beforeReplace = [mark, rows = std::move(rows), snapshot, told] {
        const auto tell = [mark] {
            const bool written = appendToJournal(mark);
            renameStep();
            return written;
        };
        if (!*told) *told = snapshot ? snapshot->followRenames(rows, tell) : tell();
        renameStep();
        return *told;
    };
    if (!library.save()) return false;
    // Only one undo: the batch goes once the files and the records are back.
    if (renames.undo) keepOnly(renames.keptJournal);
    return true;
}

bool storeRenamedRecords(library::Library& library, const std::vector<FixRename>& renames) {
    return storeRenamedRecords(library, renamesToStore(renames));
}

FinishedRenames finishStoppedRenames(platform::BackgroundJob* job) {
    FinishedRenames finished;
    const RenameJournal journal = readJournal();
    const bool stored = journal.undoing ? journal.recordsRestored : journal.recordsMoved;
    if (journal.present && stored) {
        // Killed between telling the journal and replacing library.tsv or the snapshot: each
        // new file is whole beside its own.
        if (exists(renamedLibraryFile())) {
            platform::renamePath(renamedLibraryFile().c_str(), platform::kLibraryFile);
        }
        LibrarySnapshot::putStagedInPlace();
        if (journal.undoing) keepOnly(journalOfWhatWasntRestored(journal));
        return finished;
    }
    // A save the journal never learnt of may have been cut short.
    if (exists(renamedLibraryFile())) platform::removePath(renamedLibraryFile().c_str());
    LibrarySnapshot::removeStaged();
    if (!journal.present) return finished;
    // A batch stopped before its first rename leaves nothing to undo.
    if (journal.applied.empty() && !journal.undoing) {
        platform::removePath(platform::kRenameUndoFile);
        return finished;
    }
    // An older program's list stored its records right after its batch.
    if (!journal.batchMarked && !journal.undoing) return finished;

    if (job) {
        job->setMessage(journal.undoing ? "Finishing the undo that was stopped"
                                        : "Finishing the renames that were stopped");
    }
    // The records must move with the files; an undo that was stopped goes on only then too.
    library::Library records;
    if (!records.load() && records.unreadable()) {
        platform::logLine("rename-undo.tsv: the renames wait until library.tsv can be read");
        finished.recordsWait = true;
        return finished;
    }
    platform::logLine("rename-undo.tsv: finishing %s that was stopped",
                      journal.undoing ? "an undo" : "a rename batch");
    RenameJournal settled = journal;
    if (!journal.recordsMoved) {
        if (!journal.undoing) {
            settleLastRename(settled.applied);
            carryLastGameSaves(settled.applied);
        }
        std::vector<FixRename> games = gamesOf(settled.applied);
        if (!games.empty()) finished.batches.push_back(std::move(games));
    }
    if (journal.undoing) {
        settleLastRename(settled.undone);
        std::vector<FixRename> undone = gamesOf(settled.undone);
        // The user asked for the whole batch back: the undo goes on where it stopped.
        RenameStop stop = RenameStop::None;
        const std::vector<FixRename> rest = NameFixer::undo(nullptr, job, &stop);
        if (stop != RenameStop::None) {
            platform::logLine("rename-undo.tsv: the undo is finished at the next start (%s)",
                              stop == RenameStop::Asked ? "the session ends"
                                                        : "the data folder can't be reached");
            finished.cut = true;
            return finished;
        }
        undone.insert(undone.end(), rest.begin(), rest.end());
        if (!undone.empty()) finished.batches.push_back(std::move(undone));
    } else if (finished.batches.empty()) {
        platform::removePath(platform::kRenameUndoFile);
        return finished;
    }
    // What the files told of the last rename is theirs only while the data folder is there.
    if (dataFolderGone()) {
        finished.cut = true;
        return finished;
    }
    std::vector<FixRename> moves;
    for (const std::vector<FixRename>& batch : finished.batches) {
        moves.insert(moves.end(), batch.begin(), batch.end());
    }
    finished.toStore = renamesToStore(std::move(moves));
    return finished;
}

bool storeFinishedRenames(library::Library& library, const FinishedRenames& finished,
                          LibrarySnapshot* snapshot) {
    if (finished.cut || !finished.toStore.journal) return false;
    const bool saved = storeRenamedRecords(library, finished.toStore, snapshot);
    const char* const unsaved = saved ? "" : " (not saved yet)";
    const size_t moves = finished.toStore.moves.size();
    if (finished.toStore.undo) {
        platform::logLine("rename-undo.tsv: an undo was stopped; it is finished, %zu renames%s",
                          moves, unsaved);
    } else {
        platform::logLine(
            "rename-undo.tsv: a rename batch was stopped; the play records of its "
            "%zu renames follow their files%s",
            moves, unsaved);
    }
    return saved;
}

std::vector<std::vector<FixRename>> finishInterruptedRenames(library::Library& library,
                                                             LibrarySnapshot* snapshot) {
    const FinishedRenames finished = finishStoppedRenames();
    if (finished.cut || (!finished.toStore.journal && !finished.recordsWait)) return {};
    // Read as the start reads them, which tells a file that can't be read from one that was.
    library.load();
    if (finished.recordsWait) return {};
    storeFinishedRenames(library, finished, snapshot);
    return finished.batches;
}

}  // namespace tools
