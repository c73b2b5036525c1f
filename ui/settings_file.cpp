/*
 * Reads settings.ini into the session and writes it back, both driven by one table with a row per
 * key. Loading parses the file into a map and hands the whole map to each row's reader; saving
 * joins what each row's writer returns, replaces the file and then collects the settings for the
 * account. The values live partly in `App` and partly in the global `displayOptions`. The theme
 * list has to be filled before loading, because the theme is looked up in it by id.
 */
#include "ui/settings_file.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "library/file_numbers.h"
#include "platform/file_shims.h"
#include "platform/text_utils.h"
#include "ui/app.h"
#include "ui/display_options.h"
#include "ui/replace_file.h"
#include "ui/theme.h"

namespace {

using Ini = std::map<std::string, std::string>;

// A missing key and an empty value look the same here; readers that must tell them apart ask
// `present` first.
std::string valueOf(const Ini& ini, const char* key) {
    const auto found = ini.find(key);
    return found == ini.end() ? std::string() : found->second;
}
bool present(const Ini& ini, const char* key) { return ini.count(key) != 0; }
// For options that are on by default: a missing key, "0" or a misspelt word all count as true, and
// just "false" in upper or lower case turns them off.
bool trueUnlessFalse(const Ini& ini, const char* key) {
    return platform::lowerCased(valueOf(ini, key)) != "false";
}
// The opposite default: a missing key, "1" or "yes" gives false.
bool onlyTrue(const Ini& ini, const char* key) {
    return platform::lowerCased(valueOf(ini, key)) == "true";
}
int32_t number(const Ini& ini, const char* key) { return library::leadingInt32(valueOf(ini, key)); }
// Keeps a choice within 0 to 2, so a parsed 7 becomes 2 and -1 becomes 0.
int32_t clamped(const Ini& ini, const char* key) { return std::clamp(number(ini, key), 0, 2); }

// The overload follows the field's type: a bool is written as a word, an integer option as digits.
std::string text(bool value) { return value ? "true" : "false"; }
std::string text(int32_t value) { return std::to_string(value); }

// With an index outside the list, the id comes from the theme in use, so saving doesn't read past
// the list.
std::string currentThemeId(const App& app) {
    if (app.themeIndex >= 0 && app.themeIndex < static_cast<int32_t>(app.themes.size())) {
        return app.themes[app.themeIndex].id;
    }
    return app.theme.id;
}

// An id that no loaded theme has leaves `themeIndex` as it was.
void readTheme(App& app, const Ini& ini) {
    // Every match counts, so of two themes with one id the later is chosen.
    const std::string id = valueOf(ini, "theme");
    for (size_t i = 0; i < app.themes.size(); ++i) {
        if (app.themes[i].id == id) app.themeIndex = static_cast<int32_t>(i);
    }
}

// The name has to match exactly, case included; an unknown one keeps the current colour.
void readTextColour(App& app, const Ini& ini) {
    const std::string name = valueOf(ini, "text_color");
    for (int i = 0; i < kTextColourCount; ++i) {
        if (name == textColours[i].name) app.textColour = i;
    }
}

// An index out of range is written as the first colour's name instead of reading outside the
// table.
std::string textColourName(const App& app) {
    const bool known = app.textColour >= 0 && app.textColour < kTextColourCount;
    return textColours[known ? app.textColour : 0].name;
}

void readFont(App& app, const Ini& ini) {
    app.fontName = valueOf(ini, "font");
    // The name is appended to the fonts folder, so it must not lead out of it.
    if (app.fontName.find('/') != std::string::npos ||
        app.fontName.find("..") != std::string::npos) {
        // The whole name is dropped, not trimmed: "a/b.ttf" leaves no font name at all.
        app.fontName.clear();
    }
}

// `view` wins when both keys are there. A file with just `shelf = true` gives view 2, and one with
// neither gives 0.
void readView(App& app, const Ini& ini) {
    // `shelf` is the older flag for the collector's shelf view.
    if (present(ini, "view")) {
        app.gamesView = clamped(ini, "view");
    } else {
        app.gamesView = onlyTrue(ini, "shelf") ? 2 : 0;
    }
}

// Options that keep their value when the file lacks their key.
void readWhenPresent(int& option, const Ini& ini, const char* key) {
    // Without this check a missing key would be parsed as empty text and replace the value the
    // option already has.
    if (present(ini, key)) option = clamped(ini, key);
}

// Reader for rows that are written but not read on their own; `shelf` is taken into account by
// `readView`.
void nothing(App&, const Ini&) {}

// One row per line of settings.ini, in the order the file is written.
struct SettingsKey {
    const char* key;
    std::string (*write)(const App&);
    // Gets the whole map but not the row's key, so each reader names its key itself: renaming a
    // row means changing both places.
    void (*read)(App&, const Ini&);
};

// The size has to match the rows. One row too many doesn't compile, but a size too large leaves
// null function pointers that loading and saving would call.
const std::array<SettingsKey, 28> settingsKeys = {{
    {"theme", currentThemeId, readTheme},
    {"show_all", [](const App& a) { return text(a.showAll); },
     [](App& a, const Ini& i) { a.showAll = onlyTrue(i, "show_all"); }},
    {"sounds", [](const App& a) { return text(a.audio.soundsOn); },
     [](App& a, const Ini& i) { a.audio.soundsOn = trueUnlessFalse(i, "sounds"); }},
    {"music", [](const App& a) { return text(a.audio.musicOn); },
     [](App& a, const Ini& i) { a.audio.setMusic(trueUnlessFalse(i, "music")); }},
    {"layout", [](const App& a) { return text(a.screenSize); },
     [](App& a, const Ini& i) { a.screenSize = clamped(i, "layout"); }},
    {"media", [](const App& a) { return text(a.media); },
     [](App& a, const Ini& i) { a.media = trueUnlessFalse(i, "media"); }},
    {"shelf", [](const App& a) { return text(a.gamesView == 2); }, nothing},
    // Written for other readers of the file; never read back.
    {"store_catalog", [](const App& a) { return a.storeCatalog; }, nothing},
    {"auto_update", [](const App& a) { return text(a.autoUpdate); },
     [](App& a, const Ini& i) { a.autoUpdate = trueUnlessFalse(i, "auto_update"); }},
    {"auto_boxart", [](const App& a) { return text(a.autoBoxArt); },
     [](App& a, const Ini& i) { a.autoBoxArt = trueUnlessFalse(i, "auto_boxart"); }},
    {"skip_bios", [](const App& a) { return text(a.skipBios); },
     [](App& a, const Ini& i) { a.skipBios = trueUnlessFalse(i, "skip_bios"); }},
    {"text_color", textColourName, readTextColour},
    {"font", [](const App& a) { return a.fontName; }, readFont},
    {"crash_reports", [](const App& a) { return text(a.crashReports); },
     [](App& a, const Ini& i) { a.crashReports = trueUnlessFalse(i, "crash_reports"); }},
    {"usage_stats", [](const App& a) { return text(a.usageStats); },
     [](App& a, const Ini& i) { a.usageStats = onlyTrue(i, "usage_stats"); }},
    {"crash_notice", [](const App& a) { return text(a.crashNotice); },
     [](App& a, const Ini& i) { a.crashNotice = onlyTrue(i, "crash_notice"); }},
    {"view", [](const App& a) { return text(a.gamesView); }, readView},
    {"card_size", [](const App&) { return text(displayOptions.cardSize); },
     [](App&, const Ini& i) { readWhenPresent(displayOptions.cardSize, i, "card_size"); }},
    {"animations", [](const App&) { return text(displayOptions.animations); },
     [](App&, const Ini& i) { readWhenPresent(displayOptions.animations, i, "animations"); }},
    {"background_art", [](const App&) { return text(displayOptions.backgroundArt); },
     [](App&, const Ini& i) { displayOptions.backgroundArt = trueUnlessFalse(i, "background_art"); }},
    {"vexa_line", [](const App&) { return text(displayOptions.vexaLine); },
     [](App&, const Ini& i) { displayOptions.vexaLine = trueUnlessFalse(i, "vexa_line"); }},
    {"status_bar", [](const App&) { return text(displayOptions.statusBar); },
     [](App&, const Ini& i) { displayOptions.statusBar = trueUnlessFalse(i, "status_bar"); }},
    {"home_layout", [](const App&) { return text(displayOptions.homeLayout); },
     [](App&, const Ini& i) {
         // Two choices here, not three: any number above 0 becomes 1, so a 2 is stored as 1 where
         // `clamped` would keep it.
         if (present(i, "home_layout")) displayOptions.homeLayout = number(i, "home_layout") > 0 ? 1 : 0;
     }},
    {"game_details", [](const App&) { return text(displayOptions.gameDetails); },
     [](App&, const Ini& i) { readWhenPresent(displayOptions.gameDetails, i, "game_details"); }},
    {"home_animation", [](const App&) { return text(displayOptions.homeAnimation); },
     [](App&, const Ini& i) { readWhenPresent(displayOptions.homeAnimation, i, "home_animation"); }},
    {"perf_overlay", [](const App&) { return text(displayOptions.perfOverlay); },
     [](App&, const Ini& i) { displayOptions.perfOverlay = onlyTrue(i, "perf_overlay"); }},
    {"account_ask_at", [](const App& a) { return text(a.accountAskAt); },
     [](App& a, const Ini& i) { a.accountAskAt = number(i, "account_ask_at"); }},
    {"account_ask", [](const App& a) { return std::string(a.accountAskNever ? "never" : "yes"); },
     [](App& a, const Ini& i) {
         // Any other text, or no key, counts as not "never" and is saved as "yes".
         a.accountAskNever = platform::lowerCased(valueOf(i, "account_ask")) == "never";
     }},
}};

}  // namespace

// Loading again during a session isn't a full reset: for keys the file lacks, the true/false
// options go back to their defaults, while the theme, text colour and options read through
// `readWhenPresent` keep their current values.
void App::loadSettings() {
    const Ini ini = platform::readIni(settingsPath);
    for (const SettingsKey& row : settingsKeys) row.read(*this, ini);
}

void App::saveSettings() {
    // The parent folder comes first, since the second one lies inside it.
    platform::makeDir("sdmc:/config", 0777);
    platform::makeDir("sdmc:/config/quorvex", 0777);
    std::string out;
    // The text is built from the table alone, with lines such as "layout = 1", so a key without a
    // row is gone from the file after a save.
    for (const SettingsKey& row : settingsKeys) out += std::string(row.key) + " = " + row.write(*this) + "\n";
    // A failed write keeps the old file and the values in memory; the next save tries again.
    replaceFile(settingsPath, out);
    // The account takes the returned lines as its settings lines, then is asked for a sync.
    collectSettingsForSync();
}
