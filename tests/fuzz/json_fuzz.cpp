// The JSON helpers read every reply of the web services and quote what is sent to them.
#include <cstdint>
#include <string>

#include "platform/json_text.h"
#include "platform/utf8.h"
#include "tests/fuzz/fuzz_folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* key : {"a", "tag_name", "error", "browser_download_url", ""}) {
        platform::jsonValue(text, key);
        platform::jsonValue(text, key, size / 2, size - size / 4);
    }
    for (size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 1)) {
        size_t position = at;
        platform::jsonString(text, position);
        qxfuzz::check(position <= text.size(), "a string ends inside the text");
        if (position == text.size()) break;
        at = position;
    }

    // A quoted text is pure ASCII and reads back as the text, each byte that is no part of a
    // whole UTF-8 character as U+FFFD.
    const std::string literal = platform::jsonQuote(text);
    for (const char c : literal) qxfuzz::check(static_cast<unsigned char>(c) < 0x80, "ASCII");
    std::string expected;
    for (const char32_t code : platform::decodeUtf8(text)) platform::appendUtf8(expected, code);
    qxfuzz::check(platform::jsonValue("{\"k\":" + literal + "}", "k") == expected,
                  "a quoted text reads back");
    return 0;
}
