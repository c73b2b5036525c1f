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

// A held choice (changed at `heldChanged`, 0 for one never changed) goes on top of the record's
// own when it is not older.
template <typename Value>
void takeHeld(Value& value, int32_t& changed, const Value& held, int32_t heldChanged) {
    if (heldChanged == 0 || heldChanged < changed) return;
    value = held;
    changed = heldChanged;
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
    takeHeld(entry.fav, entry.fav_changed, held.fav, held.favChanged);
    takeHeld(entry.owned, entry.owned_changed, held.owned, held.ownedChanged);
    takeHeld(entry.clock, entry.clock_changed, held.clock, held.clockChanged);
    // The emulator's name goes with its index.
    if (held.emulatorChanged != 0 && held.emulatorChanged >= entry.emulator_changed)
        entry.emulator_name = held.emulatorName;
    takeHeld(entry.emulator, entry.emulator_changed, held.emulator, held.emulatorChanged);
}

}  // namespace library
