#pragma once
// A data folder that isn't there: one that was taken away while the program ran (a drive
// unplugged, a folder moved) or one that start-up couldn't make. The session then runs on what
// it holds, writes nothing there, says so once, and looks for the folder each second; once it
// is there it takes the folder's locks again and reads it again: the systems and their ROM
// folders, the last game's booking, the play records and the settings, with what the user did
// meanwhile on top, and runs the library check again. When another launcher took the folder
// meanwhile, the session leaves it to that one and says so.
#include <cstdint>
#include <string>

namespace ui {

class App;

// At the session's start, once its files were read: whether the data folder is there, told once
// a run while it isn't.
void lookAtDataFolder(App& app);
// Each frame: while the data folder is away, a look each second, which reads it again once it
// is back.
void followDataFolder(App& app, uint32_t now);
// The same look at once (before the session's last saves).
void lookForDataFolderNow(App& app);
// What the home screen says in place of its systems while the data folder is away; empty while
// it is there.
std::string dataFolderAwayText(const App& app);

}  // namespace ui
