/*
 * Cuts UTF-8 text into stretches that one font can draw, then measures or renders those stretches
 * side by side. Both measuring and rendering start from the same cut, which reads one code point
 * at a time and asks the fonts in order for its glyph. No state is kept between calls, and the
 * fonts stay the caller's.
 */
#include "platform/text_runs.h"

#include <algorithm>

#include "platform/utf8.h"

namespace platform {

namespace {

// Blanks and line ends take the current run's font without a glyph lookup, so a space between two
// fallback words doesn't split them into three runs.
bool staysInRun(char32_t code) {
    return code == ' ' || code == '\t' || code == '\n' || code == '\r' || code == 0xA0;
}

TTF_Font* fontFor(TTF_Font* primary, const std::vector<TTF_Font*>& fallbacks, char32_t code) {
    if (TTF_GlyphIsProvided32(primary, code) != 0) return primary;
    for (TTF_Font* font : fallbacks) {
        if (font != nullptr && TTF_GlyphIsProvided32(font, code) != 0) return font;
    }
    return primary;
}

}  // namespace

std::vector<FontRun> fontRuns(TTF_Font* primary, const std::vector<TTF_Font*>& fallbacks,
                              const std::string& text) {
    std::vector<FontRun> runs;
    if (primary == nullptr) return runs;
    size_t at = 0;
    while (at < text.size()) {
        const size_t begin = at;
        const char32_t code = readCodePoint(text, at);
        // A blank at the very start has no run to join, so it is looked up like any other
        // character.
        TTF_Font* font = runs.empty() || !staysInRun(code) ? fontFor(primary, fallbacks, code)
                                                           : runs.back().font;
        if (runs.empty() || runs.back().font != font) runs.push_back({font, std::string()});
        // The bytes are copied as they stand, so the runs joined together give the text back,
        // malformed bytes included.
        runs.back().text.append(text, begin, at - begin);
    }
    return runs;
}

int runsWidth(TTF_Font* primary, const std::vector<TTF_Font*>& fallbacks, const std::string& text) {
    int total = 0;
    for (const FontRun& run : fontRuns(primary, fallbacks, text)) {
        int width = 0;
        if (TTF_SizeUTF8(run.font, run.text.c_str(), &width, nullptr) != 0) return 0;
        total += width;
    }
    return total;
}

SDL_Surface* renderRuns(TTF_Font* primary, const std::vector<TTF_Font*>& fallbacks,
                        const std::string& text, SDL_Color colour) {
    const std::vector<FontRun> runs = fontRuns(primary, fallbacks, text);
    if (runs.empty()) return nullptr;
    // One run in the primary font needs no joining and is rendered directly.
    if (runs.size() == 1 && runs[0].font == primary) {
        return TTF_RenderUTF8_Blended(primary, text.c_str(), colour);
    }
    std::vector<SDL_Surface*> parts;
    // The line takes the largest ascent and the largest depth separately. With a primary of ascent
    // 20 and height 26 and a fallback of ascent 24 and height 29, it is 24 + 6 = 30 high.
    int width = 0, ascent = TTF_FontAscent(primary), below = TTF_FontHeight(primary) - ascent;
    for (const FontRun& run : runs) {
        SDL_Surface* part = TTF_RenderUTF8_Blended(run.font, run.text.c_str(), colour);
        // A failed part is stored too, so that parts[i] still belongs to runs[i].
        parts.push_back(part);
        if (part == nullptr) continue;
        width += part->w;
        ascent = std::max(ascent, TTF_FontAscent(run.font));
        below = std::max(below, TTF_FontHeight(run.font) - TTF_FontAscent(run.font));
    }
    SDL_Surface* line = width > 0 ? SDL_CreateRGBSurfaceWithFormat(0, width, ascent + below, 32,
                                                                   SDL_PIXELFORMAT_ARGB8888)
                                  : nullptr;
    int x = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        SDL_Surface* part = parts[i];
        if (part == nullptr) continue;
        if (line != nullptr) {
            // Copied as they are: blending onto the transparent line would darken the edges.
            SDL_SetSurfaceBlendMode(part, SDL_BLENDMODE_NONE);
            // Lowering each part by the difference in ascent puts the baselines level: an ascent
            // of 20 in a line of 24 starts at y = 4.
            SDL_Rect place{x, ascent - TTF_FontAscent(runs[i].font), part->w, part->h};
            SDL_BlitSurface(part, nullptr, line, &place);
        }
        x += part->w;
        SDL_FreeSurface(part);
    }
    return line;
}

}  // namespace platform
