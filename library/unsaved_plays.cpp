#include "library/unsaved_plays.h"

#include <algorithm>

#include "library/file_numbers.h"
#include "library/play_records.h"

namespace library {

void addUnsavedPlay(LibraryEntry& entry, const UnsavedPlay& play) {
    entry.plays = addHeld(entry.plays, static_cast<uint32_t>(play.plays));
    entry.play_seconds = addHeld(entry.play_seconds, static_cast<uint32_t>(play.seconds));
    // The file's launch may be the later one: the plays were counted on a record that couldn't
    // be read, which knew no launch before them.
    entry.last_played = std::max(entry.last_played, play.lastPlayed);
    entry.quick_exits = play.quickExits;
}

void holdChoices(UnsavedPlays& unsaved, const std::string& key, const LibraryEntry& entry) {
    HeldChoices& held = unsaved.choices[key];
    held.fav = entry.fav;
    held.fav_changed = entry.fav_changed;
    held.owned = entry.owned;
    held.owned_changed = entry.owned_changed;
    held.clock = entry.clock;
    held.clock_changed = entry.clock_changed;
    held.emulator = entry.emulator;
    held.emulator_name = entry.emulator_name;
    held.emulator_changed = entry.emulator_changed;
}

}  // namespace library
