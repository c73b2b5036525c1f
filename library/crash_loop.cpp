/*
 * Decides, after a quick exit, whether a game's stored emulator choice should move on, and words
 * the message for the user. It returns early when the exit is excused, the count is too low or the
 * key matches no game.
 */
#include "library/crash_loop.h"

#include "library/emulator_choice.h"
#include "library/game_of_key.h"
#include "library/launch_records.h"
#include "platform/file_shims.h"
#include "platform/text_utils.h"

namespace library {

namespace {

bool exists(const std::string& path) {
    platform::FileStat status;
    return platform::statPath(path.c_str(), &status) == 0;
}

std::string stemOf(const std::string& file) {
    return file.substr(0, file.find_last_of('.'));
}

}  // namespace

std::string applyCrashLoopRule(const std::vector<System>& systems, Library& library,
                               const std::string& key, bool runnerClosedRecently) {
    if (excuseQuickExit(library, key, runnerClosedRecently)) return "";
    LibraryEntry& entry = library.entries[key];
    if (entry.quick_exits < kQuickExitsBeforeMove) return "";
    Game game;
    if (!gameOfKey(systems, key, game)) return "";
    const System& system = systems[static_cast<size_t>(game.system)];
    const std::vector<std::string>& alternatives = system.alternatives;
    const std::string stem = stemOf(game.file);

    // Stored choices count from 1 in alternatives, with 0 for the default. The search only goes
    // forward: from choice 2 of 3 it tries just the third and never wraps round.
    const size_t current = entry.emulator < 0 ? 0 : static_cast<size_t>(entry.emulator);
    for (size_t k = current + 1; k <= alternatives.size(); ++k) {
        const std::string& next = alternatives[k - 1];
        if (next == system.emulator || !exists(next)) continue;
        // The one that ran, which is the default or another when the chosen one is missing.
        const std::string from = resolveEmulator(systems, library, game);
        const std::string message = stem + " kept closing with " + platform::fileName(from) +
                                    ", so Quorvex will try " + platform::fileName(next) +
                                    " next time. Y on the game to change it";
        // Changed only after `from` was resolved, because resolveEmulator reads this same entry.
        entry.emulator = static_cast<int32_t>(k);
        // With the old identity left in place, chosenEmulatorIndex would move the choice back to
        // the old emulator.
        if (entry.emulator_changed != 0) entry.emulator_name = emulatorIdentity(system, next);
        // The next emulator gets its own full count before the rule acts again.
        entry.quick_exits = 0;
        library.save();
        return message;
    }
    if (alternatives.empty())
        return stem + " closed quickly twice. Try another clock profile with Y";
    return stem + " closed quickly twice. Press Y on it to try another emulator";
}

}  // namespace library
