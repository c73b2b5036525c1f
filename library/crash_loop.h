#pragma once
// A game that keeps closing at once moves on to the system's next emulator.
#include <string>
#include <vector>

#include "library/play_records.h"
#include "library/system.h"

namespace library {

// For the key of a booked session that was a quick exit (Library::takeLastSession set
// quickExit). When the runner closed cleanly (runnerClosedRecently) the quick exits are
// forgiven. From the second quick exit in a row the game moves to the next alternative that
// exists and is not the default, and the records are saved. The message for the user, or empty.
std::string applyCrashLoopRule(const std::vector<System>& systems, Library& library,
                               const std::string& key, bool runnerClosedRecently);

// Quick exits in a row after which the rule moves the game on.
inline constexpr int32_t kQuickExitsBeforeMove = 2;

}  // namespace library
