#pragma once
// A data folder that isn't there: one that was taken away while the program ran (a drive
// unplugged, a folder moved) or one that start-up couldn't make. The session then runs on what
// it holds, writes nothing there, says so once, and looks for the folder each second; once it
// is there it takes the folder's locks again and reads it again: the systems and their ROM
// folders, the last game's booking, the play records and the settings, with what the user did
// meanwhile on top, and runs the library check again. A folder pulled and plugged back between
// two looks is known by its files, which aren't the ones whose locks this run holds, and is taken
// back the same way. When another launcher took the folder meanwhile, the session leaves it to
// that one, says so, and takes it at a later look once that one has gone.
#include <cstdint>
#include <string>

namespace ui {

class App;

// At the session's start, before anything is read from the data folder: one put back since the
// last claim (a stick pulled and plugged back during the game) or held by another launcher at
// the last claim is claimed again first, so that the session reads the folder it holds.
void claimDataFolderBeforeReading();
// Each frame, whatever the screen: a look each second, which finds the folder gone (or another
// install at its path) and reads it again once it is back.
void followDataFolder(App& app, uint32_t now);
// The same look at once: at the session's start once its files were read (told once a run while
// the folder isn't there), after a failed save, before the session's last saves and before a tool
// reads the folder.
void lookForDataFolderNow(App& app);
// The look at once; true while the data folder is away.
bool dataFolderAwayNow(App& app);
// For the screens and tools that read the data folder: true while it is away, which a toast then
// says in the home screen's words, in place of an answer read from a folder that isn't there.
bool refusedWhileDataFolderAway(App& app);
// The path lies in the data folder, which is away now.
bool onDataFolderAway(App& app, const std::string& path);
// What the home screen says while the data folder is away (in place of its systems, or of the
// info line when it keeps them); empty while it is there.
std::string dataFolderAwayText(const App& app);
// What waits for the data folder to be saved ("your settings, the plays of 2 games and the
// choices for 1 game"); empty when nothing does.
std::string unsavedWhileAwayText(const App& app);
// A quit (Ctrl+Q, the close button, Plus) while changes wait for the data folder: it is away,
// another launcher holds it, or the own file they go into is gone from it since this run read
// it. The first is taken back with a toast that says what isn't saved and why, so that the user
// can plug the drive back in (quit the other launcher, put the file back) and wait; a second
// within 10 s quits without saving. True when the quit is taken back.
bool holdQuitForDataFolder(App& app, uint32_t now);

}  // namespace ui
