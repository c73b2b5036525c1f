#pragma once
// settings.ini: the user's options, read by App::loadSettings and written by App::saveSettings.

namespace ui {

inline constexpr const char* settingsPath = "sdmc:/config/quorvex/settings.ini";

}  // namespace ui
