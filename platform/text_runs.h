#pragma once
// A text drawn with a list of fonts: every character in the first font that has it, so that a
// title in a script the main font lacks shows its glyphs rather than boxes. Measuring goes
// through the same runs, so widths match what is drawn.
#include <SDL.h>
#include <SDL_ttf.h>

#include <string>
#include <vector>

namespace platform {

// A stretch of a text drawn with one font.
struct FontRun {
    TTF_Font* font = nullptr;
    std::string text;
};

// The text cut into runs: each character goes to the first of `primary` and `fallbacks` that
// has its glyph, one that no font has to `primary`; blanks and line ends stay in the run they
// follow. Empty for an empty text or a null primary.
std::vector<FontRun> fontRuns(TTF_Font* primary, const std::vector<TTF_Font*>& fallbacks,
                              const std::string& text);

// The width of the text on one line, drawn as fontRuns cuts it; 0 when it can't be measured.
int runsWidth(TTF_Font* primary, const std::vector<TTF_Font*>& fallbacks, const std::string& text);

// The text on one line in blended quality, its runs sharing one baseline: an ARGB surface that
// the caller frees, or null. At least as tall as the primary font, taller only when a fallback
// reaches further above or below the baseline.
SDL_Surface* renderRuns(TTF_Font* primary, const std::vector<TTF_Font*>& fallbacks,
                        const std::string& text, SDL_Color colour);

}  // namespace platform
