// Draws a screen of every primitive and writes it as a PNG for a person to look at:
// ${build}/test-output/ui-test-screen.png.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/ui/software_screen.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/draw_shapes.h"

namespace {

using namespace ui;

class TestScreen : public qxtest::DrawTest {};

TEST_F(TestScreen, IsWrittenAsPng) {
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
