#pragma once
// The play time as the screens word it.
#include <cstdint>
#include <string>

namespace ui {

// "", "about N min" or "about N h M min".
std::string playTimeText(int32_t seconds);

}  // namespace ui
