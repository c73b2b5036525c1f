#pragma once
// One hint of a hint row: the console's button glyph, the text drawn when the glyph font is
// missing (always on the PC), and the label after it.
#include <string>

namespace ui {

struct ButtonHint {
    std::string glyph;     // UTF-8 of one private-use character of the glyph font
    std::string fallback;  // e.g. "(A)"
    std::string label;     // empty: the button alone, with no room for a label
};

// The hint row's top edge: what a screen shows above the hints ends here.
inline constexpr int kHintRowTop = 662;

// The buttons' glyphs (U+E0E0 ...) and fallbacks.
struct ButtonGlyph {
    const char* glyph;
    const char* fallback;
};
inline constexpr ButtonGlyph kGlyphA{"\xEE\x83\xA0", "(A)"};
inline constexpr ButtonGlyph kGlyphB{"\xEE\x83\xA1", "(B)"};
inline constexpr ButtonGlyph kGlyphX{"\xEE\x83\xA2", "(X)"};
inline constexpr ButtonGlyph kGlyphY{"\xEE\x83\xA3", "(Y)"};
inline constexpr ButtonGlyph kGlyphL{"\xEE\x83\xA4", "(L)"};
inline constexpr ButtonGlyph kGlyphR{"\xEE\x83\xA5", "(R)"};
inline constexpr ButtonGlyph kGlyphZL{"\xEE\x83\xA6", "(ZL)"};
inline constexpr ButtonGlyph kGlyphZR{"\xEE\x83\xA7", "(ZR)"};
inline constexpr ButtonGlyph kGlyphPlus{"\xEE\x83\xAF", "(+)"};
inline constexpr ButtonGlyph kGlyphMinus{"\xEE\x83\xB0", "(-)"};

// A hint of the button with the label.
inline ButtonHint buttonHint(const ButtonGlyph& button, const std::string& label) {
    return ButtonHint{button.glyph, button.fallback, label};
}

}  // namespace ui
