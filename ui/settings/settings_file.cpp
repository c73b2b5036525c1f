#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>

#include "library/file_numbers.h"
#include "platform/data_folder_reach.h"
#include "platform/data_paths.h"
#include "platform/file_error_words.h"
#include "platform/file_shims.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/replace_file.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"
#include "ui/media/theme.h"
#include "ui/session/app.h"
#include "ui/settings/display_options.h"
#include "ui/settings/settings_theme.h"

namespace ui {

namespace {

using Ini = std::map<std::string, std::string>;

std::string valueOf(const Ini& ini, const char* key) {
    const auto found = ini.find(key);
    return found == ini.end() ? std::string() : found->second;
}
bool present(const Ini& ini, const char* key) {
    return ini.count(key) != 0;
}
bool trueUnlessFalse(const Ini& ini, const char* key) {
    return platform::lowerCased(valueOf(ini, key)) != "false";
}
bool onlyTrue(const Ini& ini, const char* key) {
    return platform::lowerCased(valueOf(ini, key)) == "true";
}
int32_t number(const Ini& ini, const char* key) {
    return library::leadingInt32(valueOf(ini, key));
}
// A choice of three stored as 0, 1 or 2; a number beyond them is taken as the nearest.
template <typename Choice>
Choice clamped(const Ini& ini, const char* key) {
    return static_cast<Choice>(std::clamp(number(ini, key), 0, 2));
}

std::string text(bool value) {
    return value ? "true" : "false";
}
std::string text(int32_t value) {
    return std::to_string(value);
}
template <typename Choice>
requires std::is_enum_v<Choice> std::string text(Choice value) {
    return text(static_cast<int32_t>(value));
}

std::string currentThemeId(const App& app) {
    if (app.themeIndex >= 0 && app.themeIndex < static_cast<int32_t>(app.themes.size())) {
        return app.themes[app.themeIndex].id;
    }
    return app.theme.id;
}

void readTheme(App& app, const Ini& ini, const char* key) {
    chooseThemeById(app, valueOf(ini, key));
}

void readTextColour(App& app, const Ini& ini, const char* key) {
    const std::string name = valueOf(ini, key);
    for (int i = 0; i < kTextColourCount; ++i) {
        if (name == textColours[i].name) app.textColour = i;
    }
}

std::string textColourName(const App& app) {
    const bool known = app.textColour >= 0 && app.textColour < kTextColourCount;
    return textColours[known ? app.textColour : 0].name;
}

void readFont(App& app, const Ini& ini, const char* key) {
    app.fontName = valueOf(ini, key);
    // The name is appended to the fonts folder, so it must not lead out of it.
    if (app.fontName.find('/') != std::string::npos || platform::hasParentStep(app.fontName)) {
        app.fontName.clear();
    }
}

void readView(App& app, const Ini& ini, const char* key) {
    // `shelf` is the older flag for the collector's shelf view.
    if (present(ini, key)) {
        app.gamesView = clamped<GamesView>(ini, key);
    } else {
        app.gamesView = onlyTrue(ini, "shelf") ? GamesView::CollectorsShelf : GamesView::Vexa;
    }
}

// Options that keep their value when the file lacks their key.
template <typename Choice>
void readWhenPresent(Choice& option, const Ini& ini, const char* key) {
    if (present(ini, key)) option = clamped<Choice>(ini, key);
}

void nothing(App&, const Ini&, const char*) {}

// One row per line of settings.ini, in the order the file is written.
struct SettingsKey {
    const char* key;
    std::string (*write)(const App&);
    void (*read)(App&, const Ini&, const char* key);
};

const std::array<SettingsKey, 28> settingsKeys = {{
    {"theme", currentThemeId, readTheme},
    {"show_all", [](const App& a) { return text(a.showAll); },
     [](App& a, const Ini& i, const char* k) { a.showAll = onlyTrue(i, k); }},
    {"sounds", [](const App& a) { return text(a.audio.soundsOn); },
     [](App& a, const Ini& i, const char* k) { a.audio.soundsOn = trueUnlessFalse(i, k); }},
    {"music", [](const App& a) { return text(a.audio.musicOn); },
     [](App& a, const Ini& i, const char* k) { a.audio.setMusic(trueUnlessFalse(i, k)); }},
    {"layout", [](const App& a) { return text(a.screenSize); },
     [](App& a, const Ini& i, const char* k) { a.screenSize = clamped<ScreenSize>(i, k); }},
    {"media", [](const App& a) { return text(a.media); },
     [](App& a, const Ini& i, const char* k) { a.media = trueUnlessFalse(i, k); }},
    {"shelf", [](const App& a) { return text(a.gamesView == GamesView::CollectorsShelf); },
     nothing},
    // Written for other readers of the file; never read back.
    {"store_catalog", [](const App& a) { return a.storeCatalog; }, nothing},
    {"auto_update", [](const App& a) { return text(a.autoUpdate); },
     [](App& a, const Ini& i, const char* k) { a.autoUpdate = trueUnlessFalse(i, k); }},
    {"auto_boxart", [](const App& a) { return text(a.autoBoxArt); },
     [](App& a, const Ini& i, const char* k) { a.autoBoxArt = trueUnlessFalse(i, k); }},
    {"skip_bios", [](const App& a) { return text(a.skipBios); },
     [](App& a, const Ini& i, const char* k) { a.skipBios = trueUnlessFalse(i, k); }},
    {"text_color", textColourName, readTextColour},
    {"font", [](const App& a) { return a.fontName; }, readFont},
    {"crash_reports", [](const App& a) { return text(a.crashReports); },
     [](App& a, const Ini& i, const char* k) { a.crashReports = trueUnlessFalse(i, k); }},
    {"usage_stats", [](const App& a) { return text(a.usageStats); },
     [](App& a, const Ini& i, const char* k) { a.usageStats = onlyTrue(i, k); }},
    {"crash_notice", [](const App& a) { return text(a.crashNotice); },
     [](App& a, const Ini& i, const char* k) { a.crashNotice = onlyTrue(i, k); }},
    {"view", [](const App& a) { return text(a.gamesView); }, readView},
    {"card_size", [](const App&) { return text(displayOptions.cardSize); },
     [](App&, const Ini& i, const char* k) { readWhenPresent(displayOptions.cardSize, i, k); }},
    {"animations", [](const App&) { return text(displayOptions.animations); },
     [](App&, const Ini& i, const char* k) { readWhenPresent(displayOptions.animations, i, k); }},
    {"background_art", [](const App&) { return text(displayOptions.backgroundArt); },
     [](App&, const Ini& i, const char* k) {
         displayOptions.backgroundArt = trueUnlessFalse(i, k);
     }},
    {"vexa_line", [](const App&) { return text(displayOptions.vexaLine); },
     [](App&, const Ini& i, const char* k) { displayOptions.vexaLine = trueUnlessFalse(i, k); }},
    {"status_bar", [](const App&) { return text(displayOptions.statusBar); },
     [](App&, const Ini& i, const char* k) { displayOptions.statusBar = trueUnlessFalse(i, k); }},
    {"home_layout", [](const App&) { return text(displayOptions.homeLayout); },
     [](App&, const Ini& i, const char* k) {
         if (present(i, k)) {
             displayOptions.homeLayout = number(i, k) > 0 ? HomeLayout::Grid : HomeLayout::Carousel;
         }
     }},
    {"game_details", [](const App&) { return text(displayOptions.gameDetails); },
     [](App&, const Ini& i, const char* k) { readWhenPresent(displayOptions.gameDetails, i, k); }},
    {"home_animation", [](const App&) { return text(displayOptions.homeAnimation); },
     [](App&, const Ini& i, const char* k) {
         readWhenPresent(displayOptions.homeAnimation, i, k);
     }},
    {"perf_overlay", [](const App&) { return text(displayOptions.perfOverlay); },
     [](App&, const Ini& i, const char* k) { displayOptions.perfOverlay = onlyTrue(i, k); }},
    {"account_ask_at", [](const App& a) { return text(a.accountAskAt); },
     [](App& a, const Ini& i, const char* k) { a.accountAskAt = number(i, k); }},
    {"account_ask", [](const App& a) { return std::string(a.accountAskNever ? "never" : "yes"); },
     [](App& a, const Ini& i, const char* k) {
         a.accountAskNever = platform::lowerCased(valueOf(i, k)) == "never";
     }},
}};

void readSettings(App& app, const Ini& ini) {
    for (const SettingsKey& row : settingsKeys) row.read(app, ini, row.key);
}

// Every key with the value a save would write.
Ini writtenSettings(const App& app) {
    Ini values;
    for (const SettingsKey& row : settingsKeys) values[row.key] = row.write(app);
    return values;
}

// The file's values with the user's changes on top: every changed key takes the value a save
// would write now, whether or not that is its default.
Ini withChanges(const App& app, Ini values) {
    for (const auto& [key, value] : writtenSettings(app)) {
        if (app.settingsChanged.count(key) != 0) values[key] = value;
    }
    return values;
}

// While settings.ini can't be read, nothing is written over it. Once it reads again (or is
// missing, never read in this run), its values come back with the user's changes on top, so that
// neither is lost; false while it still can't be read, or is gone since this run read it: then
// nothing is written in its place either.
bool settingsReadAgain(App& app) {
    std::string text;
    const platform::StoredRead read =
        platform::readStoredText(platform::kSettingsFile, text, platform::kSettingsFileBytes);
    if (read.found == platform::FileFound::unreadable) {
        app.settingsReadError = read.error;
        return false;
    }
    const int32_t theme = app.themeIndex;
    readSettings(app, withChanges(app, platform::iniValues(text)));
    app.settingsLastSeen = writtenSettings(app);
    app.settingsReadError = 0;
    app.settingsHeld.unreadableTold = false;
    platform::logLine("settings.ini reads again: the settings it holds are back, saving resumes");
    takeSettingsTheme(app, theme);
    return true;
}

}  // namespace

void App::loadSettings() {
    std::string text;
    const platform::StoredRead read =
        platform::readStoredText(platform::kSettingsFile, text, platform::kSettingsFileBytes);
    const Ini& held = settingsHeld.values;
    // An earlier session's changes are changes of this one until the file holds them.
    for (const auto& [key, value] : held) settingsChanged.insert(key);
    if (read.found != platform::FileFound::unreadable) {
        settingsReadError = 0;
        settingsHeld.unreadableTold = false;
        Ini values = platform::iniValues(text);
        for (const auto& [key, value] : held) values[key] = value;
        readSettings(*this, values);
        settingsLastSeen = writtenSettings(*this);
        // An earlier session's changes, which the file didn't take then.
        if (!held.empty()) saveSettings();
        return;
    }
    settingsReadError = read.error;
    platform::logLine(
        "settings.ini can't be read (%s): the session runs on the defaults, nothing a privacy "
        "switch governs is sent, and the file is left as it is",
        platform::fileErrorWords(read.error, "settings.ini").c_str());
    readSettings(*this, {});
    if (!held.empty()) {
        Ini values = writtenSettings(*this);
        for (const auto& [key, value] : held) values[key] = value;
        readSettings(*this, values);
    }
    settingsLastSeen = writtenSettings(*this);
}

void App::noteSettingsChanges() {
    Ini now = writtenSettings(*this);
    for (const auto& [key, value] : now) {
        const auto seen = settingsLastSeen.find(key);
        if (seen == settingsLastSeen.end() || seen->second != value) settingsChanged.insert(key);
    }
    settingsLastSeen = std::move(now);
}

void App::holdUnsavedSettings() {
    noteSettingsChanges();
    Ini& held = settingsHeld.values;
    held.clear();
    // Only the user's changes: the file's other values may have changed meanwhile (another
    // device's), and are read again with these on top.
    if (settingsUnreadable() || settingsSaveError != 0) held = withChanges(*this, {});
}

void App::readSettingsAgain() {
    noteSettingsChanges();
    if (!settingsReadAgain(*this)) return;
    if (!settingsChanged.empty() || settingsSaveError != 0) saveSettings();
}

void App::saveSettings() {
    noteSettingsChanges();
    if (platform::outOfReach(platform::kSettingsFile)) {
        // A data folder that isn't this run's gets nothing: the changes wait, and go on top of
        // the file's values once it is back.
        settingsSaveError = ENOENT;
        return;
    }
    if (settingsUnreadable() && !settingsReadAgain(*this)) return;
    platform::makeDir(platform::kConfigRoot, 0777);
    platform::makeDir(platform::kConfigFolder, 0777);
    std::string out;
    for (const SettingsKey& row : settingsKeys)
        out += std::string(row.key) + " = " + row.write(*this) + "\n";
    // A failed write keeps the old file and the values in memory; the next save tries again,
    // and so does the end of the session.
    errno = 0;
    if (platform::replaceFileContents(platform::mapPath(platform::kSettingsFile), out)) {
        platform::noteFoundThisRun(platform::kSettingsFile);
        settingsSaveError = 0;
        settingsChanged.clear();
        settingsHeld.values.clear();
    } else {
        settingsSaveError = errno != 0 ? errno : EIO;
        platform::logLine("settings.ini could not be written (%s); the old file stays",
                          std::strerror(settingsSaveError));
    }
    collectSettingsForSync();
    account.requestSync();
}

}  // namespace ui
