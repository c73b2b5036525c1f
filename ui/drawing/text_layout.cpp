#include "ui/drawing/text_layout.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

#include "platform/utf8.h"

namespace ui {

namespace {

bool isBlank(char32_t code) {
    return code == ' ' || code == '\t' || code == 0x3000;
}

// Ideographs, kana and their punctuation: text of these scripts has no blanks between words, so
// a line may break between any two of them.
bool isCjk(char32_t code) {
    return (code >= 0x2E80 && code <= 0x2FDF) || (code >= 0x3001 && code <= 0x30FF) ||
           (code >= 0x3400 && code <= 0x4DBF) || (code >= 0x4E00 && code <= 0x9FFF) ||
           (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFF00 && code <= 0xFFEF) ||
           (code >= 0x20000 && code <= 0x2FA1F);
}

// A part of the text by byte offsets.
struct Span {
    size_t begin = 0;
    size_t end = 0;
};

// The two ways a layout measures. Whether a part fits is always the measure of that whole part,
// kerning and all; only where to look for a cut is guessed, from each character's own width,
// measured once, so that a long text is measured around its cuts and nowhere else.
class Widths {
public:
    Widths(const TextMeasure& decide, const TextMeasure& single, int width)
        : decide_(decide), single_(single), width_(width) {}

    int width() const { return width_; }
    bool fits(const std::string& part) const { return decide_(part) <= width_; }
    // The width of the character text[begin, end), whose code point is `code`.
    int advance(const std::string& text, size_t begin, size_t end, char32_t code) {
        const auto known = advances_.find(code);
        if (known != advances_.end()) return known->second;
        const int width = single_(text.substr(begin, end - begin));
        advances_.emplace(code, width);
        return width;
    }

private:
    const TextMeasure& decide_;
    const TextMeasure& single_;
    int width_;
    std::unordered_map<char32_t, int> advances_;
};

// The characters of text[span], decoded only as far as a search asks, with the running sums of
// their widths. Counts are of characters from the span's beginning.
class Run {
public:
    // With `lineFeedsAreBlanks`, a line feed is one of the blanks that an ellipsis drops.
    Run(const std::string& text, Span span, Widths& widths, bool lineFeedsAreBlanks = false)
        : text_(text), end_(span.end), widths_(widths), lineFeedsAreBlanks_(lineFeedsAreBlanks) {
        offsets_.push_back(span.begin);
        sums_.push_back(0);
        kept_.push_back(0);
    }

    // Whether the span holds at least `count` characters.
    bool has(size_t count) {
        while (offsets_.size() <= count && offsets_.back() < end_) decodeOne();
        return offsets_.size() > count;
    }
    // The byte offset after the first `count` characters (has(count) was true).
    size_t offset(size_t count) const { return offsets_[count]; }
    // The part of the first `count` characters that is left once the blanks at its end go.
    size_t kept(size_t count) const { return kept_[count]; }
    // The sum of the first `count` characters' widths.
    int sum(size_t count) const { return sums_[count]; }
    // The most characters, at least `least`, whose widths add up to no more than `room` once
    // the blanks at their end go (only those, when `keptOnly`), or the span's whole count.
    size_t guess(int room, size_t least, bool keptOnly = false) {
        size_t count = least;
        while (has(count + 1) && sum(keptOnly ? kept(count + 1) : count + 1) <= room) ++count;
        return count;
    }

private:
    void decodeOne() {
        size_t next = offsets_.back();
        const char32_t code = platform::readCodePoint(text_, next);
        const size_t count = offsets_.size();
        sums_.push_back(sums_.back() + widths_.advance(text_, offsets_.back(), next, code));
        offsets_.push_back(next);
        const bool dropped = code == ' ' || code == '\t' || (lineFeedsAreBlanks_ && code == '\n');
        kept_.push_back(dropped ? kept_.back() : count);
    }

    const std::string& text_;
    size_t end_;
    Widths& widths_;
    bool lineFeedsAreBlanks_;
    std::vector<size_t> offsets_;  // offsets_[n]: after n characters
    std::vector<int> sums_;        // sums_[n]: the widths of n characters
    std::vector<size_t> kept_;     // kept_[n]: n characters less the blanks at their end
};

// The largest count from `least` on for which fits(count) holds, for a fits that holds up to
// some count and not past it; has(count) says whether there are that many characters. The
// probes begin at the guess (at most the characters known so far) and move away from it in
// doubling steps, so that they stay near the answer however long the text.
template <typename Has, typename Fits>
size_t largestFitting(size_t least, size_t guess, const Has& has, const Fits& fits) {
    size_t low = least;  // fits, or is the floor
    size_t high = 0;     // does not fit or does not exist; 0 while unknown
    if (guess > least) {
        if (fits(guess)) {
            low = guess;
        } else {
            high = guess;
        }
    }
    if (high == 0) {
        for (size_t step = 1;; step *= 2) {
            const size_t probe = low + step;
            if (!has(probe) || !fits(probe)) {
                high = probe;
                break;
            }
            low = probe;
        }
    } else {
        for (size_t step = 1; high - low > step; step *= 2) {
            const size_t probe = high - step;
            if (fits(probe)) {
                low = probe;
                break;
            }
            high = probe;
        }
    }
    while (high - low > 1) {
        const size_t middle = low + (high - low) / 2;
        if (has(middle) && fits(middle)) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

// The most characters of the run, at least `least`, that fit on one line.
size_t fittingCharacters(const std::string& text, Run& run, Widths& widths, size_t least) {
    return largestFitting(
        least, run.guess(widths.width(), least), [&](size_t count) { return run.has(count); },
        [&](size_t count) {
            return widths.fits(text.substr(run.offset(0), run.offset(count) - run.offset(0)));
        });
}

// Whether text[span] fits on one line. A part whose characters add up to well past the line is
// decided by a beginning of it that doesn't fit, so a long word costs no more than a short one.
bool fitsWhole(const std::string& text, Span span, Widths& widths) {
    Run run(text, span, widths);
    const size_t count = run.guess(2 * std::max(widths.width(), 0), 0);
    if (!run.has(count + 1)) return widths.fits(text.substr(span.begin, span.end - span.begin));
    return !run.has(fittingCharacters(text, run, widths, 0) + 1);
}

// The line that ends a cut text: as much of text[from..] as fits before the ellipsis, the blanks
// before it dropped (line feeds too, with `lineFeedsAreBlanks`, which shows them as blanks);
// only the ellipsis when nothing more fits, nothing when even it doesn't.
std::string ellipsisLine(const std::string& text, size_t from, bool lineFeedsAreBlanks,
                         Widths& widths) {
    Run run(text, {from, text.size()}, widths, lineFeedsAreBlanks);
    const auto shown = [&](size_t count) {
        std::string part = text.substr(from, run.offset(run.kept(count)) - from);
        if (lineFeedsAreBlanks) std::replace(part.begin(), part.end(), '\n', ' ');
        return part + kEllipsis;
    };
    if (!widths.fits(kEllipsis)) return std::string();
    const std::string ellipsis = kEllipsis;
    size_t at = 0;
    const char32_t code = platform::readCodePoint(ellipsis, at);
    const int room = widths.width() - widths.advance(ellipsis, 0, at, code);
    const size_t count = largestFitting(
        0, run.guess(room, 0, true), [&](size_t n) { return run.has(n); },
        [&](size_t n) { return widths.fits(shown(n)); });
    return shown(count);
}

class LineBreaker {
public:
    // With maxLines > 0 it stops once it has one line more than that: the lines after it
    // can't show.
    LineBreaker(const std::string& text, int maxLines, Widths& widths)
        : text_(text),
          limit_(maxLines > 0 ? static_cast<size_t>(maxLines) + 1 : 0),
          widths_(widths) {}

    std::vector<Span> lines() {
        size_t at = 0;
        while (at <= text_.size() && !full()) {
            size_t end = text_.find('\n', at);
            if (end == std::string::npos) end = text_.size();
            paragraph({at, end}, end == text_.size());
            at = end + 1;
        }
        return lines_;
    }

private:
    bool full() const { return limit_ > 0 && lines_.size() >= limit_; }

    void paragraph(Span whole, bool last) {
        Span line{whole.begin, whole.begin};
        bool empty = true;
        size_t at = whole.begin;
        while (at < whole.end && !full()) {
            // One piece: the blanks before a word, and the word (a single CJK character is one).
            size_t wordBegin = at;
            while (wordBegin < whole.end) {
                size_t next = wordBegin;
                if (!isBlank(platform::readCodePoint(text_, next))) break;
                wordBegin = next;
            }
            if (wordBegin == whole.end) break;
            size_t wordEnd = wordBegin;
            while (wordEnd < whole.end) {
                size_t next = wordEnd;
                const char32_t code = platform::readCodePoint(text_, next);
                if (isBlank(code)) break;
                if (isCjk(code)) {
                    if (wordEnd == wordBegin) wordEnd = next;
                    break;
                }
                wordEnd = next;
                size_t peek = next;
                if (next < whole.end && isCjk(platform::readCodePoint(text_, peek))) break;
            }
            at = wordEnd;
            if (!empty && fitsWhole(text_, {line.begin, wordEnd}, widths_)) {
                line.end = wordEnd;
                continue;
            }
            if (!empty) lines_.push_back(line);
            line = breakLongWord({wordBegin, wordEnd});
            empty = false;
        }
        if (!empty) {
            lines_.push_back(line);
        } else if (!last) {
            lines_.push_back({whole.begin, whole.begin});  // an empty line between two others
        }
    }

    // Pushes the full lines of a word wider than a line; the part that is left is returned.
    Span breakLongWord(Span word) {
        while (!full()) {
            Run run(text_, word, widths_);
            const size_t count = fittingCharacters(text_, run, widths_, 1);
            if (!run.has(count + 1)) break;  // the rest fits, or is a single character
            lines_.push_back({word.begin, run.offset(count)});
            word.begin = run.offset(count);
        }
        return word;
    }

    const std::string& text_;
    size_t limit_;
    Widths& widths_;
    std::vector<Span> lines_;
};

std::vector<std::string> wrapLines(const std::string& text, int maxLines, Widths& widths) {
    const std::vector<Span> spans = LineBreaker(text, maxLines, widths).lines();
    std::vector<std::string> lines;
    for (const Span& span : spans) lines.push_back(text.substr(span.begin, span.end - span.begin));
    if (maxLines > 0 && static_cast<int>(lines.size()) > maxLines) {
        lines.resize(maxLines);
        lines.back() = ellipsisLine(text, spans[maxLines - 1].begin, true, widths);
    }
    return lines;
}

}  // namespace

std::vector<std::string> wrapText(const std::string& text, int width, int maxLines,
                                  const TextMeasure& measure) {
    Widths widths(measure, measure, width);
    return wrapLines(text, maxLines, widths);
}

TextLayout layOutText(const std::string& text, int width, int maxLines,
                      const TextMeasure& measure) {
    TextLayout layout;
    // Only the parts that decide are kept: the widths of single characters, which only guess,
    // bound nothing.
    const TextMeasure deciding = [&](const std::string& part) {
        const int measured = measure(part);
        if (measured <= width) {
            layout.leastWidth = std::max(layout.leastWidth, measured);
        } else {
            layout.widthBelow = std::min(layout.widthBelow, measured);
        }
        return measured;
    };
    Widths widths(deciding, measure, width);
    layout.lines = wrapLines(text, maxLines, widths);
    return layout;
}

std::string fitLine(const std::string& text, int width, const TextMeasure& measure) {
    Widths widths(measure, measure, width);
    if (fitsWhole(text, {0, text.size()}, widths)) return text;
    return ellipsisLine(text, 0, false, widths);
}

}  // namespace ui
