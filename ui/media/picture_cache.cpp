#include "ui/media/picture_cache.h"

#include <SDL2/SDL.h>

#include <vector>

#include "ui/media/picture_loader.h"

namespace ui {

namespace {

SDL_Texture* cachedPicture(PictureCache& cache, int32_t frameCounter, const std::string& key,
                           std::vector<std::string> candidates) {
    auto found = cache.find(key);
    if (found != cache.end()) {
        found->second.stamp = frameCounter;
        return found->second.texture;
    }
    pictureLoader.request(key, std::move(candidates));
    return nullptr;
}

}  // namespace

std::string gamePictureKey(const std::string& romFolder, const std::string& kind,
                           const std::string& title) {
    return romFolder + "/" + kind + "/" + title;
}

std::string stateThumbnailKey(const std::string& statePath) {
    return statePath + ".bmp";
}

SDL_Texture* gameImage(PictureCache& cache, int32_t frameCounter, const std::string& romFolder,
                       const std::string& title, const char* kind) {
    const std::string key = gamePictureKey(romFolder, kind, title);
    return cachedPicture(cache, frameCounter, key, {key + ".png", key + ".jpg"});
}

SDL_Texture* stateThumbnail(PictureCache& cache, int32_t frameCounter,
                            const std::string& statePath) {
    if (statePath.empty()) return nullptr;
    const std::string key = stateThumbnailKey(statePath);
    return cachedPicture(cache, frameCounter, key, {key});
}

void uploadPictures(PictureCache& cache, SDL_Renderer* renderer, int32_t frameCounter) {
    for (PictureResult& result : pictureLoader.takeResults(kPictureUploadsPerFrame)) {
        SDL_Texture* texture = nullptr;
        if (result.surface) {
            texture = SDL_CreateTextureFromSurface(renderer, result.surface);
            SDL_FreeSurface(result.surface);
        }
        PictureCacheEntry& entry = cache[result.key];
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
