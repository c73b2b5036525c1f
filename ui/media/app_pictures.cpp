/*
 * Binds the session's own picture cache, renderer and frame counter to the free functions of
 * picture_cache.h, so that a caller names only the game or resume state to draw.
 */
#include "ui/media/picture_cache.h"
#include "ui/session/app.h"

namespace ui {

SDL_Texture* App::gameImage(const library::System& system, const library::Game& game,
                            const char* kind) {
    return ui::gameImage(pictureCache, frameCounter, system.romFolder, game.title, kind);
}

SDL_Texture* App::stateThumbnail(const std::string& statePath) {
    return ui::stateThumbnail(pictureCache, frameCounter, statePath);
}

void App::uploadPictures() {
    ui::uploadPictures(pictureCache, renderer, frameCounter);
}

void App::clearPictureCache() {
    ui::clearPictureCache(pictureCache);
}

}  // namespace ui
