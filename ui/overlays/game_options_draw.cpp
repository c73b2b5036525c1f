#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "library/journal.h"
#include "platform/text_utils.h"
#include "ui/drawing/button_hint.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/overlays/game_options.h"
#include "ui/screens/play_time_text.h"
#include "ui/session/app.h"

namespace ui {

namespace {

constexpr int kRowPitch = 70;
constexpr int kPanelHeight = kOptionsRowCount * kRowPitch + 180;
constexpr int kPanelTop = (720 - kPanelHeight) / 2;
constexpr int kColumnWrap = 222;

int textureHeight(SDL_Texture* texture) {
    int h = 0;
    if (texture != nullptr) SDL_QueryTexture(texture, nullptr, nullptr, nullptr, &h);
    return h;
}

std::string sessionLine(const library::Session& session) {
    char date[32] = {};
    const time_t start = session.start;
    struct tm local = {};
    if (localtime_r(&start, &local) != nullptr) std::strftime(date, sizeof date, "%b %d", &local);
    std::string line = std::string(date) + " \xC2\xB7 " + playTimeText(session.seconds);
    if (!session.device.empty()) line += " \xC2\xB7 " + session.device;
    return line;
}

}  // namespace

void App::drawGameOptions() {
    library::Game game;
    if (!gameOptionsGame(*this, game)) return;
    const library::System& system = systems[static_cast<size_t>(game.system)];
    const uint32_t now = SDL_GetTicks();
    const int r = theme.radius;
    const int y0 = kPanelTop;

    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 140);
    SDL_RenderFillRect(renderer, nullptr);

    fillRoundRect(260, y0, 760, kPanelHeight, r, theme.panel);
    drawSparkle(renderer, 314, y0 + 56, 15, theme.accent);
    drawText(2, game.title, 340, y0 + 30, theme.text, 0, 500);
    drawText(0, "Game options", 980, y0 + 44, theme.textDim, 2);

    refreshGameJournal(*this, game);
    for (int i = 0; i < kOptionsRowCount; ++i) {
        const int y = y0 + 124 + kRowPitch * i;
        const bool selected = i == gameOptionsRow;
        const std::string value = gameOptionsValue(*this, game, i, now);
        if (selected) {
            fillRoundRect(280, y - 14, 720, 60, r / 2 + 4, withAlpha(theme.accent, 60));
        }
        drawText(1, gameOptionsLabel(i), 304, y, selected ? theme.text : theme.textDim);
        if (!value.empty()) {
            drawText(1, selected ? "<  " + value + "  >" : value, 976, y,
                     selected ? theme.accent : theme.textDim, 2);
        }
    }
    drawText(0, gameOptionsSummary(*this, game), 304, y0 + kOptionsRowCount * kRowPitch + 136,
             theme.textDim);
    drawButtonHints({buttonHint(kGlyphB, "Close"), buttonHint(kGlyphA, "Select")});

    // The right column, beside the panel: the note, then the sessions or the game's pictures.
    int yy = 70;
    size_t limit = 3;
    if (!optionsNote.empty()) {
        drawText(0, "Your note", 1032, 66, theme.text);
        SDL_Texture* note = textTexture(fonts[0], 0, optionsNote, theme.textDim, kColumnWrap);
        if (note != nullptr) {
            int w = 0, h = 0;
            SDL_QueryTexture(note, nullptr, nullptr, &w, &h);
            const int lineSkip = std::max(fonts[0] != nullptr ? TTF_FontLineSkip(fonts[0]) : 0, 1);
            const int shown = std::min(h, 8 * lineSkip);
            fillRoundRect(1028, 102, 238, static_cast<float>(shown + 16), 8, theme.panel);
            const SDL_Rect source{0, 0, w, shown};
            const SDL_Rect target{1036, 110, w, shown};
            SDL_RenderCopy(renderer, note, &source, &target);
            yy = shown + 142;
        }
        limit = 2;
    }
    if (optionsSessions.empty()) {
        for (const char* kind : {"titles", "snaps"}) {
            SDL_Texture* picture = gameImage(system, game, kind);
            if (picture == nullptr) continue;
            int w = 0, h = 0;
            SDL_QueryTexture(picture, nullptr, nullptr, &w, &h);
            if (w <= 0) continue;
            const int dh = static_cast<int>(static_cast<long long>(h) * 230 / w);
            fillRoundRect(1028, static_cast<float>(yy - 4), 238, static_cast<float>(dh + 8), 8,
                          theme.panel);
            const SDL_Rect target{1032, yy, 230, dh};
            SDL_RenderCopy(renderer, picture, nullptr, &target);
            yy += dh + 20;
        }
        return;
    }
    drawText(0, "Your sessions", 1032, yy - 4, theme.text);
    yy += 36;
    for (size_t i = 0; i < optionsSessions.size() && i < limit; ++i) {
        const library::Session& session = optionsSessions[i];
        SDL_Texture* thumbnail = nullptr;
        if (!session.picture.empty() && session.picture.size() >= 4) {
            thumbnail = stateThumbnail(session.picture.substr(0, session.picture.size() - 4));
        }
        const int th = thumbnail != nullptr ? 129 : 0;
        SDL_Texture* line =
            textTexture(fonts[0], 0, sessionLine(session), theme.textDim, kColumnWrap);
        const int lh = line != nullptr ? textureHeight(line) : 30;
        fillRoundRect(1028, static_cast<float>(yy - 4), 238, static_cast<float>(lh + 20 + th), 8,
                      theme.panel);
        if (thumbnail != nullptr) {
            const SDL_Rect target{1032, yy, 230, 129};
            SDL_RenderCopy(renderer, thumbnail, nullptr, &target);
        }
        if (line != nullptr) {
            int w = 0;
            SDL_QueryTexture(line, nullptr, nullptr, &w, nullptr);
            const SDL_Rect target{1036, yy + th + 8, w, lh};
            SDL_RenderCopy(renderer, line, nullptr, &target);
        }
        yy += lh + 32 + th;
    }
}

}  // namespace ui
