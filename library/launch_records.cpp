#include "library/launch_records.h"

#include <algorithm>
#include <cstdio>

#include "library/file_numbers.h"
#include "library/game_of_key.h"
#include "library/unix_time.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/whole_file.h"

namespace library {

namespace {

// A hand-over file holds one line: up to three numbers, a TAB and a game's key.
constexpr size_t kHandOverFileBytes = platform::kLongestPathBytes + 64;

// The first line without its line end; false when the file can't be read (not there, not a
// plain file, beyond its bound) or is empty.
bool readFirstLine(const char* path, std::string& line) {
    std::string text;
    if (platform::readWholeFile(path, text, kHandOverFileBytes) != platform::FileRead::whole ||
        text.empty())
        return false;
    line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// Seconds between two 32-bit times, as an unsigned difference: the files' times wrap in 2038
// like the clock does.
uint32_t secondsSince(int32_t then, int32_t now) {
    return static_cast<uint32_t>(now) - static_cast<uint32_t>(then);
}

// `later` comes after `earlier` or at it (on the wrapping 32-bit clock).
bool notBefore(int32_t later, int32_t earlier) {
    return static_cast<int32_t>(secondsSince(earlier, later)) >= 0;
}

// What the scan could have listed under one of the systems: a file below a ROM folder, by a path
// the system takes, without a ".." step or a control byte (the scan passes such names over, and a
// TAB or a line end would break library.tsv's lines). A game merely absent now, on a drive not
// plugged in, can be one.
bool canBeGameKey(const std::vector<System>& systems, const std::string& key) {
    if (key.empty() || key.size() > platform::kLongestPathBytes || platform::hasParentStep(key))
        return false;
    for (const char c : key) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    Game game;
    return gameOfKey(systems, key, game) && !game.file.empty();
}

// A session that can't have been: the hand-over files are removed and nothing is booked.
std::string leaveOut(const char* why, const std::string& key) {
    platform::logLine("the last session is left out: %s (%.200s)", why, key.c_str());
    platform::removePath(platform::kLastSessionFile);
    platform::removePath(platform::kLastLaunchFile);
    return "";
}

bool counted(uint32_t seconds) {
    return seconds >= 1 && seconds <= longestCountedSession;
}

// last-launch.txt replaced whole with `line`; false (and no temporary left) when it can't be.
bool writeLaunchFile(const std::string& line) {
    const std::string temporary = std::string(platform::kLastLaunchFile) + ".tmp";
    FILE* file = platform::openFile(temporary.c_str(), "wb");
    bool written = file != nullptr;
    if (file) {
        written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
        written = std::fclose(file) == 0 && written &&
                  platform::renamePath(temporary.c_str(), platform::kLastLaunchFile) == 0;
    }
    if (!written) platform::removePath(temporary.c_str());
    return written;
}

// The end of the last game when last-launch.txt couldn't take it; 0 when none waits. The UI
// sessions come and go around the game, the process stays.
int32_t& launchEndOfThisRun() {
    static int32_t ended = 0;
    return ended;
}

// The end its program's return held for a launch at `launched`, or `now` when none fits.
int32_t heldEndOr(int32_t launched, int32_t now) {
    const int32_t held = launchEndOfThisRun();
    return held != 0 && notBefore(held, launched) && notBefore(now, held) ? held : now;
}

// The first field of last-launch.txt: the launch time, then, once its program has ended, the
// session's end, and once its session was booked, the launches of it that library.tsv doesn't
// hold (0 or 1).
struct LaunchTimes {
    int32_t launched = 0;
    bool endKnown = false;
    bool booked = false;
    int32_t ended = 0;
    int32_t unsavedLaunches = 0;
};

LaunchTimes launchTimes(const std::string& field) {
    LaunchTimes times;
    times.launched = leadingInt32(field);
    const size_t end = field.find(' ');
    if (end == std::string::npos) return times;
    times.endKnown = true;
    times.ended = leadingInt32(field.substr(end + 1));
    const size_t launches = field.find(' ', end + 1);
    if (launches == std::string::npos) return times;
    times.booked = true;
    times.unsavedLaunches = leadingInt32(field.substr(launches + 1)) == 1 ? 1 : 0;
    return times;
}

}  // namespace

void Library::recordLaunch(const std::string& key) {
    const int32_t now = unixNow();
    launchEndOfThisRun() = 0;
    LibraryEntry& entry = entries[key];
    entry.plays = addHeld(entry.plays, 1);
    entry.last_played = now;
    UnsavedPlay& play = unsaved.games[key];
    play.plays = addHeld(play.plays, 1);
    save();
    // Left only when the save failed: the unsaved plays hold that booking now.
    for (const std::string& handOver : bookedHandOver_) platform::removePath(handOver.c_str());
    bookedHandOver_.clear();

    if (writeLaunchFile(std::to_string(now) + "\t" + key + "\n")) {
        unsaved.launchKey.clear();
        return;
    }
    // An older last-launch.txt would be booked for this launch.
    platform::logLine(
        "last-launch.txt could not be written; the launch is kept until it is booked");
    platform::removePath(platform::kLastLaunchFile);
    unsaved.launchKey = key;
    unsaved.launchTime = now;
}

namespace {

// The booking of a launch at `launched` that ended at `ended`: the game's quick exits or play
// time, and the seconds that went to its play time.
uint32_t bookLaunch(Library& library, const std::string& key, int32_t launched, int32_t ended,
                    bool& quickExit) {
    const uint32_t elapsed = secondsSince(launched, ended);
    quickExit = elapsed < quickExitSeconds;
    library.sessionStart = launched;
    library.sessionSeconds = counted(elapsed) ? static_cast<int32_t>(elapsed) : 0;
    LibraryEntry& entry = library.entries[key];
    if (quickExit) {
        entry.quick_exits = addHeld(entry.quick_exits, 1);
        return 0;
    }
    entry.quick_exits = 0;
    if (!counted(elapsed)) return 0;
    entry.play_seconds = addHeld(entry.play_seconds, elapsed);
    return elapsed;
}

}  // namespace

void recordLaunchEnd() {
    const int32_t now = unixNow();
    std::string line;
    if (!readFirstLine(platform::kLastLaunchFile, line)) {
        // Out of reach (its data folder taken away during the game): the end waits here for
        // the booking that reads the launch once the file is back.
        launchEndOfThisRun() = now;
        return;
    }
    const size_t tab = line.find('\t');
    // Only a launch whose end isn't told yet: a booked one already says how long it was.
    if (tab == std::string::npos || line.find(' ') < tab) return;
    if (!writeLaunchFile(line.substr(0, tab) + " " + std::to_string(now) + line.substr(tab) +
                         "\n")) {
        platform::logLine("last-launch.txt could not be rewritten with the game's end");
        launchEndOfThisRun() = now;
    }
}

bool launchEndWaits() {
    return launchEndOfThisRun() != 0;
}

std::string Library::takeLastSession(const std::vector<System>& systems, bool& quickExit,
                                     BookingSave saving) {
    quickExit = false;
    std::string line;
    std::string key;
    uint32_t booked = 0;
    const int32_t now = unixNow();
    if (readFirstLine(platform::kLastSessionFile, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            platform::removePath(platform::kLastSessionFile);
            platform::removePath(platform::kLastLaunchFile);
            return "";
        }
        const int32_t played = leadingInt32(line.substr(0, tab));
        key = line.substr(tab + 1);
        if (!canBeGameKey(systems, key)) return leaveOut("not a game's key", key);
        LibraryEntry& entry = entries[key];
        // The runner measured the time itself, so its session is never a quick exit.
        if (played >= 1 && static_cast<uint32_t>(played) <= longestCountedSession) {
            booked = static_cast<uint32_t>(played);
            entry.play_seconds = addHeld(entry.play_seconds, booked);
            sessionSeconds = played;
        } else {
            sessionSeconds = 0;
        }
        sessionStart = static_cast<int32_t>(static_cast<uint32_t>(now) -
                                            static_cast<uint32_t>(sessionSeconds));
        entry.quick_exits = 0;
        bookedHandOver_ = {platform::kLastSessionFile, platform::kLastLaunchFile};
    } else if (readFirstLine(platform::kLastLaunchFile, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            platform::removePath(platform::kLastLaunchFile);
            return "";
        }
        key = line.substr(tab + 1);
        const LaunchTimes times = launchTimes(line.substr(0, tab));
        if (!canBeGameKey(systems, key)) return leaveOut("not a game's key", key);
        if (!notBefore(now, times.launched)) return leaveOut("launched later than now", key);
        if (times.endKnown &&
            !(notBefore(times.ended, times.launched) && notBefore(now, times.ended)))
            return leaveOut("an end before the launch or later than now", key);
        UnsavedPlay& play = unsaved.games[key];
        if (times.booked) {
            // Booked by a run that couldn't save it: the launch with it, as long as it was.
            LibraryEntry& entry = entries[key];
            entry.plays = addHeld(entry.plays, static_cast<uint32_t>(times.unsavedLaunches));
            entry.last_played = std::max(entry.last_played, times.launched);
            play.plays = addHeld(play.plays, static_cast<uint32_t>(times.unsavedLaunches));
            booked = bookLaunch(*this, key, times.launched, times.ended, quickExit);
        } else {
            // The end its program's return wrote, or now for a launch whose return was cut
            // short before it could.
            const int32_t ended = times.endKnown ? times.ended : heldEndOr(times.launched, now);
            booked = bookLaunch(*this, key, times.launched, ended, quickExit);
            // Until a save holds the booking, the file says how long the session was: a run
            // that ends first must not leave the next start to count the time since the launch.
            // A launch the file can't tell of any more is held only in memory.
            const std::string keptLine = std::to_string(times.launched) + " " +
                                         std::to_string(ended) + " " +
                                         (play.plays > 0 ? "1" : "0") + "\t" + key + "\n";
            if (!writeLaunchFile(keptLine)) {
                platform::logLine(
                    "last-launch.txt could not be rewritten with the session's end; the booking "
                    "is kept in memory until a save holds it");
                platform::removePath(platform::kLastLaunchFile);
            }
        }
        bookedHandOver_ = {platform::kLastLaunchFile};
    } else if (!unsaved.launchKey.empty()) {
        key = unsaved.launchKey;
        // The end its program's return held, as last-launch.txt couldn't take it either.
        booked = bookLaunch(*this, key, unsaved.launchTime, heldEndOr(unsaved.launchTime, now),
                            quickExit);
    } else {
        return "";
    }
    unsaved.launchKey.clear();
    launchEndOfThisRun() = 0;
    UnsavedPlay& play = unsaved.games[key];
    play.seconds = addHeld(play.seconds, booked);
    if (saving == BookingSave::Now) save();
    return key;
}

bool excuseQuickExit(Library& library, const std::string& key, bool runnerClosedRecently) {
    if (!runnerClosedRecently) return false;
    library.entries[key].quick_exits = 0;
    library.save();
    return true;
}

}  // namespace library
