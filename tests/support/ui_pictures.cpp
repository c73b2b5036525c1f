/*
 * Gives the UI tests a fixed starting setup and the picture handling for their checks. Pictures
 * are loaded into tightly packed RGB rows, three bytes a pixel, and reading a pixel, or saving a
 * box of the picture, counts on that layout.
 */
#include "tests/support/ui_driver.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>

namespace qxtest {

const char* const kQuietSettings =
    "auto_update=false\n"
    "auto_boxart=false\n"
    "crash_reports=false\n"
    "crash_notice=true\n"
    "account_ask=never\n"
    "animations=2\n"
    "status_bar=false\n"
    "vexa_line=false\n"
    "background_art=false\n";

void writeThreeSystems(UiDriver& driver) {
    driver.writeSystems(
        "Alpha | sdmc:/roms/alpha | /bin/true | bin | rom | #C82828\n"
        "Beta | sdmc:/roms/beta | /bin/true | bin | rom | #28A03C\n"
        "Gamma | sdmc:/roms/gamma | /bin/true | bin | rom | #2850C8\n");
    // These folder names repeat the ends of the sdmc: paths above; change them together.
    for (const char* folder : {"alpha", "beta", "gamma"}) {
        for (const char* game : {"One.bin", "Two.bin"}) {
            driver.writeAppFile(std::string("roms/") + folder + "/" + game, "rom");
        }
    }
}

Rgb Screenshot::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    // In a picture 10 wide, (2, 1) is pixel 12, so its bytes start at 36.
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

bool near(Rgb a, Rgb b, int tolerance) {
    // The tolerance is per channel and inclusive: with 8, a difference of 8 in all three still
    // passes.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

Screenshot readPicture(const std::string& path) {
    Screenshot shot;
    shot.path = path;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    // On failure the shot goes back with only its path filled in.
    if (loaded == nullptr) return shot;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (rgb == nullptr) return shot;
    shot.width = rgb->w;
    shot.height = rgb->h;
    shot.rgb.resize(static_cast<size_t>(rgb->w) * rgb->h * 3);
    for (int y = 0; y < rgb->h; ++y) {
        // SDL may pad a row, so pitch can exceed w * 3; copying row by row drops the padding.
        const auto* row = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch;
        std::copy(row, row + rgb->w * 3, shot.rgb.begin() + static_cast<size_t>(y) * rgb->w * 3);
    }
    SDL_FreeSurface(rgb);
    return shot;
}

bool writePicture(const Screenshot& shot, const std::string& path, int x, int y, int width,
                  int height) {
    // A box may touch the right and bottom edges but not cross them.
    if (!shot.ok() || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > shot.width ||
        y + height > shot.height) {
        return false;
    }
    SDL_Surface* box = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
    if (box == nullptr) return false;
    for (int row = 0; row < height; ++row) {
        const uint8_t* from = shot.rgb.data() + (static_cast<size_t>(y + row) * shot.width + x) * 3;
        std::copy(from, from + width * 3, static_cast<uint8_t*>(box->pixels) + row * box->pitch);
    }
    const bool written = IMG_SavePNG(box, path.c_str()) == 0;
    SDL_FreeSurface(box);
    return written;
}

}  // namespace qxtest
