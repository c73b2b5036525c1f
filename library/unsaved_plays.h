#pragma once
// The plays of this run that library.tsv doesn't hold yet: launches and booked sessions whose
// save failed (a full disk) or was held back (the file exists but can't be read). Every read of
// the file gets them added on top, so that the first good save stores each of them once; the UI
// session hands them from one session to the next of the same run.
#include <cstdint>
#include <map>
#include <string>

namespace library {

struct LibraryEntry;

// One game's plays that no save holds: what they add to its record, and the record's
// last_played and quick_exits after them.
struct UnsavedPlay {
    int32_t plays = 0;    // launches
    int32_t seconds = 0;  // booked play time
    int32_t lastPlayed = 0;
    int32_t quickExits = 0;
};

struct UnsavedPlays {
    std::map<std::string, UnsavedPlay> games;
    // The last launch when last-launch.txt couldn't tell of it: the next booking takes it from
    // here. Empty key: none.
    std::string launchKey;
    int32_t launchTime = 0;
    // The user was told that library.tsv can't be read; cleared once it reads again.
    bool unreadableTold = false;
};

// A record read from library.tsv with the game's unsaved plays on top.
void addUnsavedPlay(LibraryEntry& entry, const UnsavedPlay& play);

}  // namespace library
