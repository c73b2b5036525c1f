#pragma once
// Limits and keys of the text and width caches (App::textCache, App::widthCache).
#include <cstddef>
#include <cstdint>
#include <string>

namespace ui {

// A miss with more entries than this empties both caches before rendering.
inline constexpr std::size_t kTextCacheLimit = 4000;
// A measurement with more cached widths than this empties the width cache first.
inline constexpr std::size_t kWidthCacheLimit = 1000;
// A layout with more cached line lists than this empties the line cache first.
inline constexpr std::size_t kLineCacheLimit = 1000;
// The layouts kept for one text and line count, each for the widths it holds for.
inline constexpr std::size_t kLayoutsPerText = 4;
// The trim does nothing below this many cached texts.
inline constexpr std::size_t kTextTrimFloor = 400;
// Entries visited by one trim.
inline constexpr int kTextTrimVisits = 64;
// Entries drawn within this many frames are never evicted.
inline constexpr int32_t kTextStaleFrames = 180;

// The cache key of a text: font index, colour, wrap width and the text.
std::string textCacheKey(int fontIndex, uint32_t colour, int wrap, const std::string& text);

}  // namespace ui
