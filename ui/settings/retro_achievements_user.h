#pragma once
// The signed-in RetroAchievements user name, read once from retroachievements.ini and kept
// for the process until a sign-in or sign-out drops it.
#include <string>

namespace ui {

// The cached user name (a copy); empty when the file has no token.
std::string retroAchievementsUser();
// Makes the next retroAchievementsUser() read the file again.
void dropRetroAchievementsUser();

}  // namespace ui
