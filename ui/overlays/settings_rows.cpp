// The one table of the settings rows: page, label, value, help and action of each, in page
// order.
#include "ui/overlays/settings_rows.h"

#include <array>
#include <string>
#include <vector>

#include "online/web_service.h"
#include "platform/data_paths.h"
#include "platform/path_mapping.h"
#include "tools/box_art_requests.h"
#include "ui/overlays/settings_actions.h"
#include "ui/session/app.h"
#include "ui/session/library_tools.h"
#include "ui/settings/cloud_rows.h"
#include "ui/settings/display_options.h"
#include "ui/settings/retro_achievements_user.h"

namespace ui {

namespace {

// Indexed by the page number in the row table, so the order here must match those numbers. A
// missing title would leave a null pointer, which settingsSections would then turn into a
// std::string; raise kSettingsPageCount and this list together.
const std::array<const char*, kSettingsPageCount> pageTitles = {
    "Look and sound", "Home and games", "Box art", "Library", "Saves and sync", "System", "About"};

std::string onOff(bool on) {
    return on ? "On" : "Off";
}

// The name of a three-valued choice, with a value beyond them taken as the last.
template <typename Choice>
std::string choiceName(Choice value, const char* first, const char* second, const char* third) {
    // Agrees with cycledChoice about stray values: a stored 7 shows the third name, and a step
    // right from it counts as 2 + 1 and wraps to the first.
    switch (static_cast<int32_t>(value)) {
        case 0:
            return first;
        case 1:
            return second;
        default:
            return third;
    }
}

// The value for rows that have nothing to show. The drawing skips both text and arrows for an
// empty value, which leaves the label more room.
std::string none(App&) {
    return "";
}

// Describes app.theme, the theme in use, rather than the entry at themeIndex. The author's
// sentence is added only when the theme names one, so the text never ends in an empty credit.
std::string themeHelp(App& app) {
    std::string help = "Colors, background and sounds. Add your own themes in " +
                       platform::shownPath(platform::kThemesFolder) + ".";
    if (!app.theme.author.empty()) help += " This one is by " + app.theme.author + ".";
    return help;
}

std::string textColourValue(App& app) {
    // The index is checked before the array is read, because the stored number may lie outside the
    // table. Such a number shows the name of colour 0.
    const bool known = app.textColour >= 0 && app.textColour < kTextColourCount;
    return textColours[known ? app.textColour : 0].name;
}

// The grid is tested first, so its note takes the place of the animation's name. The row can still
// be selected then, and its action still steps the stored choice, which shows again once the
// layout is the carousel.
std::string homeAnimationValue(App&) {
    if (displayOptions.homeLayout == HomeLayout::Grid) return "Carousel only";
    return choiceName(displayOptions.homeAnimation, "Glide", "Spiral", "Barrel roll");
}

// A theme without music has nothing to switch on, so the missing music is reported before the on
// or off state.
std::string musicValue(App& app) {
    if (app.audio.music == nullptr) return "None in this theme";
    return onOff(app.audio.musicOn);
}

// Empty while idle, so a row using this shows a value just for the time its work runs.
std::string working(bool running) {
    return running ? "Working..." : "";
}

// The web site's address without its scheme, followed by the path.
std::string sitePage(const char* path) {
    // The two parts are joined with nothing between them, so the path has to begin with its own
    // slash.
    return online::addressHost(online::siteBase()) + path;
}

// The text follows the sign-in state each time it is drawn: what A does now when signed in, what
// signing in would bring otherwise. The page address comes from the configured site, so it stays
// right when that changes.
std::string accountHelp(App& app) {
    if (app.account.signedIn()) {
        return "Syncs favourites, play time, settings and button layouts between your devices. "
               "A: sync now. Your profile and devices: " +
               sitePage("/account");
    }
    return "Sign in with Google or Discord to keep favourites, play time and settings on every "
           "Switch and PC.";
}

// Shared by the sign-ins row's label and its help, so the two change together once the second
// provider is linked.
bool bothProviders(App& app) {
    return app.account.hasProvider("google") && app.account.hasProvider("discord");
}

// The case of both comes first; otherwise the Google test would catch it and offer to add Discord
// again. The escapes are the two UTF-8 bytes of a middle dot. Keep the blank after them: a letter
// from a to f placed directly there would be read as part of the hex escape.
std::string signInsValue(App& app) {
    const bool google = app.account.hasProvider("google");
    const bool discord = app.account.hasProvider("discord");
    if (google && discord) return "Google and Discord";
    if (google) return "Google on \xC2\xB7 add Discord";
    if (discord) return "Discord on \xC2\xB7 add Google";
    return "Google or Discord";
}

std::string signInsHelp(App& app) {
    if (bothProviders(app)) {
        return "Both Google and Discord sign you in to this account. Manage them at " +
               sitePage("/account") + ".";
    }
    return "A: add Google or Discord as another way into this account. If it already has its "
           "own Quorvex account, your phone asks before combining the two.";
}

// A running sign-in is tested first, so neither the old user name nor the invitation to sign in
// shows while its outcome is open.
std::string retroAchievementsValue(App& app) {
    if (app.retroAchievementsSignIn.busy) return working(true);
    const std::string user = retroAchievementsUser();
    return user.empty() ? "Sign in" : user + " (A: sign out)";
}

// A plain function so that it fits the table's shown column; the sign-ins and sign-out rows use it
// to disappear while nobody is signed in.
bool signedIn(App& app) {
    return app.account.signedIn();
}

// Wraps a fixed text as a lambda without captures, which is what lets it convert to the table's
// function pointers. The return type is spelled out because a bare literal would give const char*
// and no longer match. It is undefined right after the table.
#define TEXT(text) [](App&) -> std::string { return text; }

// Each entry gives id, page, trigger, label, value, help, action and the test for being shown,
// with null for a row that always is. Order within a page is the order on screen. An id should
// appear once, because lookups stop at the first match, and a page outside 0 to 6 would put the
// row on no page. The texts are functions, so they are worked out when asked for and not when the
// table is built at start-up. Theme takes left and right alone, so A does nothing there.
const std::vector<SettingsRowEntry> rowTable = {
    // Look and sound
    {SettingsRow::Theme, 0, SettingsTrigger::LeftOrRight, TEXT("Theme"),
     [](App& app) { return app.theme.name; }, themeHelp, changeTheme, nullptr},
    {SettingsRow::TextColour, 0, SettingsTrigger::Any, TEXT("Text color"), textColourValue,
     TEXT("Make text brighter or softer if it's hard to read on your screen."), changeTextColour,
     nullptr},
    {SettingsRow::Font, 0, SettingsTrigger::Any, TEXT("Font"),
     [](App& app) { return fontValueText(app.fontName); },
     [](App&) {
         // Built through shownPath so that the help names the folder the program really reads, the
         // same constant settingsFontList opens.
         return "The theme's font, the Switch's own, or any .ttf you add to " +
                platform::shownPath(platform::kFontsFolder) + ".";
     },
     changeFont, nullptr},
    {SettingsRow::ScreenSize, 0, SettingsTrigger::Any, TEXT("Screen size"),
     [](App& app) { return choiceName(app.screenSize, "Auto (TV when docked)", "Handheld", "TV"); },
     TEXT("Bigger text and cards for a TV. Auto switches when you dock the Switch."),
     [](App& app, const SettingsPress& press) {
         // Left from the first choice goes to the last: (0 + 2) % 3 is 2, so Auto becomes TV. The
         // action just sets the field; the save comes when the overlay closes.
         app.screenSize = cycledChoice(app.screenSize, press.step);
     },
     nullptr},
    {SettingsRow::Animations, 0, SettingsTrigger::Any, TEXT("Animations"),
     [](App&) { return choiceName(displayOptions.animations, "Full", "Calm", "Off"); },
     TEXT("Turn animations down or off if you prefer things to stay still."),
     [](App&, const SettingsPress& press) {
         // The option is read again by the value function on the next draw, so the row shows the
         // new name without being told.
         displayOptions.animations = cycledChoice(displayOptions.animations, press.step);
     },
     nullptr},
    {SettingsRow::StatusBar, 0, SettingsTrigger::Any, TEXT("Clock and battery"),
     [](App&) { return std::string(displayOptions.statusBar ? "Show" : "Hide"); },
     TEXT("The clock and battery in the top corner."),
     [](App&, const SettingsPress&) { displayOptions.statusBar = !displayOptions.statusBar; },
     nullptr},
    {SettingsRow::MenuSounds, 0, SettingsTrigger::Any, TEXT("Menu sounds"),
     [](App& app) { return onOff(app.audio.soundsOn); },
     TEXT("Clicks and whooshes when you move around the menus."),
     [](App& app, const SettingsPress&) { app.audio.soundsOn = !app.audio.soundsOn; }, nullptr},
    {SettingsRow::Music, 0, SettingsTrigger::Any, TEXT("Music"), musicValue,
     TEXT("Background music, when the theme has some."),
     [](App& app, const SettingsPress&) { app.audio.setMusic(!app.audio.musicOn); }, nullptr},

    // Home and games
    {SettingsRow::HomeScreen, 1, SettingsTrigger::Any, TEXT("Home screen"),
     [](App&) { return choiceName(displayOptions.homeLayout, "Carousel", "Grid", "Grid"); },
     TEXT("A row of systems you scroll through, or a grid that shows them all at once."),
     [](App&, const SettingsPress&) {
         // With two layouts, left and right do the same, so the step is ignored. Anything that
         // isn't Grid turns into Grid.
         displayOptions.homeLayout = displayOptions.homeLayout == HomeLayout::Grid
                                         ? HomeLayout::Carousel
                                         : HomeLayout::Grid;
     },
     nullptr},
    {SettingsRow::HomeAnimation, 1, SettingsTrigger::Any, TEXT("Home animation"),
     homeAnimationValue, TEXT("How the home screen moves between systems."),
     [](App& app, const SettingsPress& press) {
         // Both times are set to the press's own tick, not a new clock reading, so they are equal
         // and belong to the frame that made the change.
         displayOptions.homeAnimation = cycledChoice(displayOptions.homeAnimation, press.step);
         app.screenChangedAt = press.now;
         app.homeSwitchAt = press.now;
     },
     nullptr},
    {SettingsRow::GamesView, 1, SettingsTrigger::Any, TEXT("Games view"),
     [](App& app) {
         return choiceName(app.gamesView, "Vexa (side-scrolling)", "Grid", "Collector's shelf");
     },
     TEXT("How a system's games are laid out. ZL switches between them too."),
     [](App& app, const SettingsPress& press) {
         // This choice lives in the App, not in displayOptions. Right from the shelf wraps: (2 +
         // 1) % 3 is 0, the Vexa view.
         app.gamesView = cycledChoice(app.gamesView, press.step);
     },
     nullptr},
    {SettingsRow::GameDetails, 1, SettingsTrigger::Any, TEXT("Game details (Vexa view)"),
     [](App&) {
         return choiceName(displayOptions.gameDetails, "Under the cards", "At the top", "Hidden");
     },
     TEXT("What shows under the selected game in the Vexa view."),
     [](App&, const SettingsPress& press) {
         // A step moves one place through the same order as the names above, so that order must
         // follow the enum's values.
         displayOptions.gameDetails = cycledChoice(displayOptions.gameDetails, press.step);
     },
     nullptr},
    {SettingsRow::CardSize, 1, SettingsTrigger::Any, TEXT("Card size"),
     [](App&) { return choiceName(displayOptions.cardSize, "Small", "Medium", "Large"); },
     TEXT("How big the game cards are."), changeCardSize, nullptr},
    {SettingsRow::BackgroundArt, 1, SettingsTrigger::Any, TEXT("Game art behind the list"),
     [](App&) { return onOff(displayOptions.backgroundArt); },
     TEXT("Shows the selected game's screenshot behind the list, when Quorvex has one."),
     [](App&, const SettingsPress&) {
         // A plain flip: A, left and right all turn it over, whichever way the step points.
         displayOptions.backgroundArt = !displayOptions.backgroundArt;
     },
     nullptr},
    {SettingsRow::VexaLine, 1, SettingsTrigger::Any, TEXT("Vexa glow line"),
     [](App&) { return onOff(displayOptions.vexaLine); },
     TEXT("The glowing line the Vexa view's cards sit on."),
     [](App&, const SettingsPress&) { displayOptions.vexaLine = !displayOptions.vexaLine; },
     nullptr},

    // Box art
    {SettingsRow::DownloadBoxArt, 2, SettingsTrigger::A,
     [](App& app) { return tools::boxArtActionLabel(app.scraper.running); },
     [](App& app) { return working(app.scraper.running); },
     TEXT("Downloads covers for every game that doesn't have one yet (needs Wi-Fi)."),
     [](App& app, const SettingsPress&) { app.downloadBoxArt(nullptr, false); }, nullptr},
    {SettingsRow::Media, 2, SettingsTrigger::Any, TEXT("Screenshots and title screens too"),
     [](App& app) { return onOff(app.media); },
     TEXT("Also downloads screenshots and title screens. Uses more space on the SD card."),
     [](App& app, const SettingsPress&) { app.media = !app.media; }, nullptr},
    {SettingsRow::AutoBoxArt, 2, SettingsTrigger::Any, TEXT("Box art for new games"),
     [](App& app) { return std::string(app.autoBoxArt ? "Automatic" : "Off"); },
     TEXT("Gets covers by itself when you add new games."),
     [](App& app, const SettingsPress&) {
         app.autoBoxArt = !app.autoBoxArt;
         // Tested after the flip, so turning the option on starts a download at once while turning
         // it off starts nothing. The last argument is true here and false when the download row
         // is pressed.
         if (app.autoBoxArt) app.downloadBoxArt(nullptr, true);
     },
     nullptr},

    // Library
    {SettingsRow::RescanGames, 3, SettingsTrigger::A, TEXT("Rescan games"), none,
     TEXT("Looks through your game folders again, after you add or remove games."), rescanGames,
     nullptr},
    {SettingsRow::LibraryCheck, 3, SettingsTrigger::A, TEXT("Library check"),
     [](App& app) { return libraryCheckValue(app); },
     TEXT("Checks that your games are still there and unchanged since last time."),
     [](App& app, const SettingsPress&) { app.openLibraryCheck(); }, nullptr},
    {SettingsRow::FixFileNames, 3, SettingsTrigger::A,
     [](App& app) {
         // Label and value read the same running flag, so "Stop checking file names" and
         // "Working..." appear and go together. The action is one call in both states.
         return std::string(app.nameFixer.running ? "Stop checking file names" : "Fix file names");
     },
     [](App& app) { return working(app.nameFixer.running); },
     [](App&) {
         return "Renames games to their proper names using DAT files in " +
                platform::shownPath(platform::kDatsFolder) + ".";
     },
     [](App& app, const SettingsPress&) { app.fixFileNames(); }, nullptr},
    {SettingsRow::UndoRename, 3, SettingsTrigger::A, TEXT("Undo last rename"),
     [](App& app) { return std::string(app.undoAvailable ? "" : "Nothing to undo"); },
     TEXT("Puts back the file names from the last rename."),
     [](App& app, const SettingsPress&) { app.undoLastRename(); }, nullptr},
    {SettingsRow::DropZone, 3, SettingsTrigger::Any, TEXT("Wi-Fi drop zone"),
     [](App& app) { return onOff(app.dropZone.running); },
     TEXT("Send games to Quorvex from a computer or phone on the same Wi-Fi."),
     [](App& app, const SettingsPress&) { app.toggleDropZone(); }, nullptr},
    {SettingsRow::SkipBios, 3, SettingsTrigger::Any, TEXT("Skip BIOS intros"),
     [](App& app) { return onOff(app.skipBios); },
     TEXT("Starts PlayStation and GameCube games without the console's start-up animation."),
     [](App& app, const SettingsPress&) { app.skipBios = !app.skipBios; }, nullptr},

    // Saves and sync
    {SettingsRow::Account, 4, SettingsTrigger::A, TEXT("Quorvex account"),
     [](App& app) { return app.account.statusLine(); }, accountHelp,
     [](App& app, const SettingsPress&) { app.pressAccountRow(); }, nullptr},
    {SettingsRow::SignIns, 4, SettingsTrigger::A,
     [](App& app) { return std::string(bothProviders(app) ? "Sign-ins" : "Add another sign-in"); },
     signInsValue, signInsHelp, [](App& app, const SettingsPress&) { app.pressSignInsRow(); },
     signedIn},
    {SettingsRow::SignOut, 4, SettingsTrigger::A, TEXT("Sign out"), TEXT("Y: delete account"),
     TEXT("A: sign out on this device. Y twice: delete your account and everything synced to "
          "it."),
     [](App& app, const SettingsPress& press) { app.pressSignOutRow(press.now); }, signedIn},
    {SettingsRow::CloudSaves, 4, SettingsTrigger::A, cloudRowLabel, cloudRowValue, cloudRowsHelp,
     [](App& app, const SettingsPress&) { app.pressCloudRow(); }, nullptr},
    {SettingsRow::CloudSecond, 4, SettingsTrigger::A, cloudSecondRowLabel, cloudSecondRowValue,
     cloudRowsHelp,
     [](App& app, const SettingsPress& press) { app.pressCloudSecondRow(press.now); }, nullptr},
    {SettingsRow::BackUp, 4, SettingsTrigger::A,
     [](App& app) {
         // The label alone tells that a backup is running; the value keeps showing the last one.
         // That text is the copy held by refreshSettingsValues, so a new backup shows after its
         // next reading, not at once.
         return std::string(app.backups.running ? "Backing up..." : "Back up saves now");
     },
     [](App& app) { return "Last: " + app.lastBackupText; },
     TEXT("Makes a zip of all your saves on the SD card. Quorvex also does this by itself."),
     [](App& app, const SettingsPress&) { app.backUpNow(); }, nullptr},
    {SettingsRow::RetroAchievements, 4, SettingsTrigger::A, TEXT("RetroAchievements"),
     retroAchievementsValue,
     TEXT("Earn achievements in supported games with your RetroAchievements account."),
     pressRetroAchievementsRow, nullptr},

    // System
    {SettingsRow::AutomaticUpdates, 5, SettingsTrigger::A, TEXT("Automatic updates"),
     [](App& app) { return app.automaticUpdatesValue(); },
     TEXT("Quorvex updates itself and its emulators when you start it with Wi-Fi."),
     [](App& app, const SettingsPress&) { app.pressAutomaticUpdatesRow(); }, nullptr},
    {SettingsRow::PerfOverlay, 5, SettingsTrigger::Any, TEXT("Performance overlay"),
     [](App&) { return onOff(displayOptions.perfOverlay); },
     TEXT("Shows frames per second, for checking how smoothly things run."),
     [](App&, const SettingsPress&) { displayOptions.perfOverlay = !displayOptions.perfOverlay; },
     nullptr},
    {SettingsRow::CrashReports, 5, SettingsTrigger::Any, TEXT("Send crash reports"),
     [](App& app) { return onOff(app.crashReports); },
     TEXT("If Quorvex crashes, it sends what happened (no personal info) so it can be fixed."),
     [](App& app, const SettingsPress&) { app.pressCrashReportsRow(); }, nullptr},
    {SettingsRow::UsageStats, 5, SettingsTrigger::Any, TEXT("Send anonymous usage stats"),
     [](App& app) { return onOff(app.usageStats); },
     TEXT("Anonymous counts like which systems are used most. Nothing personal."),
     [](App& app, const SettingsPress&) { app.pressUsageStatsRow(); }, nullptr},

    // About
    {SettingsRow::Guides, 6, SettingsTrigger::A, TEXT("Guides & help"),
     [](App&) { return sitePage("/guides"); },
     TEXT("Step-by-step guides on your phone: setup, game folders, BIOS files, the Store and "
          "fixes."),
     [](App& app, const SettingsPress&) { app.openGuidesPanel(); }, nullptr},
    {SettingsRow::Support, 6, SettingsTrigger::A, TEXT("Support Quorvex"), none,
     TEXT("Quorvex is free and has no ads in the app. Tips help keep it that way."),
     [](App& app, const SettingsPress&) { app.openSupportPanel(); }, nullptr},
};

#undef TEXT

}  // namespace

// The table is constant and lives as long as the program, so callers may keep the reference or
// pointers into it.
const std::vector<SettingsRowEntry>& settingsRowTable() {
    return rowTable;
}

// A walk through the table from the front, so the first entry with the id wins. The pointer needs
// no freeing and stays valid, since the table never grows.
const SettingsRowEntry* settingsRowEntry(SettingsRow row) {
    for (const SettingsRowEntry& entry : rowTable) {
        if (entry.id == row) return &entry;
    }
    return nullptr;
}

const std::vector<SettingsSection>& settingsSections() {
    // Built by a lambda that runs on the first call; later calls return the same object. It holds
    // the rows a page can have, not those visible now, so a change of sign-in doesn't make it
    // stale.
    static const std::vector<SettingsSection> sections = [] {
        std::vector<SettingsSection> built;
        // The whole table is scanned for each page, so rows keep their table order even if a
        // page's entries were not next to each other. A page without entries still gets its title
        // and an empty list.
        for (int page = 0; page < kSettingsPageCount; ++page) {
            SettingsSection section{pageTitles[static_cast<size_t>(page)], {}};
            for (const SettingsRowEntry& entry : rowTable) {
                if (entry.page == page) section.rows.push_back(entry.id);
            }
            built.push_back(std::move(section));
        }
        return built;
    }();
    return sections;
}

// Filters the page's fixed rows by their shown tests and returns a new list each time. Input and
// drawing both use it, so a place in the list means the same row in both as long as the sign-in
// state is unchanged.
std::vector<SettingsRow> visibleSettingsItems(App& app, int page) {
    std::vector<SettingsRow> rows;
    // A bad page number gives an empty list instead of reading past the sections; callers already
    // handle a page without rows.
    if (page < 0 || page >= kSettingsPageCount) return rows;
    for (SettingsRow row : settingsSections()[static_cast<size_t>(page)].rows) {
        // Not tested for null, because the ids in the sections were taken from this same table.
        const SettingsRowEntry* entry = settingsRowEntry(row);
        // Asked on every call. With the sign-out row selected at place 2, signing out removes it
        // along with the sign-ins row, and the selection then falls back to place 0, the account
        // row.
        if (entry->shown == nullptr || entry->shown(app)) rows.push_back(row);
    }
    return rows;
}

// The label is a function as well, since some change with the state, such as the backup row's. An
// unknown id gives an empty text, so the drawing needs no check of its own.
std::string settingsLabel(App& app, SettingsRow row) {
    const SettingsRowEntry* entry = settingsRowEntry(row);
    return entry ? entry->label(app) : std::string();
}

// Runs the row's value function on each call and keeps nothing, so whatever it reads from the App
// shows on the next draw. Slow reads don't belong in these functions; the undo and backup values
// are cached for them.
std::string settingsValue(App& app, SettingsRow row) {
    const SettingsRowEntry* entry = settingsRowEntry(row);
    return entry ? entry->value(app) : std::string();
}

// The drawing asks for this for the selected row alone, so the help follows the selection.
std::string settingsHelp(App& app, SettingsRow row) {
    const SettingsRowEntry* entry = settingsRowEntry(row);
    return entry ? entry->help(app) : std::string();
}

}  // namespace ui
