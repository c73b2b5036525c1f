#pragma once
// The console's shared system font, on the PC read from a font file: the data folder's own
// font first, else DejaVu Sans; and the fonts that draw the scripts and symbols it lacks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The most bytes a font file is read for: the largest fonts, with every CJK glyph, run to some
// tens of megabytes.
inline constexpr size_t kFontFileBytes = 64 * 1024 * 1024;

struct FontData {
    uint32_t size = 0;
    const uint8_t* data = nullptr;  // owned here, valid until the process ends
};

// Type 0: fills out and returns 0, or returns 1 when no font can be read. The first
// successful read is kept for the process; later calls don't touch the disk. Any other
// type returns 1 and leaves out alone.
int systemFont(FontData& out, int type);
// The files systemFont tries, in order.
std::vector<std::string> systemFontCandidates();
// The bytes of every readable font of kFallbackFontFiles, in that order, read once for the
// process; a file that is missing or read short is left out.
const std::vector<FontData>& fallbackFonts();
// Reads the first candidate that opens as a font file (a regular file of at most kFontFileBytes),
// whole, into bytes; false (bytes empty) when the first that opens is read short or none opens.
bool readFontFile(const std::vector<std::string>& candidates, std::vector<uint8_t>& bytes);

}  // namespace platform
