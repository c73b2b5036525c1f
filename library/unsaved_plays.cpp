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

namespace {

// A held choice (changed at `held`, 0 for one never changed) goes on top of the record's own.
bool notOlder(int32_t held, int32_t own) {
    return held != 0 && held >= own;
}

}  // namespace

void holdChoices(UnsavedPlays& unsaved, const std::string& key, const LibraryEntry& entry) {
    HeldChoices& held = unsaved.choices[key];
    held.fav = entry.fav;
    held.favChanged = entry.fav_changed;
    held.owned = entry.owned;
    held.ownedChanged = entry.owned_changed;
    held.clock = entry.clock;
    held.clockChanged = entry.clock_changed;
    held.emulator = entry.emulator;
    held.emulatorName = entry.emulator_name;
    held.emulatorChanged = entry.emulator_changed;
}

void addHeldChoices(LibraryEntry& entry, const HeldChoices& held) {
    if (notOlder(held.favChanged, entry.fav_changed)) {
        entry.fav = held.fav;
        entry.fav_changed = held.favChanged;
    }
    if (notOlder(held.ownedChanged, entry.owned_changed)) {
        entry.owned = held.owned;
        entry.owned_changed = held.ownedChanged;
    }
    if (notOlder(held.clockChanged, entry.clock_changed)) {
        entry.clock = held.clock;
        entry.clock_changed = held.clockChanged;
    }
    if (notOlder(held.emulatorChanged, entry.emulator_changed)) {
        entry.emulator = held.emulator;
        entry.emulator_name = held.emulatorName;
        entry.emulator_changed = held.emulatorChanged;
    }
}

}  // namespace library
