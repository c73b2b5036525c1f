#include "ui/media/picture_cache.h"
#include "ui/session/app.h"

SDL_Texture* App::gameImage(const library::System& system, const library::Game& game,
                            const char* kind) {
    return ::gameImage(pictureCache, frameCounter, system.romFolder, game.title, kind);
}

SDL_Texture* App::stateThumbnail(const std::string& statePath) {
    return ::stateThumbnail(pictureCache, frameCounter, statePath);
}

void App::uploadPictures() {
    ::uploadPictures(pictureCache, renderer, frameCounter);
}

void App::clearPictureCache() {
    ::clearPictureCache(pictureCache);
}
