/*
 * Draws up to three covers from a shelf entry as a fan inside a box. A first pass collects the
 * covers that are available, and their number decides the places and the drawing order of the
 * second pass. False means that no cover was found and nothing was drawn, so the caller can show
 * something else.
 */
#include <SDL.h>

#include <algorithm>
#include <array>

#include "ui/drawing/solid_fills.h"
#include "ui/screens/home_parts.h"
#include "ui/session/app.h"
#include "ui/session/shelf_entry.h"

namespace ui {

namespace {

// Looking further would cost a picture request per game for a card that shows three.
constexpr size_t kFanGamesLooked = 40;

struct FanPlace {
    float offset;  // share of the box width, left negative
    double angle;  // degrees
};

// By cover count n and cover k.
FanPlace fanPlace(int n, int k) {
    // Two covers lean apart evenly. With three, cover 0 falls through to the upright centre place,
    // as a single cover does.
    if (n == 2) return k == 0 ? FanPlace{-0.16f, -7} : FanPlace{0.16f, 7};
    if (n == 3) {
        if (k == 0) return {-0.24f, -10};
        if (k == 1) return {0.24f, 10};
    }
    return {0, 0};
}

}  // namespace

bool App::drawCoverFan(int32_t entry, int x, int y, int w, int h, int alpha) {
    const library::System* source = shelfEntry(*this, entry);
    if (source == nullptr) return false;
    std::array<SDL_Texture*, 3> covers{};
    int n = 0;
    const size_t looked = std::min(source->games.size(), kFanGamesLooked);
    // Stops at the third cover found or after the games looked at, so an entry whose covers all
    // come later counts as having none.
    for (size_t i = 0; i < looked && n < 3; ++i) {
        const library::Game& game = source->games[i];
        const library::System* system = source;
        if (source->isCollection) {
            // A collection mixes games of several systems, so each picture is looked up under the
            // game's own system; a game whose index is out of range is passed over.
            if (game.system < 0 || static_cast<size_t>(game.system) >= systems.size()) continue;
            system = &systems[game.system];
        }
        SDL_Texture* cover = gameImage(*system, game, "covers");
        if (cover != nullptr) covers[n++] = cover;
    }
    if (n == 0) return false;

    // Back to front: the outer covers first, the first cover on top.
    static const int order3[] = {1, 2, 0};
    static const int order2[] = {1, 0};
    static const int order1[] = {0};
    const int* order = n == 3 ? order3 : n == 2 ? order2 : order1;
    for (int step = 0; step < n; ++step) {
        const int k = order[step];
        SDL_Texture* cover = covers[k];
        int tw = 0;
        int th = 0;
        // A cover that cannot be measured leaves its place empty; the others keep the places
        // chosen for n.
        if (SDL_QueryTexture(cover, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0) {
            continue;
        }
        // The tighter of 62% of the box width and the full box height sets the scale. A 600x800
        // cover in a 300x200 box gets min(0.31, 0.25) and becomes 150x200.
        const float f = std::min(0.62f * w / tw, static_cast<float>(h) / th);
        const int dw = static_cast<int>(tw * f);
        const int dh = static_cast<int>(th * f);
        const FanPlace place = fanPlace(n, k);
        const SDL_Rect dest{x + w / 2 - dw / 2 + static_cast<int>(w * place.offset),
                            y + h / 2 - dh / 2, dw, dh};
        // The shadow is a plain unrotated rectangle, so only the upright cover gets one.
        if (place.angle == 0) {
            const SDL_Rect shadow{dest.x + 4, dest.y + 6, dest.w, dest.h};
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, static_cast<Uint8>(alpha / 3));
            fillRect(renderer, &shadow);
        }
        SDL_SetTextureAlphaMod(cover, static_cast<Uint8>(alpha));
        SDL_RenderCopyEx(renderer, cover, nullptr, &dest, place.angle, nullptr, SDL_FLIP_NONE);
        // The alpha belongs to the texture, not to this draw, so it is put back for the next user
        // of the same cover.
        SDL_SetTextureAlphaMod(cover, 255);
    }
    return true;
}

}  // namespace ui
