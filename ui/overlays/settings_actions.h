#pragma once
// What the settings rows do that is more than flipping a switch: the look rows that apply at
// once, the rescan, and the RetroAchievements sign-in and sign-out.
#include <cstdint>

#include "ui/overlays/settings_rows.h"

namespace ui {

class App;

// A choice of three one step on (right or A) or back (left), wrapping; a value beyond the three
// counts as the last.
template <typename Choice>
Choice cycledChoice(Choice value, int step) {
    int32_t v = static_cast<int32_t>(value);
    if (v < 0 || v > 2) v = 2;
    return static_cast<Choice>((v + (step < 0 ? 2 : 1)) % 3);
}

// The next or previous theme, falling back to the first when its fonts fail; its sounds and
// music follow. Saved when the overlay closes.
void changeTheme(App& app, const SettingsPress& press);
// The next or previous text colour or font, applied and saved at once; a font that can't be
// opened gives the theme's fonts back.
void changeTextColour(App& app, const SettingsPress& press);
void changeFont(App& app, const SettingsPress& press);
// The next or previous card size, with the home carousel kept on its entry.
void changeCardSize(App& app, const SettingsPress& press);
// Scans every system again.
void rescanGames(App& app, const SettingsPress& press);
// Signed out: the sign-in dialogs and the login. Signed in: the first press arms, a second
// within 3 s signs out. Nothing while a sign-in runs.
void pressRetroAchievementsRow(App& app, const SettingsPress& press);

// The sign-in itself: the user name and password asked in the text dialog, then the login sent
// and retroachievements.ini written on success by the App's RetroAchievementsSignIn worker.
void signInToRetroAchievements(App& app);
// Once a frame: when a sign-in has ended, the cached user name is read again after a success,
// and its message is the toast.
void takeRetroAchievementsResult(App& app);

}  // namespace ui
