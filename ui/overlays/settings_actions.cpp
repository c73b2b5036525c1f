/*
 * Carries out the settings rows that need more than a flipped flag: theme, text colour, font, card
 * size and rescan. The row table calls these with a press whose step is 1 or -1; the choice is
 * moved round its list, then applied to the App straight away. Text colour and font share one path
 * that applies the current theme again and saves, while theme and card size leave the saving to
 * the overlay's close. The themes list and its index are repaired before use, so a stale index
 * can't reach outside the list.
 */
#include "ui/overlays/settings_actions.h"

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/text_utils.h"
#include "ui/screens/card_metrics.h"
#include "ui/session/app.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/toast.h"
#include "ui/settings/display_options.h"

namespace ui {

namespace {

// The remainder of a negative number is negative in C++, so count is added before the second
// remainder: -1 of 4 gives -1, then 3. The count must not be zero.
int wrapped(int value, int count) {
    return ((value % count) + count) % count;
}

const Theme& currentTheme(App& app) {
    if (app.themes.empty()) app.themes.push_back(builtInTheme());
    if (app.themeIndex < 0 || app.themeIndex >= static_cast<int32_t>(app.themes.size())) {
        app.themeIndex = 0;
    }
    return app.themes[static_cast<size_t>(app.themeIndex)];
}

bool isFontFile(const std::string& name) {
    const std::string lower = platform::lowerCased(name);
    // A name that is just ".ttf" has four characters and is refused, as it has nothing before the
    // extension.
    if (lower.size() <= 4) return false;
    const std::string ending = lower.substr(lower.size() - 4);
    return ending == ".ttf" || ending == ".otf";
}

// The current theme again with the text colour and font, back to the theme's fonts when even
// the system font fails; then saved.
void applyFontStep(App& app) {
    if (!app.applyTheme(currentTheme(app))) {
        toast(app, "Couldn't load that font. Back to the theme's");
        app.fontName.clear();
        app.applyTheme(currentTheme(app));
    }
    app.saveSettings();
}

}  // namespace

std::vector<std::string> settingsFontList() {
    std::vector<std::string> files;
    if (DIR* folder = platform::openDir(platform::kFontsFolder)) {
        while (const dirent* entry = readdir(folder)) {
            if (isFontFile(entry->d_name)) files.emplace_back(entry->d_name);
        }
        closedir(folder);
    }
    // Sorted before the two fixed choices go in front, so they keep places 0 and 1 whatever the
    // files are called.
    std::sort(files.begin(), files.end());
    files.insert(files.begin(), {"", "switch"});
    return files;
}

std::string fontValueText(const std::string& fontName) {
    if (fontName.empty()) return "Theme";
    if (fontName == "switch") return "Switch font";
    // Cuts at the last dot: "Open_Sans-Bold.ttf" becomes "Open Sans Bold".
    std::string shown = fontName.substr(0, fontName.rfind('.'));
    std::replace(shown.begin(), shown.end(), '-', ' ');
    std::replace(shown.begin(), shown.end(), '_', ' ');
    return shown;
}

void changeTheme(App& app, const SettingsPress& press) {
    // Called for its repairs alone; without them an empty list would give wrapped a count of zero.
    currentTheme(app);
    const int count = static_cast<int>(app.themes.size());
    app.themeIndex = wrapped(app.themeIndex + press.step, count);
    if (!app.applyTheme(app.themes[static_cast<size_t>(app.themeIndex)])) {
        toast(app, "Couldn't load that theme's font. Using the default theme");
        app.themeIndex = 0;
        app.applyTheme(app.themes[0]);
    }
    // Runs after either outcome and reads app.theme, not the list entry that was asked for.
    app.audio.loadTheme(app.theme);
}

void changeTextColour(App& app, const SettingsPress& press) {
    app.textColour = wrapped(app.textColour + press.step, kTextColourCount);
    applyFontStep(app);
}

void changeFont(App& app, const SettingsPress& press) {
    const std::vector<std::string> fonts = settingsFontList();
    const auto found = std::find(fonts.begin(), fonts.end(), app.fontName);
    // A saved font that has left the folder counts as place 0, so a step right from it gives
    // "switch".
    const int current = found == fonts.end() ? 0 : static_cast<int>(found - fonts.begin());
    app.fontName =
        fonts[static_cast<size_t>(wrapped(current + press.step, static_cast<int>(fonts.size())))];
    applyFontStep(app);
}

void changeCardSize(App& app, const SettingsPress& press) {
    displayOptions.cardSize = cycledChoice(displayOptions.cardSize, press.step);
    applyCardSize(app.tvLayout);
    // The scroll is a distance in pixels, one card and gap for each entry before the selected one.
    // At 300 and 20, entry 3 sits at 960. It is worked out after applyCardSize so that it follows
    // the new size.
    app.homeScroll = static_cast<float>(cardMetrics.carouselCardWidth + cardMetrics.carouselGap) *
                     static_cast<float>(app.shelfSelection);
}

void rescanGames(App& app, const SettingsPress&) {
    if (refusedWhileDataFolderAway(app)) return;
    app.rescanAll();
    toast(app, "Games rescanned");
}

}  // namespace ui
