#pragma once
// The one-line text editor inside the text-input dialog: UTF-8 in and out, edited by code point,
// limited in UTF-16 units so that the UTF-8 form (at most three bytes per unit) fits the answer.
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

class TextEditLine {
public:
    explicit TextEditLine(size_t limitUnits) : limit_(limitUnits) {}

    // Replaces the text (invalid UTF-8 becomes U+FFFD; cut at the limit) and selects all of it.
    void setText(const std::string& utf8);
    // Typed or pasted text at the cursor, in place of a selection; stops at the first character
    // that would pass the limit, and at a line break (the line holds one line).
    void insert(const std::string& utf8);
    void backspace();
    void deleteForward();
    void moveLeft();
    void moveRight();
    void moveHome();
    void moveEnd();

    std::string text() const;
    // The text as shown: every character replaced by `mask` when mask is not 0.
    std::string displayText(char32_t mask) const;
    // The text before the cursor as shown, for placing the caret.
    std::string displayTextBeforeCursor(char32_t mask) const;
    bool allSelected() const { return allSelected_ && !chars_.empty(); }
    size_t cursor() const { return cursor_; }  // in characters
    size_t units() const;                      // UTF-16 units of the text

private:
    size_t limit_;
    std::vector<char32_t> chars_;
    size_t cursor_ = 0;
    bool allSelected_ = false;

    bool takeSelection();  // removes the selected text; true when there was one
};

}  // namespace platform
