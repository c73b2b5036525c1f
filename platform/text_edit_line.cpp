/*
 * Holds a line as code points, with a cursor index and a flag that selects either everything or
 * nothing. Edits first go through takeSelection, which empties a selected line, so typing replaces
 * the selection and a delete key removes it whole. The cursor stays between 0 and the number of
 * characters.
 */
#include "platform/text_edit_line.h"

#include "platform/utf8.h"

namespace platform {

namespace {

size_t unitsOf(char32_t code) {
    return code >= 0x10000 ? 2 : 1;
}

}  // namespace

void TextEditLine::setText(const std::string& utf8) {
    chars_.clear();
    cursor_ = 0;
    allSelected_ = false;
    insert(utf8);
    // Set last, because insert clears the flag through takeSelection.
    allSelected_ = true;
}

bool TextEditLine::takeSelection() {
    if (!allSelected_) return false;
    allSelected_ = false;
    // A selected but empty line counts as no selection, so the caller goes on to its own bounds
    // check.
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
        // Stops rather than skips: with a limit of 5 and 4 units used, U+1F600 needs 2 and ends
        // the insertion, even if one-unit characters follow.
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
    // With everything selected, the key only drops the selection and puts the cursor at the start;
    // moveRight puts it at the end.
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
