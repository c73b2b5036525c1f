#pragma once
// retroachievements.ini: the RetroAchievements user name and token that the runner signs in
// with. The user name is read once and kept for the process until a sign-in or sign-out drops
// it.
#include <string>

namespace ui {

// The cached user name (a copy); empty when the file has no token.
std::string retroAchievementsUser();
// Makes the next retroAchievementsUser() read the file again.
void dropRetroAchievementsUser();

// Writes retroachievements.ini whole (a private file, replaced in one step) with the user name
// and token; false, with the old file kept, when it can't be written or when either holds a
// control character, which could add lines of its own to the file.
bool saveRetroAchievementsSignIn(const std::string& user, const std::string& token);

}  // namespace ui
