#pragma once
// The session's picture textures by key: asks the picture loader for what is missing and turns
// at most two finished pictures a frame into textures. Interface thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

struct SDL_Renderer;
struct SDL_Texture;

namespace ui {

struct PictureCacheEntry {
    SDL_Texture* texture = nullptr;  // null = no picture, remembered so it is not asked for again
    int32_t stamp = 0;               // frame counter when last used
};

using PictureCache = std::map<std::string, PictureCacheEntry>;

// Finished pictures turned into textures per frame.
constexpr size_t kPictureUploadsPerFrame = 2;

// The key of a game picture; kind is "covers", "snaps" or "titles".
std::string gamePictureKey(const std::string& romFolder, const std::string& kind,
                           const std::string& title);
// The key (and only candidate) of a resume state's thumbnail.
std::string stateThumbnailKey(const std::string& statePath);

// The cached texture for the game picture (null while it loads or when there is none),
// stamped with the frame; a key not cached yet is requested with a candidate for each ending of
// platform::kPictureFileEndings.
SDL_Texture* gameImage(PictureCache& cache, int32_t frameCounter, const std::string& romFolder,
                       const std::string& title, const char* kind);
// As gameImage for the thumbnail beside a resume state; null for an empty path.
SDL_Texture* stateThumbnail(PictureCache& cache, int32_t frameCounter,
                            const std::string& statePath);
// Once a frame: up to kPictureUploadsPerFrame finished pictures become cache entries.
void uploadPictures(PictureCache& cache, SDL_Renderer* renderer, int32_t frameCounter);
// Forgets the pictures remembered as missing, so that they are asked for again once drawn: a
// download has saved new ones.
void forgetMissingPictures(PictureCache& cache);
// Destroys every texture, empties the cache and clears the picture loader.
void clearPictureCache(PictureCache& cache);

}  // namespace ui
