#include "platform/text_edit_line.h"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

size_t unitsOf(char32_t code) {
    return code >= 0x10000 ? 2 : 1;
}

}  // namespace

std::vector<char32_t> decodeUtf8(const std::string& text) {
    std::vector<char32_t> out;
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        int length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++at;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++at;
            continue;
        }
        int taken = 1;
        while (taken < length && at + taken < text.size() &&
               (static_cast<unsigned char>(text[at + taken]) & 0xC0) == 0x80) {
            code = (code << 6) | (static_cast<unsigned char>(text[at + taken]) & 0x3F);
            ++taken;
        }
        const bool valid = taken == length && code >= minimum && code <= 0x10FFFF &&
                           !(code >= 0xD800 && code <= 0xDFFF);
        out.push_back(valid ? code : kReplacement);
        at += taken;
    }
    return out;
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

void TextEditLine::setText(const std::string& utf8) {
    chars_.clear();
    cursor_ = 0;
    allSelected_ = false;
    insert(utf8);
    allSelected_ = true;
}

bool TextEditLine::takeSelection() {
    if (!allSelected_) return false;
    allSelected_ = false;
    const bool had = !chars_.empty();
    chars_.clear();
    cursor_ = 0;
    return had;
}

void TextEditLine::insert(const std::string& utf8) {
    const std::vector<char32_t> incoming = decodeUtf8(utf8);
    takeSelection();
    size_t used = units();
    for (char32_t code : incoming) {
        if (code == '\r' || code == '\n') break;
        if (code < 0x20 || code == 0x7F) continue;
        if (used + unitsOf(code) > limit_) break;
        chars_.insert(chars_.begin() + static_cast<std::ptrdiff_t>(cursor_), code);
        ++cursor_;
        used += unitsOf(code);
    }
}

void TextEditLine::backspace() {
    if (takeSelection() || cursor_ == 0) return;
    chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(cursor_ - 1));
    --cursor_;
}

void TextEditLine::deleteForward() {
    if (takeSelection() || cursor_ >= chars_.size()) return;
    chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(cursor_));
}

void TextEditLine::moveLeft() {
    if (allSelected_) {
        allSelected_ = false;
        cursor_ = 0;
    } else if (cursor_ > 0) {
        --cursor_;
    }
}

void TextEditLine::moveRight() {
    if (allSelected_) {
        allSelected_ = false;
        cursor_ = chars_.size();
    } else if (cursor_ < chars_.size()) {
        ++cursor_;
    }
}

void TextEditLine::moveHome() {
    allSelected_ = false;
    cursor_ = 0;
}

void TextEditLine::moveEnd() {
    allSelected_ = false;
    cursor_ = chars_.size();
}

std::string TextEditLine::text() const {
    return displayText(0);
}

std::string TextEditLine::displayText(char32_t mask) const {
    std::string out;
    for (char32_t code : chars_) appendUtf8(out, mask != 0 ? mask : code);
    return out;
}

std::string TextEditLine::displayTextBeforeCursor(char32_t mask) const {
    std::string out;
    for (size_t i = 0; i < cursor_ && i < chars_.size(); ++i) {
        appendUtf8(out, mask != 0 ? mask : chars_[i]);
    }
    return out;
}

size_t TextEditLine::units() const {
    size_t total = 0;
    for (char32_t code : chars_) total += unitsOf(code);
    return total;
}

}  // namespace platform
