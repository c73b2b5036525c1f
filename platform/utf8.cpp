/*
 * Converts between UTF-8 bytes and code points, with one strict reader that decoding and
 * validation both loop over. The reader moves the caller's position forward on every call, by the
 * whole character or by a single byte on a fault, so those loops come to an end on malformed input
 * too.
 */
#include "platform/utf8.h"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

// `at` must lie inside the text. The lead byte gives the length and the first bits, and each
// further byte adds six: E2 82 AC goes 0x2, 0x82, 0x20AC.
char32_t readCodePoint(const std::string& text, size_t& at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    int length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        ++at;
        return kReplacement;
    }
    // A character cut off by the end of the text is a fault, found before any byte past the end is
    // read.
    if (text.size() - at < static_cast<size_t>(length)) {
        ++at;
        return kReplacement;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is passed over, so in E2 41 42 the "A" and "B" are still read
            // after the replacement.
            ++at;
            return kReplacement;
        }
        code = (code << 6) | (next & 0x3F);
    }
    // Refuses overlong forms, such as C0 80 for zero, along with surrogates and values beyond
    // Unicode's range.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++at;
        return kReplacement;
    }
    at += length;
    return code;
}

std::vector<char32_t> decodeUtf8(const std::string& text) {
    std::vector<char32_t> out;
    size_t at = 0;
    while (at < text.size()) out.push_back(readCodePoint(text, at));
    return out;
}

bool isValidUtf8(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = at;
        // A fault moves by one byte; U+FFFD written out takes three.
        if (readCodePoint(text, at) == kReplacement && at - start != 3) return false;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string utf8Cut(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // The text is longer than maxBytes here, so text[end] exists. Cutting 61 E2 82 AC at 3 backs
    // off from AC to E2 and keeps just 61.
    std::size_t end = maxBytes;
    // Back off over continuation bytes (10xxxxxx) to the start of the character they belong to.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace platform
