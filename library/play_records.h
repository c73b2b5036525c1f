#pragma once
// The play record of every game, kept in library.tsv, and the booking of the game that ran last.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "library/system.h"
#include "library/unsaved_plays.h"

namespace library {

// One game's play record. The fields are named and ordered as the columns of library.tsv;
// times are Unix seconds, 0 meaning never.
struct LibraryEntry {
    bool fav = false;
    std::string clock;  // clock profile key; empty = the system's own
    int32_t last_played = 0;
    int32_t plays = 0;
    int32_t quick_exits = 0;  // consecutive launches that ended within a minute
    int32_t emulator = 0;     // 0 the system's default, k the k-th alternative
    bool owned = false;
    int32_t play_seconds = 0;
    int32_t fav_changed = 0;
    int32_t owned_changed = 0;
    int32_t other_plays = 0;  // the user's other devices, from the account sync
    int32_t other_seconds = 0;
    int32_t other_last = 0;
    std::string emulator_name;  // identity of the chosen emulator
    int32_t emulator_changed = 0;
    int32_t clock_changed = 0;
    // What a newer version wrote after clock_changed, as read: each column with the TAB before
    // it. Written back after clock_changed, so that a save here loses none of its records.
    std::string newer_columns;

    bool operator==(const LibraryEntry&) const = default;
};

// The choices of `mine`, a record of this run or the choices held for it, that the user made at
// `since` or later (their change stamps) and not older than `file`'s own, put on `file`, the same
// game's record as a file holds it now: the favourite, owned, the emulator and the clock
// profile. True when any was. The held choices are taken since 0: no save holds any of them.
bool takeChoicesSince(LibraryEntry& file, const LibraryEntry& mine, int32_t since);
bool takeChoicesSince(LibraryEntry& file, const HeldChoices& held, int32_t since);

// The key of a game in the play records and the journal.
std::string gameKey(const std::string& romFolder, const std::string& file);

// The records library.tsv holds now, read apart from any Library and without a word: for a
// worker that asks what the user chose for a game while the UI thread owns the records. Empty
// when the file is missing or can't be read; what a damaged file holds is read as far as it goes.
std::map<std::string, LibraryEntry> readStoredRecords();

// Who saves a booked session: takeLastSession itself, or its caller later.
enum class BookingSave { Now, ByCaller };

class Library {
public:
    int32_t sessionStart = 0;    // start of the session booked by takeLastSession
    int32_t sessionSeconds = 0;  // its counted length
    // Ordered by key as byte strings; operator[] creates an empty entry, which is never
    // written while it stays empty.
    std::map<std::string, LibraryEntry> entries;
    // Set while the records of a rename batch wait to be stored: save() then writes
    // library.tsv.renamed, calls this once that file is whole, and replaces library.tsv with
    // it only on true. The renames' journal learns of the save there, so that a kill on
    // either side of the replace leaves a state the next start can tell. Cleared by the save
    // that replaced library.tsv, and by load.
    std::function<bool()> beforeReplace;
    // errno of the last save that failed, 0 once one succeeds. A save held back because
    // library.tsv can't be read leaves it as it was.
    int saveError = 0;
    // This run's plays that library.tsv doesn't hold yet: load adds them to what it reads, and a
    // good save stores them (and forgets them).
    UnsavedPlays unsaved;

    // Empties entries, reads library.tsv and adds this run's changes that it may not hold: the
    // unsaved plays, and the choices the user made in the entries since the last read or good
    // save (takeChoicesSince); a missing file reads as empty. False when the file exists but can't
    // be read (it is left as it is and unreadable() holds) or was read and found damaged (the next
    // save keeps it aside first).
    bool load();
    // Writes library.tsv whole through a temporary file renamed over it. False (and the old
    // file untouched) when the new one could not be written, or when library.tsv still can't be
    // read: a file that exists is never replaced unread. Once it reads again, its records with
    // the unsaved plays on top take the place of those in memory (each entry staying where it
    // is) before they are written. After a good save the hand-over files of the session booked
    // since the last good one are removed.
    bool save();
    // library.tsv exists but couldn't be read, at load or at the last save since; or it is gone
    // since this run read it, or its data folder can't be reached (it may come back).
    bool unreadable() const { return unreadable_; }
    // True when the records in memory are library.tsv's: it was read at load, or it reads now
    // (its records then take their place with the unsaved plays on top, as at a save).
    bool recordsReadable();
    // Reads library.tsv again whatever was read before, as when its data folder is back after
    // it was away (another device may have written it meanwhile): its records take the place of
    // those in memory (each entry staying where it is), those it gained are kept, and this
    // run's changes go on top, as at load. False while it can't be read: unreadable() then
    // holds, and no save writes over it.
    bool readFileAgain();
    // Moves every field of oldKey's entry, and its unsaved plays, to newKey; nothing when oldKey
    // has none or the keys are equal. A record already under newKey (plays counted there while
    // the old one couldn't follow its file, or a record of an earlier file of that name) is not
    // dropped: both records' counts add up, the later launch stays, and of each choice the one
    // set later. Does not save.
    void renameKey(const std::string& oldKey, const std::string& newKey);

    // In launch_records.cpp: a launch counted (and kept among the unsaved plays until a save
    // holds it) and saved, and last-launch.txt written; when it can't be, the launch waits in
    // unsaved for the next booking. The hand-over files of an earlier booking that no save
    // holds go, since the unsaved plays hold it: the next booking must not take them for this
    // launch.
    void recordLaunch(const std::string& key);
    // In launch_records.cpp: books the session of the game that ran last from last-session.txt,
    // last-launch.txt or the launch waiting in unsaved; its key, or empty when nothing was
    // booked. The file that told of it stays until a save holds the booking, so a kill or a
    // failed save never loses the session (a kill between the save and the removal books it
    // again at the next start). A session that can't have been (a key that none of `systems`
    // could list, a launch later than now, an end before the launch or after now) is left out
    // with a log line, and its files are removed. With BookingSave::ByCaller the booking is only
    // in entries and unsaved until the caller's next save(): the start-up books before its first
    // frame and saves once that frame is up.
    std::string takeLastSession(const std::vector<System>& systems, bool& quickExit,
                                BookingSave saving = BookingSave::Now);

private:
    // Why the file that load read can't be trusted whole; empty when it can.
    std::string unsoundFile_;
    bool unreadable_ = false;
    // Unix time of the last read of library.tsv or good save: a choice stamped at or after it
    // is one the file may not hold. 0 before the first.
    int32_t readAt_ = 0;
    // The hand-over files of a booked session, removed by the next good save.
    std::vector<std::string> bookedHandOver_;
    void noteUnsavedRecords(bool forgetGone);
    bool readAgain();
    void putChoicesOnTop(const std::map<std::string, LibraryEntry>& held);
    bool keepUnsoundFileAside(std::string& aside);
    bool write();
};

}  // namespace library
