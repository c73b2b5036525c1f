#pragma once
// The files a launch leaves for the emulator and for the next UI session: the pcsx_rearmed
// option line, the no-cheats marker, session.json and now-playing.txt. A file that can't be
// written is skipped; the launch goes on.
#include <cstdint>
#include <map>
#include <string>

namespace library {

// Keeps every other line of the option file in its order and appends the one bootlogo line:
// "disabled" when the BIOS is skipped, else "enabled".
void rewriteBootlogoOption(bool skipBios);

// The empty file whose presence says the cheat database has nothing for this game.
std::string noCheatsMarkerPath(const std::string& artName, const std::string& title);
void writeNoCheatsMarker(const std::string& artName, const std::string& title);

// The one-line JSON hand-over of the Dolphin build, from the RetroAchievements login values
// (`user` and `token` of retroachievements.ini) and the time in seconds since 1970.
std::string sessionJson(const std::map<std::string, std::string>& login, int64_t created);
// Writes session.json as a private file (0600): it holds the login token. Never logged.
void writeSessionFile(int64_t created);
void removeSessionFile();

// "<title>\t<system name>\t<emulator file name>\n".
void writeNowPlaying(const std::string& title, const std::string& systemName,
                     const std::string& emulatorFile);

}  // namespace library
