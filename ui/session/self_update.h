#pragma once
// The self-update in a UI session: the updater's results once a frame, its restart screen and
// its progress line.
#include <string>

namespace ui {

class App;

// Once a frame: when the updater's state changed, an installed update shows the restart screen
// for 1200 ms and asks for a restart (false: the loop must end); a failure is the toast, but for
// a feed that could not be read, which says nothing. Up to date or failed, the Store's first
// automatic update-all of the session follows.
bool collectUpdaterResult(App& app);

// The restart screen's frame: the updater's message above "Restarting...".
void drawRestartScreen(App& app, const std::string& message);

// While the archive downloads or installs: the updater's message and its progress.
bool updaterShowsProgress(const App& app);

}  // namespace ui
