#pragma once
// The App's fonts by their index: the body, medium and title fonts every screen uses, and a
// smaller body and title font for a panel whose texts don't fit at the usual sizes.
namespace ui {

inline constexpr int kBodyFont = 0;
inline constexpr int kMediumFont = 1;
inline constexpr int kTitleFont = 2;
inline constexpr int kSmallBodyFont = 3;
inline constexpr int kSmallTitleFont = 4;
inline constexpr int kFontCount = 5;

}  // namespace ui
