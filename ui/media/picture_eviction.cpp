/*
 * Goes round the cache in key order, a few entries per call; a key rather than an iterator is kept
 * between calls, since lower_bound still finds a place after that entry is gone.
 */
#include "ui/media/picture_eviction.h"

#include <SDL.h>

#include "ui/media/picture_loader.h"

namespace ui {

void evictPictures(PictureCache& cache, int32_t frameCounter, std::string& cursor) {
    if (cache.size() <= kPictureCacheLimit) return;
    auto entry = cache.lower_bound(cursor);
    int visited = 0;
    while (cache.size() > kPictureCacheLimit && visited < kEvictionVisitsPerFrame) {
        if (entry == cache.end()) entry = cache.begin();
        ++visited;
        // Unsigned subtraction survives the counter's wrap: stamp 2147483647 and frame -2147483648
        // give age 1.
        const uint32_t age =
            static_cast<uint32_t>(frameCounter) - static_cast<uint32_t>(entry->second.stamp);
        if (age <= kPictureKeepFrames) {
            ++entry;
            continue;
        }
        if (entry->second.texture != nullptr) SDL_DestroyTexture(entry->second.texture);
        pictureLoader.forget(entry->first);
        entry = cache.erase(entry);
    }
    cursor = entry == cache.end() ? std::string() : entry->first;
}

}  // namespace ui
