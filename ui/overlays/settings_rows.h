#pragma once
// The settings overlay's rows and pages. The rows are one table (settings_rows.cpp), in page
// order: each row's page, label, value, help text and action. The pages, the drawing, the input
// and the help all read it, so a row is added by adding its entry there.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/session/screen_states.h"

namespace ui {

class App;
struct FrameInput;

inline constexpr int kSettingsPageCount = 7;
// The overlay's panel, centred on the screen.
inline constexpr int kSettingsPanelWidth = 1160;
inline constexpr int kSettingsPanelTop = 36;
inline constexpr int kSettingsPanelBottom = 636;

// Which presses carry out a row's action: left, right or A; A alone; left or right alone.
enum class SettingsTrigger { Any, A, LeftOrRight };

// One press that reaches a row's action.
struct SettingsPress {
    int step = 1;      // -1 for left; 1 for right or A
    bool a = false;    // the press was A
    uint32_t now = 0;  // SDL ticks
};

struct SettingsRowEntry {
    SettingsRow id;
    int page;
    SettingsTrigger trigger;
    std::string (*label)(App& app);
    std::string (*value)(App& app);  // empty: none shown
    std::string (*help)(App& app);
    void (*act)(App& app, const SettingsPress& press);
    bool (*shown)(App& app);  // null: always shown
};

struct SettingsSection {
    std::string title;
    std::vector<SettingsRow> rows;
};

// Every row of the table, in page order.
const std::vector<SettingsRowEntry>& settingsRowTable();
// The row's entry; null for an id the table doesn't hold.
const SettingsRowEntry* settingsRowEntry(SettingsRow row);
// The seven pages with their rows in order, built from the table on first use.
const std::vector<SettingsSection>& settingsSections();
// The rows the page shows now: Sign-ins and Sign out only while signed in.
std::vector<SettingsRow> visibleSettingsItems(App& app, int page);

// The row's texts as the overlay shows them; empty for a row the table doesn't hold.
std::string settingsLabel(App& app, SettingsRow row);
std::string settingsValue(App& app, SettingsRow row);
std::string settingsHelp(App& app, SettingsRow row);

// Opens the overlay on the first page's first row, with its cached values refreshed.
void openSettings(App& app, uint32_t now);
// Closes the overlay and saves settings.ini; also run when the program closes while it is open.
void closeSettings(App& app);
// App::settingsInput at the given SDL ticks.
void settingsInputAt(App& app, const FrameInput& input, uint32_t now);
// Reads the rename undo and the newest backup again when the last reading is 2000 ms old, or
// when settingsRefreshedAt is 0.
void refreshSettingsValues(App& app, uint32_t now);

// The font row's choices: "" (the theme's fonts), "switch" (the system font), then the .ttf and
// .otf files of the fonts folder in byte order of their names.
std::vector<std::string> settingsFontList();
// The font row's value: "Theme", "Switch font", or the file name without its extension with
// '-' and '_' shown as blanks.
std::string fontValueText(const std::string& fontName);

// A value cut to `available` pixels by whole UTF-8 characters, with the ellipsis after a cut; a
// value of three bytes or fewer is never cut. `width` measures a text.
std::string fitSettingsValue(const std::string& value, int available,
                             const std::function<int(const std::string&)>& width);

}  // namespace ui
