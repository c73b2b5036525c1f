#include "platform/json_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/utf8.h"

namespace platform {

namespace {

bool isJsonBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isRawValueEnd(char c) {
    return c == ',' || c == '}' || c == ']' || c == '\r' || c == '\n';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hexadecimal digits at `at`, when all four are there.
bool readHex4(const std::string& text, size_t at, uint32_t& value) {
    if (at + 4 > text.size()) return false;
    value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) return false;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return true;
}

// The string whose text begins at `i` (just past its opening quote), up to the next unescaped
// quote or the end of the text; `i` is left there.
std::string decodeString(const std::string& json, size_t& i) {
    std::string out;
    while (i < json.size() && json[i] != '"') {
        if (json[i] != '\\') {
            out += json[i++];
            continue;
        }
        if (i + 1 >= json.size()) {
            i = json.size();  // a backslash that escapes nothing ends the text
            break;
        }
        const char escaped = json[i + 1];
        uint32_t unit = 0;
        if (escaped == 'u' && readHex4(json, i + 2, unit)) {
            i += 6;
            uint32_t low = 0;
            // Only a low surrogate completes a pair; anything else after a high surrogate is a
            // character of its own, not half of an invented code point.
            if (unit >= 0xD800 && unit <= 0xDBFF && json.compare(i, 2, "\\u") == 0 &&
                readHex4(json, i + 2, low) && low >= 0xDC00 && low <= 0xDFFF) {
                unit = (unit - 0xD800) * 1024 + low + 0x2400;
                i += 6;
            }
            // A lone surrogate comes out in its own three-byte form, as the replies' readers
            // have always had it.
            appendUtf8(out, unit);
            continue;
        }
        switch (escaped) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            default:
                out += escaped;
                break;
        }
        i += 2;
    }
    return out;
}

void appendEscape(std::string& out, uint32_t unit) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit & 0xFFFF));
    out += escape;
}

}  // namespace

std::string jsonValue(const std::string& json, const std::string& key, size_t start, size_t limit) {
    const std::string quoted = "\"" + key + "\"";
    size_t colon = std::string::npos;
    // A quoted text that no ':' follows is a value (a file named "rev", say), not the member.
    for (size_t from = start;;) {
        const size_t found = json.find(quoted, from);
        if (found == std::string::npos || found >= limit) return "";
        size_t after = found + quoted.size();
        while (after < json.size() && isJsonBlank(json[after])) ++after;
        if (after < json.size() && json[after] == ':') {
            colon = after;
            break;
        }
        from = found + 1;
    }
    size_t value = colon + 1;
    while (value < json.size() && isJsonBlank(json[value])) ++value;
    if (value >= json.size()) return "";
    if (json[value] == '"') {
        ++value;
        return decodeString(json, value);
    }
    size_t end = value;
    while (end < json.size() && !isRawValueEnd(json[end])) ++end;
    return json.substr(value, end - value);
}

std::string jsonQuote(const std::string& text) {
    std::string out = "\"";
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
            ++i;
        } else if (byte >= 0x20 && byte <= 0x7F) {
            out += static_cast<char>(byte);
            ++i;
        } else if (byte < 0x20) {
            appendEscape(out, byte);
            ++i;
        } else {
            // A byte that is no part of a whole character becomes U+FFFD on its own, and what
            // follows it is read again: a quote after a cut character still gets its escape.
            const char32_t code = readCodePoint(text, i);
            if (code < 0x10000) {
                appendEscape(out, code);
            } else {
                appendEscape(out, 0xD800 + ((code - 0x10000) >> 10));
                appendEscape(out, 0xDC00 + (code & 0x3FF));
            }
        }
    }
    out += '"';
    return out;
}

std::string jsonQuoteSimple(const std::string& text) {
    std::string printable;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20) printable += c;
    }
    return jsonQuote(printable);
}

std::string jsonString(const std::string& json, size_t& position) {
    ++position;
    return decodeString(json, position);
}

}  // namespace platform
