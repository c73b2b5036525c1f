#pragma once
// Fitting a text to a width: lines broken between words, the last line that fits ended with an
// ellipsis. Measuring is the caller's, so the rules hold for any font and can be tested alone.
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace ui {

// The width of a text on one line, in px.
using TextMeasure = std::function<int(const std::string&)>;

// "…", which ends a text that was cut.
inline constexpr const char* kEllipsis = "\xE2\x80\xA6";

// The lines of `text` no wider than `width`. Lines break at blanks (the blanks at a break are
// dropped), between two CJK characters and at a line feed; a word is broken only when it alone
// is wider than a line. With maxLines > 0 at most that many lines: when the text needs more,
// the last line holds as much of the rest as fits before the ellipsis. No line for an empty
// text. The cost grows no faster than the text: whether a part fits is the measure of that part,
// but where to cut is found from running sums of each character's width, so only the parts
// around a cut are measured; with maxLines the text is read no further than the line after the
// last and what the ellipsis line holds, so a box costs what it shows, however long the text.
std::vector<std::string> wrapText(const std::string& text, int width, int maxLines,
                                  const TextMeasure& measure);

// The lines of wrapText, but a text that needs more than maxLines keeps its end in sight and gives
// way in its middle: its last line holds the text's end (at most half the line, from a character
// on) after one ellipsis, and before it as much as fits of what follows the lines above. For
// names whose tags are at their end: "Super Long Game Na…(Germany).gba".
std::vector<std::string> wrapKeepingEnd(const std::string& text, int width, int maxLines,
                                        const TextMeasure& measure);

// The lines of wrapText for one width, and the widths that give the very same lines: the rules
// decide only by whether a measured part fits the width, so every width from the widest part
// that fitted up to (not including) the narrowest part that didn't decides alike. A box whose
// width only animates keeps its lines.
struct TextLayout {
    std::vector<std::string> lines;
    int leastWidth = 0;
    int widthBelow = INT_MAX;
    bool holdsFor(int width) const { return leastWidth <= width && width < widthBelow; }
};
TextLayout layOutText(const std::string& text, int width, int maxLines, const TextMeasure& measure);

// Whether the text fits the width on one line. A text far wider is found not to by a beginning of
// it, so it costs what the line holds, not what the text is long.
bool fitsOneLine(const std::string& text, int width, const TextMeasure& measure);

// The text when it fits the width on one line, else its longest beginning that fits with the
// ellipsis after it (only the ellipsis when nothing more fits, nothing when even it doesn't).
std::string fitLine(const std::string& text, int width, const TextMeasure& measure);

}  // namespace ui
