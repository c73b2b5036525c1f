/*
 * Loads font files into static buffers and hands out pointers into them. Both systemFont and
 * fallbackFonts read through readFontFile, each under its own mutex, so one caller at a time does
 * the loading.
 */
#include "platform/system_font.h"

#include <mutex>

#include "platform/data_paths.h"
#include "platform/platform_names.h"
#include "platform/whole_file.h"

namespace platform {

std::vector<std::string> systemFontCandidates() {
    return {kRegularFontFile, kSystemFontFallback};
}

bool readFontFile(const std::vector<std::string>& candidates, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // The first candidate that opens as a font file is the font, whole or not at all.
    for (const std::string& candidate : candidates) {
        std::string text;
        const FileRead read = readWholeFile(candidate, text, kFontFileBytes);
        // Only a candidate that gave nothing passes the turn to the next; one that opened but came
        // back short ends the search with bytes empty.
        if (nothingRead(read)) continue;
        if (read == FileRead::whole) bytes.assign(text.begin(), text.end());
        break;
    }
    return !bytes.empty();
}

const std::vector<FontData>& fallbackFonts() {
    static std::mutex mutex;
    static std::vector<std::vector<uint8_t>> files;
    static std::vector<FontData> fonts;
    static bool read = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (!read) {
        // Set before the loop, so fonts that fail to load are not tried again.
        read = true;
        for (const char* path : kFallbackFontFiles) {
            std::vector<uint8_t> bytes;
            if (readFontFile({path}, bytes)) files.push_back(std::move(bytes));
        }
        for (const std::vector<uint8_t>& bytes : files) {
            fonts.push_back({static_cast<uint32_t>(bytes.size()), bytes.data()});
        }
    }
    return fonts;
}

int systemFont(FontData& out, int type) {
    if (type != 0) return 1;
    static std::mutex mutex;
    static std::vector<uint8_t> fontBytes;
    std::lock_guard<std::mutex> lock(mutex);
    // A failed read leaves fontBytes empty, so the next call tries the files again.
    if (fontBytes.empty() && !readFontFile(systemFontCandidates(), fontBytes)) return 1;
    out.size = static_cast<uint32_t>(fontBytes.size());
    out.data = fontBytes.data();
    return 0;
}

}  // namespace platform
