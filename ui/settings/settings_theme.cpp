/*
 * Moves the session from one theme to another. `themeIndex` picks an entry of `themes`,
 * `applyTheme` makes it current and may fail, and the sounds are loaded last, from the theme that
 * was kept. Reloading the list or choosing by id only moves the index, so an apply has to follow
 * before the choice takes effect.
 */
#include "ui/settings/settings_theme.h"

#include <string>

#include "ui/media/theme.h"
#include "ui/session/app.h"

namespace ui {

void takeSettingsTheme(App& app, int32_t previousThemeIndex) {
    const auto valid = [&app](int32_t index) {
        return index >= 0 && index < static_cast<int32_t>(app.themes.size());
    };
    if (app.themeIndex == previousThemeIndex || !valid(app.themeIndex)) return;
    // The previous index is checked too, since going back to it reads `themes` at that place.
    if (!app.applyTheme(app.themes[app.themeIndex]) && valid(previousThemeIndex)) {
        app.themeIndex = previousThemeIndex;
        app.applyTheme(app.themes[previousThemeIndex]);
    }
    app.audio.loadTheme(app.themes[app.themeIndex]);
}

void applyChosenTheme(App& app) {
    // With at least one theme in the list, index 0 is a valid fallback below.
    if (app.themes.empty()) app.themes.push_back(builtInTheme());
    if (app.themeIndex < 0 || static_cast<size_t>(app.themeIndex) >= app.themes.size()) {
        app.themeIndex = 0;
    }
    if (!app.applyTheme(app.themes[app.themeIndex])) {
        app.themeIndex = 0;
        app.applyTheme(app.themes[0]);
    }
    app.audio.loadTheme(app.theme);
}

void loadThemesAgain(App& app) {
    const bool chosen =
        app.themeIndex >= 0 && static_cast<size_t>(app.themeIndex) < app.themes.size();
    const std::string id = chosen ? app.themes[app.themeIndex].id : "";
    app.themes = loadThemes();
    // Stays 0 when no reloaded theme has the id.
    app.themeIndex = 0;
    chooseThemeById(app, id);
}

void chooseThemeById(App& app, const std::string& id) {
    // Every match counts, so of two themes with one id the later is chosen.
    for (size_t i = 0; i < app.themes.size(); ++i) {
        if (app.themes[i].id == id) app.themeIndex = static_cast<int32_t>(i);
    }
}

}  // namespace ui
