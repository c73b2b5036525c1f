/*
 * Hands out picture textures without waiting for a load: a lookup that misses asks pictureLoader
 * and returns null, and a later uploadPictures stores the finished picture under the same key. The
 * cache owns its textures. A null texture is an entry too, and stops further requests until
 * forgetMissingPictures or clearPictureCache removes it.
 */
#include "ui/media/picture_cache.h"

#include <SDL2/SDL.h>

#include <vector>

#include "platform/platform_names.h"
#include "ui/media/picture_loader.h"

namespace ui {

namespace {

// The cached entry of `key`, stamped with the frame; null when the key is not cached. A picture
// on screen is asked for each frame: its candidates are made only when it is not cached.
const PictureCacheEntry* cachedEntry(PictureCache& cache, int32_t frameCounter,
                                     const std::string& key) {
    auto found = cache.find(key);
    if (found == cache.end()) return nullptr;
    found->second.stamp = frameCounter;
    return &found->second;
}

}  // namespace

std::string gamePictureKey(const std::string& romFolder, const std::string& kind,
                           const std::string& title) {
    // No file ending, so one entry serves whichever candidate is found: "gba", "covers" and
    // "Chess" give "gba/covers/Chess".
    return romFolder + "/" + kind + "/" + title;
}

std::string stateThumbnailKey(const std::string& statePath) {
    return statePath + ".bmp";
}

SDL_Texture* gameImage(PictureCache& cache, int32_t frameCounter, const std::string& romFolder,
                       const std::string& title, const char* kind) {
    const std::string key = gamePictureKey(romFolder, kind, title);
    // Tests the entry, not its texture: a picture remembered as missing returns null here without
    // a new request.
    if (const PictureCacheEntry* entry = cachedEntry(cache, frameCounter, key)) {
        return entry->texture;
    }
    std::vector<std::string> candidates;
    for (const char* ending : platform::kPictureFileEndings) candidates.push_back(key + ending);
    // Until uploadPictures stores an entry, each call for this key comes here again.
    pictureLoader.request(key, std::move(candidates));
    return nullptr;
}

SDL_Texture* stateThumbnail(PictureCache& cache, int32_t frameCounter,
                            const std::string& statePath) {
    if (statePath.empty()) return nullptr;
    const std::string key = stateThumbnailKey(statePath);
    if (const PictureCacheEntry* entry = cachedEntry(cache, frameCounter, key)) {
        return entry->texture;
    }
    pictureLoader.request(key, {key});
    return nullptr;
}

void uploadPictures(PictureCache& cache, SDL_Renderer* renderer, int32_t frameCounter) {
    for (PictureResult& result : pictureLoader.takeResults(kPictureUploadsPerFrame)) {
        SDL_Texture* texture = nullptr;
        if (result.surface) {
            texture = SDL_CreateTextureFromSurface(renderer, result.surface);
            SDL_FreeSurface(result.surface);
        }
        PictureCacheEntry& entry = cache[result.key];
        // A key may already hold a texture, which the assignment below would leak; a new entry
        // starts with null.
        if (entry.texture) SDL_DestroyTexture(entry.texture);
        entry = PictureCacheEntry{texture, frameCounter};
    }
}

void forgetMissingPictures(PictureCache& cache) {
    for (auto entry = cache.begin(); entry != cache.end();) {
        if (entry->second.texture != nullptr) {
            ++entry;
            continue;
        }
        // Before the erase, which destroys the key that entry->first refers to.
        pictureLoader.forget(entry->first);
        entry = cache.erase(entry);
    }
}

void clearPictureCache(PictureCache& cache) {
    for (auto& [key, entry] : cache) {
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    }
    cache.clear();
    pictureLoader.clear();
}

}  // namespace ui
