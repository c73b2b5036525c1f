#include "ui/drawing/text_layout.h"

#include <algorithm>
#include <cstddef>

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

// The byte offsets at which the characters of text[span] begin, and its end.
std::vector<size_t> characterStarts(const std::string& text, Span span) {
    std::vector<size_t> starts;
    size_t at = span.begin;
    while (at < span.end) {
        starts.push_back(at);
        platform::readCodePoint(text, at);
    }
    starts.push_back(span.end);
    return starts;
}

// The most characters of text[span] (at least one) whose text, passed through `shown`, fits.
template <typename Shown>
size_t fittingCharacters(const std::vector<size_t>& starts, int width, const TextMeasure& measure,
                         const Shown& shown, size_t least) {
    size_t low = least, high = starts.size() - 1;  // low fits (or is the floor), high may not
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        if (measure(shown(starts[middle])) <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

std::string trimmedEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

class LineBreaker {
public:
    LineBreaker(const std::string& text, int width, const TextMeasure& measure)
        : text_(text), width_(width), measure_(measure) {}

    std::vector<Span> lines() {
        size_t at = 0;
        while (at <= text_.size()) {
            size_t end = text_.find('\n', at);
            if (end == std::string::npos) end = text_.size();
            paragraph({at, end}, end == text_.size());
            at = end + 1;
        }
        return lines_;
    }

private:
    bool fits(Span span) const {
        return measure_(text_.substr(span.begin, span.end - span.begin)) <= width_;
    }

    void paragraph(Span whole, bool last) {
        Span line{whole.begin, whole.begin};
        bool empty = true;
        size_t at = whole.begin;
        while (at < whole.end) {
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
            if (!empty && fits({line.begin, wordEnd})) {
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
        while (!fits(word)) {
            const std::vector<size_t> starts = characterStarts(text_, word);
            const size_t count = fittingCharacters(
                starts, width_, measure_,
                [&](size_t end) { return text_.substr(word.begin, end - word.begin); }, 1);
            if (starts[count] == word.end) break;
            lines_.push_back({word.begin, starts[count]});
            word.begin = starts[count];
        }
        return word;
    }

    const std::string& text_;
    int width_;
    const TextMeasure& measure_;
    std::vector<Span> lines_;
};

std::string withEllipsis(const std::string& text, int width, const TextMeasure& measure) {
    const std::vector<size_t> starts = characterStarts(text, {0, text.size()});
    const auto shown = [&](size_t end) { return trimmedEnd(text.substr(0, end)) + kEllipsis; };
    if (measure(shown(0)) > width) return std::string();
    return shown(starts[fittingCharacters(starts, width, measure, shown, 0)]);
}

}  // namespace

std::vector<std::string> wrapText(const std::string& text, int width, int maxLines,
                                  const TextMeasure& measure) {
    std::vector<Span> spans = LineBreaker(text, width, measure).lines();
    std::vector<std::string> lines;
    for (const Span& span : spans) lines.push_back(text.substr(span.begin, span.end - span.begin));
    if (maxLines > 0 && static_cast<int>(lines.size()) > maxLines) {
        lines.resize(maxLines);
        std::string rest = text.substr(spans[maxLines - 1].begin);
        for (char& c : rest) {
            if (c == '\n') c = ' ';
        }
        lines.back() = withEllipsis(rest, width, measure);
    }
    return lines;
}

TextLayout layOutText(const std::string& text, int width, int maxLines,
                      const TextMeasure& measure) {
    TextLayout layout;
    layout.lines = wrapText(text, width, maxLines, [&](const std::string& part) {
        const int measured = measure(part);
        if (measured <= width) {
            layout.leastWidth = std::max(layout.leastWidth, measured);
        } else {
            layout.widthBelow = std::min(layout.widthBelow, measured);
        }
        return measured;
    });
    return layout;
}

std::string fitLine(const std::string& text, int width, const TextMeasure& measure) {
    if (measure(text) <= width) return text;
    return withEllipsis(text, width, measure);
}

}  // namespace ui
