#pragma once
#include <cstdint>

namespace ui {

class App;

// After settings.ini was read again during a session (settings pulled from the account, a file
// that reads again), the theme it names becomes current with its sounds; when its fonts don't
// open, the previous theme stays current.
void takeSettingsTheme(App& app, int32_t previousThemeIndex);

}  // namespace ui
