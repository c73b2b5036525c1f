#include "library/play_records.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <vector>

#include "library/file_numbers.h"
#include "library/unix_time.h"
#include "platform/data_folder_reach.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/log.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace library {

namespace {

const char* const header =
    "# Quorvex library: key\tfav\tclock\tlast_played\tplays\tquick_exits\temulator\towned\t"
    "play_seconds\tfav_changed\towned_changed\tother_plays\tother_seconds\tother_last\t"
    "emulator_name\temulator_changed\tclock_changed\n";

LibraryEntry entryFromFields(const std::vector<std::string>& f) {
    const size_t n = f.size();
    LibraryEntry e;
    e.fav = f[1] == "1";
    e.clock = f[2];
    e.last_played = leadingInt32(f[3]);
    e.plays = leadingInt32(f[4]);
    e.quick_exits = leadingInt32(f[5]);
    e.emulator = leadingInt32(f[6]);
    if (n >= 8) e.owned = f[7] == "1";
    if (n >= 9) e.play_seconds = leadingInt32(f[8]);
    if (n >= 14) {
        e.fav_changed = leadingInt32(f[9]);
        e.owned_changed = leadingInt32(f[10]);
        e.other_plays = leadingInt32(f[11]);
        e.other_seconds = leadingInt32(f[12]);
        e.other_last = leadingInt32(f[13]);
    }
    if (n >= 17) {
        e.emulator_name = f[14];
        e.emulator_changed = leadingInt32(f[15]);
        e.clock_changed = leadingInt32(f[16]);
    }
    return e;
}

// The text of a line from the TAB that ends its 17th field on: the columns this version doesn't
// know. Empty when the line has no such TAB, or when a control byte other than TAB (a NUL of a
// damaged disk block, a stray CR) is among them: that is damage, which a save must not copy.
std::string newerColumns(std::string_view line) {
    size_t tab = std::string_view::npos;
    for (int field = 0; field < 17; ++field) {
        tab = line.find('\t', tab + 1);
        if (tab == std::string_view::npos) return "";
    }
    const std::string_view columns = line.substr(tab);
    for (const char c : columns)
        if (c != '\t' && static_cast<unsigned char>(c) < 0x20) return "";
    return std::string(columns);
}

// last_played, quick_exits, play_seconds, other_seconds, other_last and emulator_name
// alone don't keep an entry. A newer version's columns do: it wrote the line for a reason this
// version can't judge.
bool keepsNothing(const LibraryEntry& e) {
    return !e.fav && !e.owned && e.clock.empty() && e.plays == 0 && e.emulator == 0 &&
           e.fav_changed == 0 && e.owned_changed == 0 && e.other_plays == 0 &&
           e.emulator_changed == 0 && e.clock_changed == 0 && e.newer_columns.empty();
}

bool hasControlByte(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20) return true;
    return false;
}

// A TAB or line end inside a text would shift the columns or start a line of its own, and a
// key beginning with '#' would read back as a comment; such an entry can't be stored.
bool storable(const std::string& key, const LibraryEntry& e) {
    return !(key.starts_with('#') || hasControlByte(key) || hasControlByte(e.clock) ||
             hasControlByte(e.emulator_name));
}

void appendNumber(std::string& out, int32_t value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void appendLine(std::string& out, const std::string& key, const LibraryEntry& e) {
    const auto tab = [&out] { out.push_back('\t'); };
    out += key;
    tab();
    out.push_back(e.fav ? '1' : '0');
    tab();
    out += e.clock;
    for (const int32_t value : {e.last_played, e.plays, e.quick_exits, e.emulator}) {
        tab();
        appendNumber(out, value);
    }
    tab();
    out.push_back(e.owned ? '1' : '0');
    for (const int32_t value : {e.play_seconds, e.fav_changed, e.owned_changed, e.other_plays,
                                e.other_seconds, e.other_last}) {
        tab();
        appendNumber(out, value);
    }
    tab();
    out += e.emulator_name;
    tab();
    appendNumber(out, e.emulator_changed);
    tab();
    appendNumber(out, e.clock_changed);
    out += e.newer_columns;
    out.push_back('\n');
}

bool pathExists(const std::string& path) {
    platform::FileStat status;
    return platform::statPath(path.c_str(), &status) == 0;
}

}  // namespace

std::string gameKey(const std::string& romFolder, const std::string& file) {
    return romFolder + "/" + file;
}

namespace {

enum class RecordsRead { whole, damaged, unreadable };

// 50,000 games and more, each a line of its key and 16 numbers: a few megabytes; room for keys of
// a thousand bytes each.
constexpr size_t kLibraryFileBytes = 128 * 1024 * 1024;

// The records of library.tsv into `read` (a missing file holds none), and why the file can't be
// trusted whole. Unreadable: it exists but couldn't be opened or read to its end, so what it
// holds is unknown; damaged: it was read and holds what its writer never writes.
RecordsRead readRecords(std::map<std::string, LibraryEntry>& read, std::string& why) {
    read.clear();
    why.clear();
    std::string text;
    const platform::FileRead result =
        platform::readWholeText(platform::kLibraryFile, text, kLibraryFileBytes);
    if (result == platform::FileRead::unopened && (errno == ENOENT || errno == ENOTDIR)) {
        if (!platform::goneSinceFound(platform::kLibraryFile)) return RecordsRead::whole;
        // Taken away while the program ran: its records are out of reach, not gone.
        why = "is gone since it was read (its data folder can't be reached?)";
        return RecordsRead::unreadable;
    }
    if (result == platform::FileRead::whole) platform::noteFoundThisRun(platform::kLibraryFile);
    if (result == platform::FileRead::unopened) {
        why = std::string("can't be opened: ") + std::strerror(errno);
        return RecordsRead::unreadable;
    }
    if (result == platform::FileRead::notPlain || result == platform::FileRead::tooLarge) {
        why = result == platform::FileRead::notPlain ? "is not a plain file"
                                                     : "is larger than this program writes it";
        return RecordsRead::unreadable;
    }

    // The writer ends every line with LF and never writes a NUL: a file without its last line
    // end was cut short, and NUL bytes are what a disk leaves in blocks it never wrote.
    if (result == platform::FileRead::cutShort)
        why = "could not be read to its end";
    else if (text.find('\0') != std::string::npos)
        why = "holds NUL bytes";
    else if (!text.empty() && text.back() != '\n')
        why = "ends inside a line";

    platform::forEachLine(text, [&](std::string_view line) {
        if (line.empty() || line[0] == '#') return;
        std::vector<std::string> fields = platform::splitFields(std::string(line), '\t');
        // The writer keeps key order, so the end is the right place for almost every line.
        if (fields.size() >= 7) {
            LibraryEntry entry = entryFromFields(fields);
            if (fields.size() >= 17) entry.newer_columns = newerColumns(line);
            read.insert_or_assign(read.end(), std::move(fields[0]), std::move(entry));
        }
    });
    if (result == platform::FileRead::cutShort) return RecordsRead::unreadable;
    return why.empty() ? RecordsRead::whole : RecordsRead::damaged;
}

}  // namespace

std::map<std::string, LibraryEntry> readStoredRecords() {
    std::map<std::string, LibraryEntry> records;
    std::string why;
    readRecords(records, why);
    return records;
}

namespace {

// One choice of this run on top of the file's: made at `since` or later, and not older than the
// file's own (the user's second change within a second of the first goes on top of the first),
// as another device's later choice stays.
template <typename Value>
bool takeLater(Value& value, int32_t& changed, const Value& mine, int32_t mineChanged,
               int32_t since) {
    if (mineChanged == 0 || mineChanged < since || mineChanged < changed) return false;
    value = mine;
    changed = mineChanged;
    return true;
}

// `Choices` is a record or the choices held for one: the fields are named alike.
template <typename Choices>
bool takeChoices(LibraryEntry& file, const Choices& mine, int32_t since) {
    bool taken = takeLater(file.fav, file.fav_changed, mine.fav, mine.fav_changed, since);
    taken |= takeLater(file.owned, file.owned_changed, mine.owned, mine.owned_changed, since);
    taken |= takeLater(file.clock, file.clock_changed, mine.clock, mine.clock_changed, since);
    // The emulator's name goes with its index.
    if (takeLater(file.emulator, file.emulator_changed, mine.emulator, mine.emulator_changed,
                  since)) {
        file.emulator_name = mine.emulator_name;
        taken = true;
    }
    return taken;
}

}  // namespace

bool takeChoicesSince(LibraryEntry& file, const LibraryEntry& mine, int32_t since) {
    return takeChoices(file, mine, since);
}

bool takeChoicesSince(LibraryEntry& file, const HeldChoices& held, int32_t since) {
    return takeChoices(file, held, since);
}

bool Library::load() {
    // The plays take their records' state before those go. A new session's library holds no
    // records yet: the plays its session before handed on stay all the same.
    noteUnsavedRecords(false);
    // The records read are those library.tsv holds, which the journal of a rename batch
    // waiting for its save still describes as they were.
    beforeReplace = nullptr;
    std::map<std::string, LibraryEntry> held = std::move(entries);
    const RecordsRead read = readRecords(entries, unsoundFile_);
    unreadable_ = read == RecordsRead::unreadable;
    putChoicesOnTop(held);
    if (!unreadable_) readAt_ = unixNow();
    for (const auto& [key, play] : unsaved.games) addUnsavedPlay(entries[key], play);
    for (const auto& [key, held] : unsaved.choices) takeChoicesSince(entries[key], held, 0);
    if (unreadable_) {
        platform::logLine("library.tsv %s; it is left as it is and not saved over until it reads",
                          unsoundFile_.c_str());
        return false;
    }
    if (!unsoundFile_.empty()) {
        platform::logLine("library.tsv %s; %zu records read, the file is kept before the next save",
                          unsoundFile_.c_str(), entries.size());
        return false;
    }
    return true;
}

// The unsaved plays take their records' last_played and quick_exits as they stand, before the
// records are read again or written. With forgetGone a game whose record went (a deleted game)
// takes its plays with it.
void Library::noteUnsavedRecords(bool forgetGone) {
    for (auto play = unsaved.games.begin(); play != unsaved.games.end();) {
        const auto entry = entries.find(play->first);
        if (entry == entries.end()) {
            play = forgetGone ? unsaved.games.erase(play) : std::next(play);
            continue;
        }
        play->second.lastPlayed = entry->second.last_played;
        play->second.quickExits = entry->second.quick_exits;
        ++play;
    }
}

// When library.tsv reads now, its records with this run's changes on top (the unsaved plays, and
// the choices made since the last read) replace those in memory. An entry that a caller holds
// across the save stays where it is.
bool Library::readAgain() {
    std::map<std::string, LibraryEntry> read;
    std::string why;
    if (readRecords(read, why) == RecordsRead::unreadable) {
        platform::logLine("library.tsv %s: not saved, the plays of %zu games are kept", why.c_str(),
                          unsaved.games.size());
        return false;
    }
    for (auto& [key, entry] : entries) {
        const auto found = read.find(key);
        LibraryEntry file;
        if (found != read.end()) {
            file = std::move(found->second);
            read.erase(found);
        }
        takeChoicesSince(file, entry, readAt_);
        entry = std::move(file);
    }
    entries.merge(read);
    for (const auto& [key, play] : unsaved.games) addUnsavedPlay(entries[key], play);
    for (const auto& [key, held] : unsaved.choices) takeChoicesSince(entries[key], held, 0);
    unreadable_ = false;
    readAt_ = unixNow();
    unsoundFile_ = why;
    platform::logLine("library.tsv reads again: %zu records, with this run's plays of %zu games",
                      entries.size(), unsaved.games.size());
    return true;
}

// Renames the file that load could not trust to library.tsv.damaged-<local time>, so that the
// save that follows can't replace the records it may still hold.
bool Library::keepUnsoundFileAside(std::string& aside) {
    const time_t now = unixNow();
    struct tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = std::string(platform::kLibraryFile) + ".damaged-" + stamp;
    aside = base;
    for (int n = 2; pathExists(aside); ++n) aside = base + "-" + std::to_string(n);
    if (platform::renamePath(platform::kLibraryFile, aside.c_str()) != 0) {
        const int error = errno;
        aside.clear();
        if (!pathExists(platform::kLibraryFile)) return true;
        platform::logLine("library.tsv %s and could not be kept aside (%s): not saved",
                          unsoundFile_.c_str(), std::strerror(error));
        return false;
    }
    platform::logLine("library.tsv %s: kept as %s", unsoundFile_.c_str(),
                      platform::fileName(aside).c_str());
    return true;
}

bool Library::save() {
    noteUnsavedRecords(true);
    if (platform::outOfReach(platform::kLibraryFile)) {
        // Nothing of a data folder that isn't this run's is written over; the records wait for
        // it to be back, and are read again then.
        unreadable_ = true;
        saveError = ENOENT;
        return false;
    }
    if (unreadable_ && !readAgain()) return false;
    const bool ok = write();
    saveError = ok ? 0 : errno != 0 ? errno : EIO;
    if (ok) {
        unsaved.games.clear();
        unsaved.choices.clear();
    }
    return ok;
}

bool Library::write() {
    platform::makeDir(platform::kConfigRoot, 0777);
    platform::makeDir(platform::kConfigFolder, 0777);
    errno = 0;
    std::string out = header;
    out.reserve(entries.size() * 96 + out.size());
    size_t unstorable = 0;
    for (const auto& [key, entry] : entries) {
        if (keepsNothing(entry)) continue;
        if (!storable(key, entry)) {
            ++unstorable;
            continue;
        }
        appendLine(out, key, entry);
    }
    if (unstorable > 0)
        platform::logLine("library.tsv: %zu records with control bytes in their texts left out",
                          unstorable);

    const std::string temporary =
        std::string(platform::kLibraryFile) + (beforeReplace ? ".renamed" : ".tmp");
    FILE* file = platform::openFile(temporary.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    // A short write (a full disk) renamed over the old file would lose the records it held.
    if (!written || !closed) {
        if (!written) errno = writeError;
        const int error = errno;
        platform::logLine("library.tsv could not be written (%s); the old file stays",
                          std::strerror(errno));
        platform::removePath(temporary.c_str());
        errno = error;
        return false;
    }
    std::string aside;
    if (!unsoundFile_.empty() && !keepUnsoundFileAside(aside)) {
        platform::removePath(temporary.c_str());
        return false;
    }
    if (beforeReplace && !beforeReplace()) {
        const int error = errno;
        platform::removePath(temporary.c_str());
        if (!aside.empty()) platform::renamePath(aside.c_str(), platform::kLibraryFile);
        errno = error;
        return false;
    }
    // rename() alone: it replaces library.tsv in one step, so a failure keeps the old file.
    if (platform::renamePath(temporary.c_str(), platform::kLibraryFile) != 0) {
        const int error = errno;
        platform::logLine("library.tsv could not be replaced (%s); the old file stays",
                          std::strerror(errno));
        // Once the journal was told, library.tsv.renamed is what the next start puts in place.
        if (!beforeReplace) platform::removePath(temporary.c_str());
        if (!aside.empty()) platform::renamePath(aside.c_str(), platform::kLibraryFile);
        errno = error;
        return false;
    }
    platform::noteFoundThisRun(platform::kLibraryFile);
    readAt_ = unixNow();
    beforeReplace = nullptr;
    unsoundFile_.clear();
    for (const std::string& handOver : bookedHandOver_) platform::removePath(handOver.c_str());
    bookedHandOver_.clear();
    return true;
}

bool Library::recordsReadable() {
    if (!unreadable_) return true;
    noteUnsavedRecords(true);
    return readAgain();
}

bool Library::readFileAgain() {
    noteUnsavedRecords(true);
    if (readAgain()) return true;
    unreadable_ = true;
    return false;
}

// The choices of the records this run held before a read that the user made since the last
// read or good save go on top of the records read.
void Library::putChoicesOnTop(const std::map<std::string, LibraryEntry>& held) {
    for (const auto& [key, mine] : held) {
        const auto found = entries.find(key);
        LibraryEntry file = found != entries.end() ? found->second : LibraryEntry{};
        if (!takeChoicesSince(file, mine, readAt_)) continue;
        entries[key] = std::move(file);
    }
}

namespace {

uint32_t count(int32_t value) {
    return value > 0 ? static_cast<uint32_t>(value) : 0;
}

// `other` is a record of the same game as `into`, under the key `into` moves to.
void addRecord(LibraryEntry& into, const LibraryEntry& other) {
    into.plays = addHeld(into.plays, count(other.plays));
    into.play_seconds = addHeld(into.play_seconds, count(other.play_seconds));
    into.other_plays = addHeld(into.other_plays, count(other.other_plays));
    into.other_seconds = addHeld(into.other_seconds, count(other.other_seconds));
    into.other_last = std::max(into.other_last, other.other_last);
    if (other.last_played > into.last_played) {
        into.last_played = other.last_played;
        into.quick_exits = other.quick_exits;
    }
    // Of two choices stamped alike (an older file stamps none), the one made wins over none.
    if (other.fav_changed > into.fav_changed ||
        (other.fav_changed == into.fav_changed && other.fav)) {
        into.fav = other.fav;
        into.fav_changed = other.fav_changed;
    }
    if (other.owned_changed > into.owned_changed ||
        (other.owned_changed == into.owned_changed && other.owned)) {
        into.owned = other.owned;
        into.owned_changed = other.owned_changed;
    }
    if (other.emulator_changed > into.emulator_changed ||
        (other.emulator_changed == into.emulator_changed && into.emulator == 0 &&
         into.emulator_name.empty())) {
        into.emulator = other.emulator;
        into.emulator_name = other.emulator_name;
        into.emulator_changed = other.emulator_changed;
    }
    if (other.clock_changed > into.clock_changed ||
        (other.clock_changed == into.clock_changed && into.clock.empty())) {
        into.clock = other.clock;
        into.clock_changed = other.clock_changed;
    }
    if (into.newer_columns.empty()) into.newer_columns = other.newer_columns;
}

}  // namespace

void Library::renameKey(const std::string& oldKey, const std::string& newKey) {
    if (oldKey == newKey) return;
    const auto old = entries.find(oldKey);
    if (old == entries.end()) return;
    LibraryEntry moved = std::move(old->second);
    entries.erase(old);
    const auto there = entries.find(newKey);
    if (there != entries.end()) addRecord(moved, there->second);
    entries[newKey] = std::move(moved);
    // The choices go with the record, which holds the later of both now.
    if (unsaved.choices.erase(oldKey) != 0) holdChoices(unsaved, newKey, entries[newKey]);
    const auto play = unsaved.games.find(oldKey);
    if (play == unsaved.games.end()) return;
    const UnsavedPlay plays = play->second;
    unsaved.games.erase(play);
    UnsavedPlay& into = unsaved.games[newKey];
    into.plays = addHeld(into.plays, count(plays.plays));
    into.seconds = addHeld(into.seconds, count(plays.seconds));
    if (plays.lastPlayed >= into.lastPlayed) {
        into.lastPlayed = plays.lastPlayed;
        into.quickExits = plays.quickExits;
    }
}

}  // namespace library
