#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/battery.h"
#include "ui/drawing/button_hint.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/header_battery.h"
#include "ui/drawing/solid_fills.h"
#include "ui/session/app.h"
#include "ui/settings/display_options.h"

namespace ui {

namespace {

constexpr uint32_t kBatteryReadEvery = 2000;
// Where the header's label and title end: the clock begins to their right.
constexpr int kHeaderTextEnd = 980;
// Where the rule line, and without a battery the clock, end.
constexpr int kHeaderRightEnd = 1240;

// SDL's ticks start again at 0 in every session, so only the difference of two ticks counts.
// Both sides carry bit 0, or a reading stamped in an even millisecond would look older than
// a later call in that same millisecond.
void refreshBattery(HeaderBattery& headerBattery, uint32_t now) {
    const uint32_t stamp = now | 1;
    if (headerBattery.readAt != 0 && stamp - headerBattery.readAt < kBatteryReadEvery) return;
    platform::batteryPercent(headerBattery.percent);
    platform::isCharging(headerBattery.charging);
    platform::hasBattery(headerBattery.present);
    headerBattery.readAt = stamp;
}

void setDrawColour(SDL_Renderer* renderer, uint32_t colour) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, colourRed(colour), colourGreen(colour), colourBlue(colour),
                           colourAlpha(colour));
}

void drawRuleLine(SDL_Renderer* renderer, uint32_t textColour) {
    setDrawColour(renderer, withAlpha(textColour, 40));
    drawHorizontalLine(renderer, 40, kHeaderRightEnd, 92);
}

}  // namespace

void App::drawProgressPanel(int& bottom, const std::string& text, float progress) {
    bottom -= 56;
    drawProgressPanelAt(40, bottom, 600, text, progress);
}

void App::drawProgressPanelAt(int x, int y, int width, const std::string& text, float progress) {
    fillRoundRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), 46, 12,
                  theme.panel);
    if (progress >= 0) {
        const float bar =
            static_cast<float>(static_cast<int>((width - 16) * std::min(progress, 1.0f)));
        fillRoundRect(static_cast<float>(x + 8), static_cast<float>(y + 36), bar, 4, 2,
                      theme.accent);
    }
    drawTextBox(0, text, x + 18, y + 6, width - 26, 0, theme.text);
}

void App::coverButtonHints() {
    SDL_SetRenderDrawColor(renderer, theme.bgBottom & 0xff, (theme.bgBottom >> 8) & 0xff,
                           (theme.bgBottom >> 16) & 0xff, 255);
    const SDL_Rect strip = {0, kHintRowTop, 1280, 720 - kHintRowTop};
    fillRect(renderer, &strip);
}

void App::drawHeader(const std::string& label, const std::string& title, bool withLogo) {
    const uint32_t now = SDL_GetTicks();
    int x = 50;
    uint32_t titleColour = theme.text;
    if (withLogo) {
        drawLogo(72, 46, 64, static_cast<float>(now) / 1000.0f);
        x = 112;
        titleColour = theme.accent;
    }
    // Both end clear of the clock and the battery.
    drawTextBox(0, label, x, 18, kHeaderTextEnd - x, 0, theme.textDim);
    drawTextBox(1, title, x, 44, kHeaderTextEnd - x, 0, titleColour);
    headerTextRight =
        std::min(kHeaderTextEnd, x + std::max(textWidth(0, label), textWidth(1, title)));
    if (!displayOptions.statusBar) return;

    char clock[16] = "";
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&seconds, &local)) std::strftime(clock, sizeof clock, "%H:%M", &local);

    refreshBattery(headerBattery, now);
    if (!headerBattery.present) {
        // No battery, no battery mark: the clock takes the right end.
        drawText(1, clock, kHeaderRightEnd, 25, theme.text, 2);
        drawRuleLine(renderer, theme.text);
        return;
    }
    const int percent = std::clamp(headerBattery.percent, 0, 100);
    setDrawColour(renderer, theme.text);
    const SDL_Rect outline{1186, 30, 44, 22};
    outlineRect(renderer, outline);
    const SDL_Rect nub{1230, 37, 3, 8};
    fillRect(renderer, &nub);
    const uint32_t level = percent < 16 ? packedColour(230, 80, 70) : packedColour(120, 220, 140);
    fillRoundRect(1189, 33, static_cast<float>(percent * 38 / 100), 16, 2, level);

    char battery[16];
    std::snprintf(battery, sizeof battery, "%u%%%s", static_cast<unsigned>(percent),
                  headerBattery.charging ? " +" : "");
    const int w = drawText(0, battery, 1176, 29, theme.text, 2);
    drawText(1, clock, 1152 - w, 25, theme.text, 2);
    drawRuleLine(renderer, theme.text);
}

void App::drawButtonHints(const std::vector<ButtonHint>& hints) {
    const uint32_t colour = theme.textDim;
    int x = 1240;
    for (auto hint = hints.rbegin(); hint != hints.rend(); ++hint) {
        // An empty label takes no room, nor the gap before it: only the button is shown.
        const int gap = hint->label.empty() ? 0 : 8;
        x -= textWidth(0, hint->label);
        drawTextAt(0, hint->label, x, 676, colour);
        SDL_Texture* glyph =
            glyphFontReady ? textTexture(glyphFont, 9, hint->glyph, colour, 0) : nullptr;
        int w = 0;
        if (glyph && SDL_QueryTexture(glyph, nullptr, nullptr, &w, nullptr) == 0) {
            x -= w + gap;
            int h = 0;
            SDL_QueryTexture(glyph, nullptr, nullptr, nullptr, &h);
            const SDL_Rect target{x, 674, w, h};
            SDL_RenderCopy(renderer, glyph, nullptr, &target);
        } else {
            x -= textWidth(0, hint->fallback) + gap;
            drawTextAt(0, hint->fallback, x, 676, colour);
        }
        x -= 34;
    }
}

}  // namespace ui
