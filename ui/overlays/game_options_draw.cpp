#include <SDL.h>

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
#include "ui/session/progress_lines.h"
#include "ui/session/toast.h"

namespace ui {

namespace {

constexpr int kColumnWrap = 222;
constexpr int kTitleGap = 24;

// The right column begins below the games screen's position counter ("1 / 3") and its bar,
// which lie beside the panel down to y 136, and ends above the hint row.
constexpr int kColumnTop = 146;
constexpr int kColumnBottom = 664;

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
    const int y0 = kOptionsPanelTop;

    drawVeil(renderer, 140);

    fillRoundRect(640 - kOptionsPanelWidth / 2, y0, kOptionsPanelWidth, kOptionsPanelHeight, r,
                  theme.panel);
    drawSparkle(renderer, 314, y0 + 56, 15, theme.accent);
    // One line, which ends a gap before the label on its right: the first row's highlight
    // begins right below it.
    const char* const label = "Game options";
    const int titleWidth = 980 - textWidth(0, label) - kTitleGap - 340;
    drawTextBox(2, game.title, 340, y0 + 30, titleWidth, 0, theme.text);
    drawText(0, label, 980, y0 + 44, theme.textDim, 2);

    refreshGameJournal(*this, game);
    for (int i = 0; i < kOptionsRowCount; ++i) {
        const int y = kOptionsFirstRowY + kOptionsRowPitch * i;
        const bool selected = i == gameOptionsRow;
        const std::string value = gameOptionsValue(*this, game, i, now);
        if (selected) {
            fillRoundRect(280, y - 14, 720, 60, r / 2 + 4, withAlpha(theme.accent, 60));
        }
        const std::string label = gameOptionsLabel(i);
        drawText(1, label, 304, y, selected ? theme.text : theme.textDim);
        if (!value.empty()) {
            // Cut to the room right of the label, the arrows kept.
            const int arrows = selected ? textWidth(1, "<    >") : 0;
            const std::string shown =
                fitText(1, value, 976 - (304 + textWidth(1, label) + 32) - arrows);
            drawText(1, selected ? "<  " + shown + "  >" : shown, 976, y,
                     selected ? theme.accent : theme.textDim, 2);
        }
    }
    // The summary's band shows the toast, else the first progress line, else the summary.
    if (!toastVisible(*this, now) && progressLines(*this).empty()) {
        drawTextBox(0, gameOptionsSummary(*this, game), 304,
                    y0 + kOptionsRowCount * kOptionsRowPitch + 136, 672, 0, theme.textDim);
    }
    drawButtonHints({buttonHint(kGlyphB, "Close"), buttonHint(kGlyphA, "Select")});

    // The right column, beside the panel: the note, then the sessions or the game's pictures.
    int yy = kColumnTop + 4;
    size_t limit = 3;
    if (!optionsNote.empty()) {
        drawText(0, "Your note", 1032, kColumnTop, theme.text);
        // At most 8 lines, the last one ended with an ellipsis when the note goes on.
        const int shown = textBoxHeight(0, optionsNote, kColumnWrap, 8);
        if (shown > 0) {
            fillRoundRect(1028, kColumnTop + 36, 238, static_cast<float>(shown + 16), 8,
                          theme.panel);
            drawTextBox(0, optionsNote, 1036, kColumnTop + 44, kColumnWrap, shown, theme.textDim);
            yy = shown + kColumnTop + 76;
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
        // At most two lines a session, and only sessions whose box ends above the hint row.
        const std::string text = sessionLine(session);
        const int textHeight = textBoxHeight(0, text, kColumnWrap, 2);
        const int lh = textHeight > 0 ? textHeight : 30;
        if (yy - 4 + lh + 20 + th > kColumnBottom) break;
        fillRoundRect(1028, static_cast<float>(yy - 4), 238, static_cast<float>(lh + 20 + th), 8,
                      theme.panel);
        if (thumbnail != nullptr) {
            const SDL_Rect target{1032, yy, 230, 129};
            SDL_RenderCopy(renderer, thumbnail, nullptr, &target);
        }
        drawTextBox(0, text, 1036, yy + th + 8, kColumnWrap, lh, theme.textDim);
        yy += lh + 32 + th;
    }
}

}  // namespace ui
