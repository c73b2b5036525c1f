// The game options overlay drawn by SDL's software renderer into a 1280 x 720 surface.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "library/journal.h"
#include "platform/system_font.h"
#include "tests/ui/game_library_fixture.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/draw_caches.h"
#include "ui/overlays/game_options.h"

namespace {

using namespace ui;

// Each check reads back single pixels of the surface, so the test needs the renderer, a system
// font and a theme set up before the first draw, but no window.
class GameOptionsDrawTest : public qxtest::GameLibraryTest {
protected:
    void SetUp() override {
        GameLibraryTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface_, nullptr);
        ui.renderer = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(ui.renderer, nullptr) << SDL_GetError();
        ASSERT_EQ(platform::systemFont(ui.fontData, 0), 0);
        ASSERT_TRUE(ui.applyTheme(builtInTheme()));
        rom("gba", "Alpha.gba");
        start({gbaSystem("GBA", "gba")});
        select(0, "Alpha");
        ui.gameOptionsOpen = true;
    }
    void TearDown() override {
        // Cached textures belong to the renderer and go before it; fonts are closed while SDL_ttf
        // still runs, and the surface is freed only after the renderer that draws into it.
        ui.clearPictureCache();
        ui.clearTextCaches();
        ui.closeFonts();
        if (ui.renderer) SDL_DestroyRenderer(ui.renderer);
        ui.renderer = nullptr;
        forgetRendererCaches();
        if (surface_) SDL_FreeSurface(surface_);
        TTF_Quit();
        SDL_Quit();
        GameLibraryTest::TearDown();
    }
    uint32_t pixel(int x, int y) {
        // SDL may batch draw calls, so they are flushed before the memory is read. The pitch
        // counts bytes, and RGBA32 puts red, green and blue in bytes 0 to 2 on any byte order.
        SDL_RenderFlush(ui.renderer);
        const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
        const uint8_t* p = row + x * 4;
        return packedColour(p[0], p[1], p[2]);
    }
    void draw() {
        SDL_SetRenderDrawColor(ui.renderer, 0, 0, 0, 255);
        SDL_RenderClear(ui.renderer);
        ui.drawGameOptions();
    }
    // Kept where a person can look at it.
    void save(const std::string& name) {
        const std::string folder = std::string(QX_BUILD_DIR) + "/test-output/game_options";
        std::filesystem::create_directories(folder);
        SDL_RenderFlush(ui.renderer);
        IMG_SavePNG(surface_, (folder + "/" + name + ".png").c_str());
    }
    SDL_Surface* surface_ = nullptr;
};

TEST_F(GameOptionsDrawTest, PanelSelectedRowAndTheNoteColumn) {
    draw();
    // Rows are 70 px apart: this point is at y = 210, in row 1, and the one for row 0 is at y =
    // 140.
    const uint32_t panel = pixel(290, 25 + 124 + 70 - 14 + 5);
    EXPECT_NE(panel, packedColour(0, 0, 0));
    // Row 0 carries the accent highlight; the right column is empty without note or sessions.
    const uint32_t selected = pixel(290, 25 + 124 - 14 + 5);
    EXPECT_GT(colourRed(selected), colourRed(panel) + 20);
    EXPECT_EQ(pixel(1040, 186), packedColour(0, 0, 0));
    save("favourite_row");

    ui.gameOptionsRow = kOptionsOwned;
    // The 29 characters cut off are as many as "sdmc:/config/quorvex/journal/" has; the folder
    // under data() takes their place.
    const std::string journal = data() + "/config/quorvex/journal/" +
                                library::journalDir("sdmc:/roms/gba/Alpha.gba").substr(29);
    qxtest::writeFile(journal + "/note", "Boss at the tower, bring potions");
    qxtest::writeFile(journal + "/1700000000.txt", "600\tPC\n");
    qxtest::writeFile(journal + "/1690000000.txt", "4000\tSwitch\n");
    // The first draw came before these files existed; with the key emptied, the next one looks at
    // the journal again.
    ui.optionsJournalKey.clear();
    draw();
    EXPECT_EQ(ui.optionsSessions.size(), 2u);
    // The highlight has moved: row 0 now has the plain panel colour that row 1 had in the first
    // picture.
    EXPECT_EQ(pixel(290, 25 + 124 - 14 + 5), panel);
    EXPECT_GT(colourRed(pixel(290, 25 + 124 + 70 - 14 + 5)), colourRed(panel) + 20);
    EXPECT_NE(pixel(1040, 186), packedColour(0, 0, 0));
    save("note_and_sessions");
}

}  // namespace
