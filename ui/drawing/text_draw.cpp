#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cstdio>

#include "ui/drawing/colours.h"
#include "ui/drawing/text_caches.h"
#include "ui/session/app.h"

namespace ui {

std::string textCacheKey(int fontIndex, uint32_t colour, int wrap, const std::string& text) {
    char head[48];
    std::snprintf(head, sizeof head, "%d|%02x%02x%02x%02x|%d|", fontIndex, colourRed(colour),
                  colourGreen(colour), colourBlue(colour), colourAlpha(colour), wrap);
    return head + text;
}

namespace {

TTF_Font* fontAt(const std::array<TTF_Font*, 3>& fonts, int index) {
    return index >= 0 && index < static_cast<int>(fonts.size()) ? fonts[index] : nullptr;
}

SDL_Texture* renderText(SDL_Renderer* renderer, TTF_Font* font, const std::string& text,
                        uint32_t colour, int wrap) {
    if (!font || !renderer) return nullptr;
    const SDL_Color sdl{colourRed(colour), colourGreen(colour), colourBlue(colour),
                        colourAlpha(colour)};
    SDL_Surface* surface = wrap > 0 ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), sdl,
                                                                     static_cast<Uint32>(wrap))
                                    : TTF_RenderUTF8_Blended(font, text.c_str(), sdl);
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    return texture;
}

}  // namespace

SDL_Texture* App::textTexture(TTF_Font* font, int fontIndex, const std::string& text,
                              uint32_t colour, int wrap) {
    std::string key = textCacheKey(fontIndex, colour, wrap, text);
    const auto found = textCache.find(key);
    if (found != textCache.end()) {
        found->second.stamp = frameCounter;
        return found->second.texture;
    }
    if (textCache.size() > kTextCacheLimit) clearTextCaches();
    SDL_Texture* texture = renderText(renderer, font, text, colour, wrap);
    textCache.emplace(std::move(key), TextCacheEntry{texture, frameCounter});
    return texture;
}

int App::drawText(int fontIndex, const std::string& text, int x, int y, uint32_t colour, int align,
                  int wrap) {
    if (text.empty() || colourAlpha(colour) == 0) return 0;
    SDL_Texture* texture =
        textTexture(fontAt(fonts, fontIndex), fontIndex, text, withAlpha(colour, 255), wrap);
    if (!texture) return 0;
    int w = 0, h = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0) return 0;
    const int left = align == 1 ? x - w / 2 : align == 2 ? x - w : x;
    SDL_SetTextureAlphaMod(texture, colourAlpha(colour));
    const SDL_Rect target{left, y, w, h};
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    if (colourAlpha(colour) < 255) SDL_SetTextureAlphaMod(texture, 255);
    return w;
}

void App::drawTextAt(int fontIndex, const std::string& text, int x, int y, uint32_t colour,
                     int wrap) {
    drawText(fontIndex, text, x, y, colour, 0, wrap);
}

int App::textWidth(int fontIndex, const std::string& text) {
    auto key = std::make_pair(fontIndex, text);
    const auto found = widthCache.find(key);
    if (found != widthCache.end()) return found->second;
    if (widthCache.size() > kWidthCacheLimit) widthCache.clear();
    int width = 0;
    TTF_Font* font = fontAt(fonts, fontIndex);
    if (!font || TTF_SizeUTF8(font, text.c_str(), &width, nullptr) != 0) width = 0;
    widthCache.emplace(std::move(key), width);
    return width;
}

void App::clearTextCaches() {
    for (auto& [key, entry] : textCache) {
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    }
    textCache.clear();
    widthCache.clear();
}

void App::trimTextCache() {
    if (textCache.size() < kTextTrimFloor) return;
    auto entry = textCache.lower_bound(textEvictionCursor);
    for (int visit = 0; visit < kTextTrimVisits; ++visit) {
        if (entry == textCache.end()) entry = textCache.begin();
        if (frameCounter - entry->second.stamp > kTextStaleFrames) {
            if (entry->second.texture) SDL_DestroyTexture(entry->second.texture);
            entry = textCache.erase(entry);
        } else {
            ++entry;
        }
        if (textCache.empty()) break;
    }
    textEvictionCursor = entry == textCache.end() ? std::string() : entry->first;
}

}  // namespace ui
