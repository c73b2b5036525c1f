#include "ui/settings/settings_theme.h"

#include "ui/session/app.h"

namespace ui {

void takeSettingsTheme(App& app, int32_t previousThemeIndex) {
    const auto valid = [&app](int32_t index) {
        return index >= 0 && index < static_cast<int32_t>(app.themes.size());
    };
    if (app.themeIndex == previousThemeIndex || !valid(app.themeIndex)) return;
    if (!app.applyTheme(app.themes[app.themeIndex]) && valid(previousThemeIndex)) {
        app.themeIndex = previousThemeIndex;
        app.applyTheme(app.themes[previousThemeIndex]);
    }
    app.audio.loadTheme(app.themes[app.themeIndex]);
}

}  // namespace ui
