#pragma once
// A Rename all or Undo that was stopped part-way (a kill, a quit, the data folder pulled) is
// brought to its end from rename-undo.tsv before the session reads the records, rescans or
// checks: at the start, once the data folder is back, and before a new batch or undo while the
// records of the last one wait. The files are moved on a worker while the window says what is
// being done, then the play records and the library check's rows follow on the UI thread.
#include <cstddef>

namespace ui {

class App;

struct StoppedRenamesEnd {
    bool quit = false;    // the user quit meanwhile: the worker stopped between two games
    size_t restored = 0;  // the games a finished undo gave their names back, 0 for none
};

// Does nothing when no journal waits. While the library check runs it is stopped first, as it
// writes the snapshot that the rows go into.
StoppedRenamesEnd finishStoppedRenames(App& app);

}  // namespace ui
