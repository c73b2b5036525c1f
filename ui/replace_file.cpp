#include "ui/replace_file.h"

#include <cstdio>

#include "platform/file_shims.h"

bool replaceFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    FILE* file = platform::openFile(temporary.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The close flushes the buffer, so a full disk often shows only here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || platform::renamePath(temporary.c_str(), path.c_str()) != 0) {
        platform::removePath(temporary.c_str());
        return false;
    }
    return true;
}
