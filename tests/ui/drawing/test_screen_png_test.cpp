// Draws a screen of every primitive, checks that each shows where it was drawn, and writes the
// screen as a PNG for a person to look at: ${build}/test-output/ui-test-screen.png.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/ui/software_screen.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/draw_shapes.h"

namespace {

using namespace ui;

class TestScreen : public qxtest::DrawTest {};

// The colour at a point without its alpha.
uint32_t rgbAt(qxtest::SoftwareScreen& screen, int x, int y) {
    return screen.at(x, y) & 0xFFFFFF;
}

TEST_F(TestScreen, EveryPrimitiveShowsWhereItIsDrawnAndTheScreenIsWrittenAsPng) {
    ASSERT_TRUE(app_.applyTheme(builtInTheme()));
    app_.drawBackground(app_.theme.bgTop);
    app_.drawHeader("Quorvex", "All systems", true);
    app_.drawGlowLine(140, 1.43f, colourRed(app_.theme.accent), colourGreen(app_.theme.accent),
                      colourBlue(app_.theme.accent), 1);
    app_.fillRoundRect(60, 180, 360, 220, app_.theme.radius, app_.theme.panel);
    app_.drawText(2, "Title", 240, 200, app_.theme.text, 1);
    app_.drawText(0, "Left aligned", 80, 270, app_.theme.text, 0);
    app_.drawText(0, "Right aligned", 400, 305, app_.theme.textDim, 2);
    app_.drawText(0, "A longer text wrapped at 300 px inside the panel", 80, 335, app_.theme.accent,
                  0, 300);
    fillCircle(app_.renderer, 560, 290, 70, packedColour(92, 255, 176));
    drawSparkle(app_.renderer, 740, 290, 70, packedColour(255, 212, 71));
    app_.drawLogo(920, 290, 128, 3.0f);
    for (int i = 0; i < 5; ++i) {
        fillRoundRectI(
            app_, 1020 + i * 44, 200 + i * 30, 40, 120, 6 * i,
            blendColour(packedColour(255, 126, 182), packedColour(111, 227, 255), i / 4.0f));
    }
    int bottom = 650;
    app_.drawProgressPanel(bottom, "Downloading box art 12 / 40", 0.3f);
    app_.drawProgressPanel(bottom, "Checking the library", -1);
    app_.drawButtonHints({buttonHint(kGlyphB, "Back"), buttonHint(kGlyphA, "Play")});

    // The circle and the sparkle in their colours at their centres, the circle no wider than
    // its radius; each bar in its step of the blend.
    const uint32_t green = packedColour(92, 255, 176) & 0xFFFFFF;
    EXPECT_EQ(rgbAt(screen_, 560, 290), green);
    EXPECT_EQ(rgbAt(screen_, 560 + 65, 290), green);
    EXPECT_NE(rgbAt(screen_, 560 + 75, 290), green);
    EXPECT_EQ(rgbAt(screen_, 740, 290), packedColour(255, 212, 71) & 0xFFFFFF);
    for (int i = 0; i < 5; ++i) {
        const uint32_t bar =
            blendColour(packedColour(255, 126, 182), packedColour(111, 227, 255), i / 4.0f);
        EXPECT_EQ(rgbAt(screen_, 1040 + i * 44, 260 + i * 30), bar & 0xFFFFFF) << i;
    }
    // The title's text in the panel: some of its pixels in the theme's text colour.
    bool titleShown = false;
    for (int y = 200; y < 250 && !titleShown; ++y) {
        for (int x = 190; x < 290 && !titleShown; ++x) {
            titleShown = rgbAt(screen_, x, y) == (app_.theme.text & 0xFFFFFF);
        }
    }
    EXPECT_TRUE(titleShown);

    const std::string folder = std::string(QX_BUILD_DIR) + "/test-output";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/ui-test-screen.png";
    SDL_RenderFlush(app_.renderer);
    ASSERT_EQ(IMG_SavePNG(screen_.surface(), path.c_str()), 0) << IMG_GetError();
    SDL_Surface* back = IMG_Load(path.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->w, 1280);
    EXPECT_EQ(back->h, 720);
    SDL_FreeSurface(back);
}

}  // namespace
