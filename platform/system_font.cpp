#include "platform/system_font.h"

#include <cstdio>
#include <mutex>

#include "platform/file_shims.h"
#include "platform/platform_names.h"

namespace platform {

std::vector<std::string> systemFontCandidates() {
    return {"sdmc:/config/quorvex/fonts/SpaceGrotesk-Regular.ttf", kSystemFontFallback};
}

bool readFontFile(const std::vector<std::string>& candidates, std::vector<uint8_t>& bytes) {
    bytes.clear();
    FILE* file = nullptr;
    for (const std::string& candidate : candidates) {
        file = openFile(candidate.c_str(), "rb");
        if (file) break;
    }
    if (!file) return false;
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
    if (size > 0 && fseek(file, 0, SEEK_SET) == 0) {
        bytes.resize(static_cast<size_t>(size));
        if (fread(bytes.data(), 1, bytes.size(), file) < bytes.size()) bytes.clear();
    }
    fclose(file);
    return !bytes.empty();
}

int systemFont(FontData& out, int type) {
    if (type != 0) return 1;
    static std::mutex mutex;
    static std::vector<uint8_t> fontBytes;
    std::lock_guard<std::mutex> lock(mutex);
    if (fontBytes.empty() && !readFontFile(systemFontCandidates(), fontBytes)) return 1;
    out.size = static_cast<uint32_t>(fontBytes.size());
    out.data = fontBytes.data();
    return 0;
}

}  // namespace platform
