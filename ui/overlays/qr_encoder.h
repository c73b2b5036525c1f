#pragma once
// QR Code Model 2 symbols for the links the user opens on a phone: byte mode, error-correction
// level M, versions 1 to 6 (21 to 41 modules per side), no quiet zone (the panels add it).
// Pure data: no drawing, no SDL.
#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// A finished symbol. size 0 means no symbol.
struct QrImage {
    int32_t size = 0;
    std::vector<bool>
        modules;  // size x size, row by row from the top-left (y * size + x), 1 = dark
};

// The symbol for the bytes of `text` (taken byte for byte, no character-set indicator), with the
// mask of the lowest penalty. Texts longer than 106 bytes are refused: false, `image` untouched.
bool qrEncode(const std::string& text, QrImage& image);

// The same symbol with mask pattern `mask` (0 to 7) forced in place of the choice by penalty;
// false (image untouched) for a text that is too long or a mask outside 0 to 7.
bool qrEncodeWithMask(const std::string& text, int mask, QrImage& image);

// The encoder's working grid.
struct QrGrid {
    int32_t size = 0;              // 4 x version + 17
    std::vector<bool> modules;     // same order as QrImage::modules, 1 = dark
    std::vector<bool> isFunction;  // finder, separator, timing, alignment, format, dark module

    QrGrid() = default;
    // An all-light grid of `size` x `size` modules without function modules.
    explicit QrGrid(int32_t size);

    // A finder pattern with its separator, centred on (cx, cy), clipped to the grid.
    void drawFinder(int32_t cx, int32_t cy);
    // Both copies of the format information for level M and `mask`, and the dark module.
    void drawFormatBits(int mask);
    // Inverts every non-function module where mask pattern `mask` holds; a second call undoes it.
    void applyMask(int mask);
    // The penalty by which masks are compared: runs, 2 x 2 blocks, finder-like windows, balance.
    int32_t penalty() const;

    bool dark(int32_t x, int32_t y) const { return modules[y * size + x]; }
    // Sets a module and marks it as a function module.
    void setFunction(int32_t x, int32_t y, bool isDark);
};

}  // namespace ui
