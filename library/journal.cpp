/*
 * Keeps one folder per game, named by a hash of its key, holding session files, their pictures, a
 * note and a list of cores. A session's start is stored only as its file name, so listing, sorting
 * and pruning all work from that number. Recording writes the new session first, then lists the
 * folder again and removes what falls past the limit. Nothing is cached: each read goes to the
 * disk, so files brought in from elsewhere count at the next call.
 */
#include "library/journal.h"

#include <dirent.h>
#include <algorithm>
#include <cstdio>

#include "library/file_numbers.h"
#include "library/fnv1a.h"
#include "library/game_of_key.h"
#include "library/resume_states.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/replace_file.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace library {

namespace {

// How much older than the session's start the resume state's picture may be and still count
// as that session's.
constexpr int32_t pictureSlackSeconds = 5;

bool exists(const std::string& path) {
    platform::FileStat status;
    return platform::statPath(path.c_str(), &status) == 0;
}

// A core's name a line, for the few cores one game runs in.
constexpr size_t kCoresFileBytes = 16 * 1024;

std::string coresFile(const std::string& key) {
    return journalDir(key) + "/cores";
}

// Creates the journal's folders down to the game's.
void makeJournalDir(const std::string& key) {
    // Parents come before children. No result is checked, so folders that already exist don't stop
    // the rest.
    platform::makeDir(platform::kConfigRoot, 0777);
    platform::makeDir(platform::kConfigFolder, 0777);
    platform::makeDir(platform::kJournalFolder, 0777);
    platform::makeDir(journalDir(key).c_str(), 0777);
}

bool endsWithTxt(const std::string& name) {
    // Five characters at least, so a bare ".txt" without a name before it is refused.
    return name.size() >= 5 && name.compare(name.size() - 4, 4, ".txt") == 0;
}

// The name must have passed endsWithTxt: its last four characters are cut off to find the picture.
Session readSession(const std::string& folder, const std::string& name) {
    Session session;
    // Reading stops at the dot: "1700000000.txt" gives 1700000000.
    session.start = leadingInt32(name);
    // One line: the seconds played, a TAB and the device.
    std::string text;
    if (platform::readWholeFile(folder + "/" + name, text, 4096) == platform::FileRead::whole &&
        !text.empty()) {
        // Without a line break find gives npos, and min then takes 127. A line of 754, a tab and
        // "PC" gives 754 seconds and the device "PC"; without a tab the device stays empty.
        std::string line = text.substr(0, std::min(text.find('\n'), size_t{127}));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        session.seconds = leadingInt32(line);
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) session.device = line.substr(tab + 1);
    }
    const std::string picture = folder + "/" + name.substr(0, name.size() - 4) + ".bmp";
    if (exists(picture)) session.picture = picture;
    return session;
}

}  // namespace

std::string journalDir(const std::string& key) {
    return std::string(platform::kJournalFolder) + "/" + fnv1aText(key);
}

std::string readNote(const std::string& key) {
    // The note editor writes at most 200 characters; what is shown is cut at 599 bytes.
    std::string text;
    platform::readWholeFile(journalDir(key) + "/note", text, 64 * 1024);
    // Cut at the first zero byte or at 599 bytes, whichever comes first, and only then trimmed.
    return platform::trim(text.substr(0, std::min(text.find('\0'), size_t{599})));
}

std::vector<Session> listSessions(const std::string& key) {
    std::vector<Session> sessions;
    const std::string folder = journalDir(key);
    DIR* dir = platform::openDir(folder.c_str());
    if (!dir) return sessions;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (endsWithTxt(entry->d_name)) names.push_back(entry->d_name);
    }
    closedir(dir);
    for (const std::string& name : names) {
        // A name without leading digits reads as 0, so a stray "readme.txt" is no session.
        if (leadingInt32(name) <= 0) continue;
        sessions.push_back(readSession(folder, name));
    }
    // Pruning in recordSession relies on newest first: it removes everything from a fixed index
    // on.
    std::sort(sessions.begin(), sessions.end(),
              [](const Session& a, const Session& b) { return a.start > b.start; });
    return sessions;
}

std::vector<std::string> coresRunIn(const std::string& key) {
    std::string text;
    if (platform::readWholeFile(coresFile(key), text, kCoresFileBytes) != platform::FileRead::whole)
        return {};
    std::vector<std::string> cores;
    for (const std::string& line : platform::splitLines(text)) {
        const std::string core = platform::trim(line);
        if (!core.empty()) cores.push_back(core);
    }
    return cores;
}

void noteCoreRun(const std::string& key, const std::string& core) {
    // The file holds a name a line, so a line break inside a name would read back as two cores.
    if (core.empty() || core.find_first_of("\r\n") != std::string::npos) return;
    std::string text;
    const platform::StoredRead read =
        platform::readStoredText(coresFile(key), text, kCoresFileBytes);
    // One that can't be read is never written over.
    if (read.found == platform::FileFound::unreadable) return;
    for (const std::string& line : platform::splitLines(text)) {
        if (platform::trim(line) == core) return;
    }
    // Without this, adding "b" to a file that ends in "a" with no line break would make one core
    // "ab".
    if (!text.empty() && text.back() != '\n') text += '\n';
    // Reached only for a new name, so repeated launches in the same core write nothing.
    makeJournalDir(key);
    platform::replaceFileContents(platform::mapPath(coresFile(key)), text + core + "\n");
}

void carryCoresRun(const std::string& fromKey, const std::string& toKey) {
    if (fromKey == toKey) return;
    // noteCoreRun skips names already there, so carrying twice adds nothing and toKey's own cores
    // stay.
    for (const std::string& core : coresRunIn(fromKey)) noteCoreRun(toKey, core);
}

void recordSession(const std::vector<System>& systems, Library& library, const std::string& key,
                   int32_t start, int32_t seconds) {
    // listSessions passes over starts of 0 or less, so such a file would never be shown or pruned.
    if (seconds < 60 || start <= 0) return;
    Game game;
    if (!gameOfKey(systems, key, game)) return;

    const std::string folder = journalDir(key);
    makeJournalDir(key);

    // The start second is the file's identity: booking the same start again overwrites the earlier
    // file.
    const std::string base = folder + "/" + std::to_string(start);
    if (FILE* file = platform::openFile((base + ".txt").c_str(), "w")) {
        std::fprintf(file, "%ld\t%s\n", static_cast<long>(seconds), kJournalDevice);
        std::fclose(file);
    }

    const std::string state = resumeStatePath(systems, library, game);
    if (!state.empty()) {
        const std::string picture = state + ".bmp";
        platform::FileStat status;
        // An older picture belongs to an earlier session.
        if (platform::statPath(picture.c_str(), &status) == 0 &&
            static_cast<int32_t>(status.mtime) >= start - pictureSlackSeconds) {
            // With start 1000, a picture written at 995 is still copied and one from 994 is not.
            platform::copyFile(picture, base + ".bmp");
        }
    }

    // Listed after the write, so the new session counts: with 31 files, index 30, the oldest,
    // goes. If 30 newer ones are already there, the session just written is the one removed.
    const std::vector<Session> sessions = listSessions(key);
    for (size_t i = kJournalSessions; i < sessions.size(); ++i) {
        const std::string old = folder + "/" + std::to_string(sessions[i].start);
        platform::removePath((old + ".txt").c_str());
        platform::removePath((old + ".bmp").c_str());
    }
}

}  // namespace library
