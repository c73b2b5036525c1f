#pragma once
#include <cstdint>
#include <string>

namespace ui {

class App;

// After settings.ini was read again during a session (settings pulled from the account, a file
// that reads again), the theme it names becomes current with its sounds; when its fonts don't
// open, the previous theme stays current.
void takeSettingsTheme(App& app, int32_t previousThemeIndex);
// The chosen theme made current with its sounds, or the built-in one when its fonts don't open:
// at the session's start, and once the data folder is back, where the fonts, the background and
// the sounds lie that a session built while it was away had to do without.
void applyChosenTheme(App& app);
// The themes folder read again (its data folder is back), the chosen theme kept by its id, or
// the built-in one when that is gone.
void loadThemesAgain(App& app);
// The theme with this id becomes the chosen one (of two with one id, the later); the choice
// stays as it was when none has it.
void chooseThemeById(App& app, const std::string& id);

}  // namespace ui
