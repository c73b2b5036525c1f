#pragma once
// The one message that library.tsv exists but can't be read.
namespace ui {

class App;

// While library.tsv can't be read, says once in this run that the plays are kept; once it
// reads again, a later failure is told again.
void takeLibraryReadFailure(App& app);

}  // namespace ui
