#pragma once
// The cloud saves in a UI session: the sync at its start and, once a frame, the end of a sync
// or a link with what it changed on the home shelf.
#include <string>

namespace ui {

class App;

// At start-up: reads cloud.ini and, when a provider is linked, starts a quiet sync.
void startCloud(App& app);

// Once a frame, after the box art: when a cloud job has ended, play records that it downloaded
// are read again before anything can save over them, Continue and the home shelf are rebuilt
// around the selected entry, and the toast is the job's message, or the pick-up note when the
// run downloaded something and a Continue game's state came from another device.
void collectCloudResult(App& app);

// "Pick up <title> where you left off on your <device>: it's in Continue" for the first game of
// Continue whose resume state names the device it came from; empty when none does.
std::string continuePickUpNote(App& app);

}  // namespace ui
