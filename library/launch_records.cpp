#include "library/launch_records.h"

#include <cstdio>

#include "library/file_numbers.h"
#include "library/unix_time.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/log.h"

namespace library {

namespace {

// The first line without its line end; false when the file can't be opened or is empty.
bool readFirstLine(const char* path, std::string& line) {
    FILE* file = platform::openFile(path, "rb");
    if (!file) return false;
    line.clear();
    bool any = false;
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    std::fclose(file);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// Seconds between two 32-bit times, as an unsigned difference: a time in the future gives a
// huge value, which counts neither as a quick exit nor as play time.
uint32_t secondsSince(int32_t then, int32_t now) {
    return static_cast<uint32_t>(now) - static_cast<uint32_t>(then);
}

bool counted(uint32_t seconds) {
    return seconds >= 1 && seconds <= longestCountedSession;
}

}  // namespace

void Library::recordLaunch(const std::string& key) {
    const int32_t now = unixNow();
    LibraryEntry& entry = entries[key];
    entry.plays = addHeld(entry.plays, 1);
    entry.last_played = now;
    UnsavedPlay& play = unsaved.games[key];
    play.plays = addHeld(play.plays, 1);
    save();
    // Left only when the save failed: the unsaved plays hold that booking now.
    for (const std::string& handOver : bookedHandOver_) platform::removePath(handOver.c_str());
    bookedHandOver_.clear();

    const std::string line = std::to_string(now) + "\t" + key + "\n";
    const std::string temporary = std::string(platform::kLastLaunchFile) + ".tmp";
    FILE* file = platform::openFile(temporary.c_str(), "wb");
    bool written = file != nullptr;
    if (file) {
        written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
        written = std::fclose(file) == 0 && written &&
                  platform::renamePath(temporary.c_str(), platform::kLastLaunchFile) == 0;
    }
    if (written) {
        unsaved.launchKey.clear();
        return;
    }
    // An older last-launch.txt would be booked for this launch.
    platform::logLine(
        "last-launch.txt could not be written; the launch is kept until it is booked");
    platform::removePath(temporary.c_str());
    platform::removePath(platform::kLastLaunchFile);
    unsaved.launchKey = key;
    unsaved.launchTime = now;
}

namespace {

// The booking of a launch at `launched` that ended now: the game's quick exits or play time,
// and the seconds that went to its play time.
uint32_t bookLaunch(Library& library, const std::string& key, int32_t launched, bool& quickExit) {
    const uint32_t elapsed = secondsSince(launched, unixNow());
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

std::string Library::takeLastSession(bool& quickExit, BookingSave saving) {
    quickExit = false;
    std::string line;
    std::string key;
    uint32_t booked = 0;
    if (readFirstLine(platform::kLastSessionFile, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            platform::removePath(platform::kLastSessionFile);
            platform::removePath(platform::kLastLaunchFile);
            return "";
        }
        const int32_t played = leadingInt32(line.substr(0, tab));
        key = line.substr(tab + 1);
        LibraryEntry& entry = entries[key];
        // The runner measured the time itself, so its session is never a quick exit.
        if (played >= 1 && static_cast<uint32_t>(played) <= longestCountedSession) {
            booked = static_cast<uint32_t>(played);
            entry.play_seconds = addHeld(entry.play_seconds, booked);
            sessionSeconds = played;
        } else {
            sessionSeconds = 0;
        }
        sessionStart = static_cast<int32_t>(static_cast<uint32_t>(unixNow()) -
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
        booked = bookLaunch(*this, key, leadingInt32(line.substr(0, tab)), quickExit);
        bookedHandOver_ = {platform::kLastLaunchFile};
    } else if (!unsaved.launchKey.empty()) {
        key = unsaved.launchKey;
        booked = bookLaunch(*this, key, unsaved.launchTime, quickExit);
    } else {
        return "";
    }
    unsaved.launchKey.clear();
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
