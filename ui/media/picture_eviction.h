#pragma once
// Keeps the picture cache in bounds without a full scan: while it holds more than 160 entries,
// each call visits at most 32 and evicts those not drawn for 300 frames, resuming where the
// previous call stopped.
#include <cstdint>
#include <string>

#include "ui/media/picture_cache.h"

namespace ui {

inline constexpr size_t kPictureCacheLimit = 160;
inline constexpr int kEvictionVisitsPerFrame = 32;
inline constexpr uint32_t kPictureKeepFrames = 300;

// `cursor` is the key where the previous call stopped (empty: the start). An evicted key is
// dropped from the picture loader's pending set, so it can be asked for again.
void evictPictures(PictureCache& cache, int32_t frameCounter, std::string& cursor);

}  // namespace ui
