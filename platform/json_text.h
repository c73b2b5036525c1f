#pragma once
// The one JSON helper: a scanner that reads one member's value out of a reply or a feed, and the
// quoting of a text into a JSON string literal. No parser: the texts read here are flat enough
// for a key search.
#include <cstddef>
#include <string>

namespace platform {

// The value of the first "key" that begins at or after start and before limit and is followed by
// optional blanks and ':' (a quoted text that is not a member name is passed over); empty when
// there is none. A string value comes back decoded to UTF-8; any other value as its raw text up
// to ',', '}', ']', CR or LF, untrimmed (so "7 }" gives "7 "). The value itself may run past
// limit: start and limit only bound where the key may stand.
std::string jsonValue(const std::string& json, const std::string& key, size_t start = 0,
                      size_t limit = std::string::npos);
// The JSON string literal of a UTF-8 text, quotes included, pure ASCII: '"' and '\' escaped,
// bytes 0x20-0x7F as they are, everything else as \u%04x (surrogate pairs above U+FFFF); each
// byte that is no part of a whole UTF-8 character (readCodePoint) is \ufffd.
std::string jsonQuote(const std::string& text);
// jsonQuote of the text without its bytes below 0x20: for values that must hold no control
// characters, such as a user name or a token.
std::string jsonQuoteSimple(const std::string& text);
// The string literal whose opening quote is at `position`, decoded as jsonValue decodes strings;
// leaves `position` at its closing quote, or at the end of the text when none follows.
std::string jsonString(const std::string& json, size_t& position);

}  // namespace platform
