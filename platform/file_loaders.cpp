// The SDL libraries' file loaders behind the file shims: they take UTF-8 paths on every system,
// so only the console path is mapped.
#include <SDL2/SDL_mixer.h>
#include <SDL2/SDL_ttf.h>

#include "platform/file_shims.h"
#include "platform/path_mapping.h"

namespace platform {

TTF_Font* openFont(const char* path, int pointSize) {
    return TTF_OpenFont(mapPath(path).c_str(), pointSize);
}

Mix_Music* loadMusic(const char* path) {
    return Mix_LoadMUS(mapPath(path).c_str());
}

}  // namespace platform
