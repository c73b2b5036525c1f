// The SDL libraries' file loaders behind the file shims: they take UTF-8 paths on every system,
// so only the console path is mapped.
#include <SDL2/SDL_mixer.h>
#include <SDL2/SDL_ttf.h>

#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/system_font.h"
#include "platform/whole_file.h"

namespace platform {

// SDL opens the file by its path: a FIFO or a device in its place is turned away first, so that
// the open never waits on one.
TTF_Font* openFont(const char* path, int pointSize) {
    return isPlainFile(path, kFontFileBytes) ? TTF_OpenFont(mapPath(path).c_str(), pointSize)
                                             : nullptr;
}

Mix_Music* loadMusic(const char* path) {
    return isPlainFile(path, kMusicFileBytes) ? Mix_LoadMUS(mapPath(path).c_str()) : nullptr;
}

}  // namespace platform
