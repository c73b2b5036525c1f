/*
 * Turns strings into textures and breaks them into lines, with textures, widths and line lists
 * each kept in a cache on App. A box of text goes from drawTextBox to textLines, which picks the
 * line breaks, and then line by line to drawText, which takes a texture from textTexture and
 * copies it to the renderer. The texture cache owns the textures, so callers must not destroy
 * them. Each use stamps an entry with frameCounter, and trimTextCache evicts by that stamp. Fonts
 * go by index; a slot without a font measures 0 and draws nothing.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstdio>

#include "platform/text_runs.h"
#include "ui/drawing/text_layout.h"

#include "ui/drawing/colours.h"
#include "ui/drawing/text_caches.h"
#include "ui/session/app.h"

namespace ui {

// The text comes last and unescaped: the fields before it hold no '|' of their own, so a '|' in
// the text can't make two keys equal.
std::string textCacheKey(int fontIndex, uint32_t colour, int wrap, const std::string& text) {
    char head[48];
    std::snprintf(head, sizeof head, "%d|%02x%02x%02x%02x|%d|", fontIndex, colourRed(colour),
                  colourGreen(colour), colourBlue(colour), colourAlpha(colour), wrap);
    return head + text;
}

namespace {

TTF_Font* fontAt(const std::array<TTF_Font*, kFontCount>& fonts, int index) {
    return index >= 0 && index < static_cast<int>(fonts.size()) ? fonts[index] : nullptr;
}

// textTexture also takes fonts from outside the slots, as drawButtonHints does with glyphFont and
// index 9. The fallbacks at an index belong to the font in that slot, so any other font gets the
// empty list, which is static because a reference to it is returned.
const std::vector<TTF_Font*>& fallbacksOf(const App& app, TTF_Font* font, int index) {
    static const std::vector<TTF_Font*> none;
    const bool own =
        index >= 0 && index < static_cast<int>(app.fonts.size()) && app.fonts[index] == font;
    return own ? app.fallbackFonts[index] : none;
}

// Every line on its own, stacked a line height apart and left-aligned.
SDL_Surface* renderWrapped(TTF_Font* font, const std::vector<TTF_Font*>& fallbacks,
                           const std::string& text, SDL_Color colour, int wrap) {
    // A line count of 0 means no limit, so no line is cut with an ellipsis.
    const std::vector<std::string> lines = wrapText(text, wrap, 0, [&](const std::string& line) {
        return platform::runsWidth(font, fallbacks, line);
    });
    std::vector<SDL_Surface*> rendered;
    int width = 0, height = 0;
    const int skip = std::max(TTF_FontLineSkip(font), 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        SDL_Surface* line = platform::renderRuns(font, fallbacks, lines[i], colour);
        rendered.push_back(line);
        if (line) width = std::max(width, line->w);
        height = static_cast<int>(i) * skip + (line ? line->h : TTF_FontHeight(font));
    }
    SDL_Surface* surface =
        width > 0 ? SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)
                  : nullptr;
    for (size_t i = 0; i < rendered.size(); ++i) {
        if (!rendered[i]) continue;
        if (surface) {
            // Copies the pixels with their alpha; blending them onto the transparent surface would
            // change the soft edges of the glyphs.
            SDL_SetSurfaceBlendMode(rendered[i], SDL_BLENDMODE_NONE);
            SDL_Rect place{0, static_cast<int>(i) * skip, rendered[i]->w, rendered[i]->h};
            SDL_BlitSurface(rendered[i], nullptr, surface, &place);
        }
        // Runs even when there is no target surface, or the rendered lines would leak.
        SDL_FreeSurface(rendered[i]);
    }
    return surface;
}

SDL_Texture* renderText(SDL_Renderer* renderer, TTF_Font* font,
                        const std::vector<TTF_Font*>& fallbacks, const std::string& text,
                        uint32_t colour, int wrap) {
    if (!font || !renderer) return nullptr;
    const SDL_Color sdl{colourRed(colour), colourGreen(colour), colourBlue(colour),
                        colourAlpha(colour)};
    SDL_Surface* surface = wrap > 0 ? renderWrapped(font, fallbacks, text, sdl, wrap)
                                    : platform::renderRuns(font, fallbacks, text, sdl);
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    return texture;
}

// Bypasses the width cache, so the many parts that a layout tries don't fill it.
int measure(const App& app, int fontIndex, const std::string& text) {
    TTF_Font* font = fontAt(app.fonts, fontIndex);
    return font ? platform::runsWidth(font, app.fallbackFonts[fontIndex], text) : 0;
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
    // Must come before rendering: a clear afterwards could destroy the texture about to be
    // returned.
    if (textCache.size() > kTextCacheLimit) clearTextCaches();
    SDL_Texture* texture =
        renderText(renderer, font, fallbacksOf(*this, font, fontIndex), text, colour, wrap);
    // A null texture is stored as well, so a text that can't be rendered isn't tried again on
    // every frame.
    textCache.emplace(std::move(key), TextCacheEntry{texture, frameCounter});
    return texture;
}

// Returns the width drawn, 0 when nothing was; drawHeader places the clock to the left of the
// battery text with it. With align 1, x is the centre, with 2 the right end: x = 1240 and a width
// of 100 start at 1140.
int App::drawText(int fontIndex, const std::string& text, int x, int y, uint32_t colour, int align,
                  int wrap) {
    if (text.empty() || colourAlpha(colour) == 0) return 0;
    // Rendered opaque whatever the alpha, so a fading text reuses one cached texture instead of
    // adding one for each alpha step.
    SDL_Texture* texture =
        textTexture(fontAt(fonts, fontIndex), fontIndex, text, withAlpha(colour, 255), wrap);
    if (!texture) return 0;
    int w = 0, h = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0) return 0;
    const int left = align == 1 ? x - w / 2 : align == 2 ? x - w : x;
    SDL_SetTextureAlphaMod(texture, colourAlpha(colour));
    const SDL_Rect target{left, y, w, h};
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    // The texture is shared through the cache, and drawButtonHints copies such textures without
    // setting an alpha of its own.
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
    const int width = measure(*this, fontIndex, text);
    widthCache.emplace(std::move(key), width);
    return width;
}

// At least 1, since linesIn divides by it.
int App::lineHeight(int fontIndex) {
    TTF_Font* font = fontAt(fonts, fontIndex);
    return font ? std::max(TTF_FontLineSkip(font), 1) : 1;
}

// With a font height of 30, a line distance of 34 and 100 pixels, 1 + 70 / 34 = 3 lines, which
// take 2 * 34 + 30 = 98. A box too low for one line still counts as one.
int App::linesIn(int fontIndex, int height) {
    TTF_Font* font = fontAt(fonts, fontIndex);
    if (!font) return 1;
    // The last line needs the font's whole height, the others their line distance.
    return std::max(1, 1 + (height - TTF_FontHeight(font)) / lineHeight(fontIndex));
}

const std::vector<std::string>& App::textLines(int fontIndex, const std::string& text, int width,
                                               int maxLines) {
    // The width is not part of the key: each layout records the widest part that fitted and the
    // narrowest that didn't, so one layout can serve a range of widths.
    std::string key = std::to_string(fontIndex) + "|" + std::to_string(maxLines) + "|" + text;
    auto found = lineCache.find(key);
    if (found != lineCache.end()) {
        for (const TextLayout& layout : found->second) {
            if (layout.holdsFor(width)) return layout.lines;
        }
    } else {
        // Cleared before the insertion, so that `found` points at an entry that stays.
        if (lineCache.size() > kLineCacheLimit) lineCache.clear();
        found = lineCache.emplace(std::move(key), std::deque<TextLayout>{}).first;
    }
    // A text shown in boxes of several widths keeps the layouts of the last few (in a deque, so
    // that the lines a caller holds stay where they are).
    std::deque<TextLayout>& layouts = found->second;
    // The layout made first goes first; a hit doesn't move a layout back in the queue.
    if (layouts.size() >= kLayoutsPerText) layouts.pop_front();
    layouts.push_back(layOutText(text, width, maxLines, [&](const std::string& line) {
        return measure(*this, fontIndex, line);
    }));
    return layouts.back().lines;
}

// Whether no word, taken between spaces, tabs and line feeds, is wider than the line. Blanks in a
// row give empty words, which are skipped, and a text without words fits.
bool App::wordsFit(int fontIndex, const std::string& text, int width) {
    const TextMeasure measure = [&](const std::string& part) { return textWidth(fontIndex, part); };
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of(" \t\n", at);
        if (end == std::string::npos) end = text.size();
        if (end > at && !fitsOneLine(text.substr(at, end - at), width, measure)) return false;
        at = end + 1;
    }
    return true;
}

int App::textBoxHeight(int fontIndex, const std::string& text, int width, int maxLines) {
    const int lines = static_cast<int>(textLines(fontIndex, text, width, maxLines).size());
    TTF_Font* font = fontAt(fonts, fontIndex);
    if (lines == 0 || !font) return 0;
    return (lines - 1) * lineHeight(fontIndex) + TTF_FontHeight(font);
}

// The first line of a one-line layout, so it ends in an ellipsis when the text needs more room.
// Empty when the text has no words or not even the ellipsis fits.
std::string App::fitText(int fontIndex, const std::string& text, int width) {
    const std::vector<std::string>& lines = textLines(fontIndex, text, width, 1);
    return lines.empty() ? std::string() : lines.front();
}

// A height of 0 or less means one line. Returns the distance from y to the bottom of the last line
// that drew something, so empty lines count only when a drawn one follows.
int App::drawTextBox(int fontIndex, const std::string& text, int x, int y, int width, int height,
                     uint32_t colour, int align) {
    if (text.empty() || colourAlpha(colour) == 0 || width <= 0) return 0;
    const int maxLines = height > 0 ? linesIn(fontIndex, height) : 1;
    const std::vector<std::string>& lines = textLines(fontIndex, text, width, maxLines);
    const int anchor = align == 1 ? x + width / 2 : align == 2 ? x + width : x;
    const int skip = lineHeight(fontIndex);
    int drawn = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int top = y + static_cast<int>(i) * skip;
        if (drawText(fontIndex, lines[i], anchor, top, colour, align) > 0) {
            TTF_Font* font = fontAt(fonts, fontIndex);
            drawn = top - y + (font ? TTF_FontHeight(font) : skip);
        }
    }
    return drawn;
}

// The keys name a font by its index, not by the font itself, so after a slot gets another font the
// old entries would still be found unless this has run.
void App::clearTextCaches() {
    for (auto& [key, entry] : textCache) {
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    }
    textCache.clear();
    widthCache.clear();
    lineCache.clear();
}

// The slots become null, so later calls find no font instead of a closed one. Each font must stand
// in one place only, or it would be closed twice.
void App::closeFonts() {
    for (TTF_Font*& font : fonts) {
        if (font) TTF_CloseFont(font);
        font = nullptr;
    }
    for (std::vector<TTF_Font*>& list : fallbackFonts) {
        for (TTF_Font* font : list) TTF_CloseFont(font);
        list.clear();
    }
}

// Visits a bounded number of entries per call and goes on from there in the next: 640 entries with
// nothing to evict take ten calls for a full round.
void App::trimTextCache() {
    if (textCache.size() < kTextTrimFloor) return;
    // The cursor is a key and not an iterator, since its entry may be gone by now; lower_bound
    // then gives the next one in order.
    auto entry = textCache.lower_bound(textEvictionCursor);
    for (int visit = 0; visit < kTextTrimVisits; ++visit) {
        if (entry == textCache.end()) entry = textCache.begin();
        // An entry stamped in frame 100 is kept through frame 280 and can go from 281 on.
        if (frameCounter - entry->second.stamp > kTextStaleFrames) {
            if (entry->second.texture) SDL_DestroyTexture(entry->second.texture);
            entry = textCache.erase(entry);
        } else {
            ++entry;
        }
        // Without this, the next pass would take begin() of an empty map and read through it.
        if (textCache.empty()) break;
    }
    textEvictionCursor = entry == textCache.end() ? std::string() : entry->first;
}

}  // namespace ui
