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
    int measure(const std::string& part) const { return decide_(part); }
    bool fits(const std::string& part) const { return measure(part) <= width_; }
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
// their widths. Counts are of characters from the span's beginning. From `wordFrom` on the run
// ends with the word that begins there: before a blank or a line feed, and around a CJK
// character, which is a word of its own; so a word's end is found only where a cut needs it.
class Run {
public:
    static constexpr size_t kNoWord = static_cast<size_t>(-1);
    // With `lineFeedsAreBlanks`, a line feed is one of the blanks that an ellipsis drops.
    Run(const std::string& text, Span span, Widths& widths, size_t wordFrom = kNoWord,
        bool lineFeedsAreBlanks = false)
        : text_(text),
          end_(span.end),
          wordFrom_(wordFrom),
          widths_(widths),
          lineFeedsAreBlanks_(lineFeedsAreBlanks) {
        offsets_.push_back(span.begin);
        sums_.push_back(0);
        kept_.push_back(0);
    }

    // Whether the run holds at least `count` characters.
    bool has(size_t count) {
        while (offsets_.size() <= count && !ended_) decodeOne();
        return offsets_.size() > count;
    }
    // The byte offset after the first `count` characters (has(count) was true).
    size_t offset(size_t count) const { return offsets_[count]; }
    // The part of the first `count` characters that is left once the blanks at its end go.
    size_t kept(size_t count) const { return kept_[count]; }
    // The sum of the first `count` characters' widths.
    int sum(size_t count) const { return sums_[count]; }
    // The most characters, at least `least`, whose widths add up to no more than `room` once
    // the blanks at their end go (only those, when `keptOnly`), or the run's whole count.
    size_t guess(int room, size_t least, bool keptOnly = false) {
        size_t count = least;
        while (has(count + 1) && sum(keptOnly ? kept(count + 1) : count + 1) <= room) ++count;
        return count;
    }

private:
    void decodeOne() {
        const size_t at = offsets_.back();
        size_t next = at;
        const char32_t code = at < end_ ? platform::readCodePoint(text_, next) : 0;
        const bool inWord = wordFrom_ != kNoWord && at > wordFrom_;
        // A character that reaches past the end (bytes that only read as one from before
        // the span's end) is not the span's.
        if (at >= end_ || next > end_ || wordEnded_ ||
            (inWord && (isBlank(code) || isCjk(code) || code == '\n'))) {
            ended_ = true;
            return;
        }
        if (at == wordFrom_ && isCjk(code)) wordEnded_ = true;
        const size_t count = offsets_.size();
        sums_.push_back(sums_.back() + widths_.advance(text_, at, next, code));
        offsets_.push_back(next);
        const bool dropped = code == ' ' || code == '\t' || (lineFeedsAreBlanks_ && code == '\n');
        kept_.push_back(dropped ? kept_.back() : count);
    }

    const std::string& text_;
    size_t end_;
    size_t wordFrom_;
    Widths& widths_;
    bool lineFeedsAreBlanks_;
    bool wordEnded_ = false;  // the word was one CJK character
    bool ended_ = false;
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

// Whether the whole run fits on one line, and where it ends when it does. A run whose characters
// add up to well past the line is decided by a beginning of it that doesn't fit, so a long word
// costs no more than a short one.
bool fitsWhole(const std::string& text, Run& run, Widths& widths, size_t& end) {
    const size_t count = run.guess(2 * std::max(widths.width(), 0), 0);
    if (!run.has(count + 1)) {
        end = run.offset(count);
        return widths.fits(text.substr(run.offset(0), end - run.offset(0)));
    }
    const size_t fitting = fittingCharacters(text, run, widths, 0);
    if (run.has(fitting + 1)) return false;
    end = run.offset(fitting);
    return true;
}

int ellipsisWidth(Widths& widths) {
    const std::string ellipsis = kEllipsis;
    size_t at = 0;
    const char32_t code = platform::readCodePoint(ellipsis, at);
    return widths.advance(ellipsis, 0, at, code);
}

// What follows the ellipsis on a cut line: nothing, or the text's end, with the sum of its
// characters' widths.
struct LineEnd {
    std::string text;
    int width = 0;
};

// The line that ends a cut text: as much of text[head] as fits before the ellipsis and what
// follows it, the blanks before the ellipsis dropped (line feeds too, with `lineFeedsAreBlanks`,
// which shows them as blanks); only the ellipsis when nothing more fits, nothing when even it
// doesn't.
std::string ellipsisLine(const std::string& text, Span head, const LineEnd& end,
                         bool lineFeedsAreBlanks, Widths& widths) {
    Run run(text, head, widths, Run::kNoWord, lineFeedsAreBlanks);
    const auto shown = [&](size_t count) {
        std::string part = text.substr(head.begin, run.offset(run.kept(count)) - head.begin);
        if (lineFeedsAreBlanks) std::replace(part.begin(), part.end(), '\n', ' ');
        return part + kEllipsis + end.text;
    };
    if (!widths.fits(shown(0))) return std::string();
    const int room = widths.width() - ellipsisWidth(widths) - end.width;
    const size_t count = largestFitting(
        0, run.guess(room, 0, true), [&](size_t n) { return run.has(n); },
        [&](size_t n) { return widths.fits(shown(n)); });
    return shown(count);
}

bool isDroppedBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// The byte offset at which the character that ends before `at` begins, `floor` at the least.
size_t previousCharacter(const std::string& text, size_t at, size_t floor) {
    size_t back = at - 1;
    while (back > floor && at - back < 4 && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80)
        --back;
    return back;
}

// The line that ends a cut text and keeps the text's end in sight: the end, at most half the
// line, after the ellipsis, and before it as much of text[from..] as fits; the blanks beside the
// ellipsis dropped and line feeds shown as blanks.
std::string middleCutLine(const std::string& text, size_t from, Widths& widths) {
    const int half = (widths.width() - ellipsisWidth(widths)) / 2;
    std::vector<size_t> starts{text.size()};  // starts[n]: where the last n characters begin
    std::vector<int> sums{0};                 // sums[n]: their widths
    const auto has = [&](size_t count) {
        while (starts.size() <= count && starts.back() > from) {
            const size_t begin = previousCharacter(text, starts.back(), from);
            size_t next = begin;
            const char32_t code = platform::readCodePoint(text, next);
            sums.push_back(sums.back() + widths.advance(text, begin, next, code));
            starts.push_back(begin);
        }
        return starts.size() > count;
    };
    const auto ending = [&](size_t count) {
        size_t begin = starts[count];
        while (begin < text.size() && isDroppedBlank(text[begin])) ++begin;
        std::string part = text.substr(begin);
        std::replace(part.begin(), part.end(), '\n', ' ');
        return part;
    };
    size_t guess = 0;
    while (has(guess + 1) && sums[guess + 1] <= half) ++guess;
    const size_t count =
        largestFitting(0, guess, has, [&](size_t n) { return widths.measure(ending(n)) <= half; });
    return ellipsisLine(text, {from, starts[count]}, {ending(count), sums[count]}, true, widths);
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
        while (!full()) {
            const size_t end = paragraph(at);
            if (end >= text_.size()) break;
            at = end + 1;
        }
        return lines_;
    }

private:
    bool full() const { return limit_ > 0 && lines_.size() >= limit_; }

    // Breaks the paragraph that begins at `begin` into lines; the offset of the line feed that
    // ends it, or the text's end.
    size_t paragraph(size_t begin) {
        Span line{begin, begin};
        bool empty = true;
        size_t at = begin;
        while (!full()) {
            // One piece: the blanks before a word, and the word (a single CJK character is one).
            while (at < text_.size()) {
                size_t next = at;
                if (!isBlank(platform::readCodePoint(text_, next))) break;
                at = next;
            }
            if (at == text_.size() || text_[at] == '\n') break;
            if (!empty) {
                Run piece(text_, {line.begin, text_.size()}, widths_, at);
                size_t end = 0;
                if (fitsWhole(text_, piece, widths_, end)) {
                    line.end = at = end;
                    continue;
                }
                lines_.push_back(line);
            }
            line = breakLongWord(at);
            at = line.end;
            empty = false;
        }
        if (!empty) {
            lines_.push_back(line);
        } else if (at < text_.size()) {
            lines_.push_back({begin, begin});  // an empty line between two others
        }
        return at;
    }

    // Pushes the full lines of the word that begins there while it is wider than a line; the
    // part that is left is returned.
    Span breakLongWord(size_t begin) {
        while (!full()) {
            Run run(text_, {begin, text_.size()}, widths_, begin);
            const size_t count = fittingCharacters(text_, run, widths_, 1);
            if (!run.has(count + 1)) return {begin, run.offset(count)};  // the rest fits
            lines_.push_back({begin, run.offset(count)});
            begin = run.offset(count);
        }
        return {begin, begin};
    }

    const std::string& text_;
    size_t limit_;
    Widths& widths_;
    std::vector<Span> lines_;
};

// With `keepEnd`, a cut text keeps its end on its last line (middleCutLine).
std::vector<std::string> wrapLines(const std::string& text, int maxLines, Widths& widths,
                                   bool keepEnd = false) {
    const std::vector<Span> spans = LineBreaker(text, maxLines, widths).lines();
    std::vector<std::string> lines;
    for (const Span& span : spans) lines.push_back(text.substr(span.begin, span.end - span.begin));
    if (maxLines > 0 && static_cast<int>(lines.size()) > maxLines) {
        lines.resize(maxLines);
        const size_t from = spans[maxLines - 1].begin;
        lines.back() = keepEnd ? middleCutLine(text, from, widths)
                               : ellipsisLine(text, {from, text.size()}, {}, true, widths);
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

bool fitsOneLine(const std::string& text, int width, const TextMeasure& measure) {
    Widths widths(measure, measure, width);
    Run run(text, {0, text.size()}, widths);
    size_t end = 0;
    return fitsWhole(text, run, widths, end);
}

std::string fitLine(const std::string& text, int width, const TextMeasure& measure) {
    if (fitsOneLine(text, width, measure)) return text;
    Widths widths(measure, measure, width);
    return ellipsisLine(text, {0, text.size()}, {}, false, widths);
}

std::vector<std::string> wrapKeepingEnd(const std::string& text, int width, int maxLines,
                                        const TextMeasure& measure) {
    Widths widths(measure, measure, width);
    return wrapLines(text, maxLines, widths, true);
}

}  // namespace ui
