#pragma once
// settings.ini: the user's options, read by App::loadSettings and written by App::saveSettings.

inline constexpr const char* settingsPath = "sdmc:/config/quorvex/settings.ini";
