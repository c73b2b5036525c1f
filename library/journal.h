#pragma once
// Every game's journal: one small file per play session of a minute or more, the picture of
// its resume state at the end of that session, and the user's note. The cloud saves carry the
// folders between devices, so sessions from other devices turn up here too.
#include <cstdint>
#include <string>
#include <vector>

#include "library/play_records.h"
#include "library/system.h"

namespace library {

// One session file of a journal folder.
struct Session {
    int32_t start = 0;    // Unix seconds, from the file name
    int32_t seconds = 0;  // play time; 0 when the file can't be read
    std::string device;   // "PC" for sessions played here
    std::string picture;  // path of <start>.bmp when it exists, else empty
};

// sdmc:/config/quorvex/journal/<FNV-1a of the key, 16 hex digits>; not created.
std::string journalDir(const std::string& key);
// The game's note, trimmed; empty when there is none.
std::string readNote(const std::string& key);
// Every session of the game, newest first.
std::vector<Session> listSessions(const std::string& key);
// Books one finished session of at least a minute: its file, the resume state's picture when
// the session wrote it, and the journal pruned to the newest kJournalSessions. A key that no
// system of systems claims books nothing. Failures are silent.
void recordSession(const std::vector<System>& systems, Library& library, const std::string& key,
                   int32_t start, int32_t seconds);

// The libretro cores and engines the game was started in, as its launches noted them (the
// journal folder's "cores" file, a name a line): what tells the folders of saves and states that
// its emulators sort by core holding its files. Empty when there is none or it can't be read.
std::vector<std::string> coresRunIn(const std::string& key);
// Notes in the game's journal that it is started in `core`, once per core; nothing for an empty
// one. Failures are silent.
void noteCoreRun(const std::string& key, const std::string& core);
// The cores noted for `fromKey` noted for `toKey` too: a renamed game's, whose journal stays
// under its old key.
void carryCoresRun(const std::string& fromKey, const std::string& toKey);

inline constexpr size_t kJournalSessions = 30;
// The device text of sessions played on this machine; the other devices read it as it stands.
inline constexpr const char* kJournalDevice = "PC";

}  // namespace library
