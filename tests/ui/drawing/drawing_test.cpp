// The drawing primitives checked by their pixels on the software renderer.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ui/software_screen.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/draw_caches.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/settings/display_options.h"

namespace {

using namespace ui;

constexpr uint32_t kBlack = packedColour(0, 0, 0);
constexpr uint32_t kRed = packedColour(200, 40, 30);

// Gives each test a fresh software screen and an App that draws on it. displayOptions is shared by
// the whole process, so TearDown resets it even after a failed ASSERT. screen is declared before
// app so that app is destroyed first, while the renderer it uses still exists.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override { app.renderer = screen.renderer(); }
    void TearDown() override { displayOptions = DisplayOptions{}; }
    qxtest::SoftwareScreen screen;
    App app;
};

TEST_F(Drawing, RoundedPanelHasSoftCornersAndFullEdges) {
    app.fillRoundRect(100, 100, 200, 100, 20, kRed);
    // The box covers x 100 to 299 and y 100 to 199, and its first corner disc is centred at (120,
    // 120). (104, 104) is about 22 px from there, beyond the radius of 20, and (110, 110) about 13
    // px.
    EXPECT_EQ(screen.at(100, 100), kBlack);  // the corner's outside
    EXPECT_EQ(screen.at(104, 104), kBlack);
    EXPECT_EQ(screen.at(299, 199), kBlack);
    EXPECT_EQ(screen.at(110, 110), kRed);  // inside the corner disc
    EXPECT_EQ(screen.at(200, 150), kRed);
    EXPECT_EQ(screen.at(100, 150), kRed);  // edge midpoints
    EXPECT_EQ(screen.at(299, 150), kRed);
    EXPECT_EQ(screen.at(200, 100), kRed);
    EXPECT_EQ(screen.at(200, 199), kRed);
    EXPECT_EQ(screen.at(300, 150), kBlack);  // just outside
    EXPECT_EQ(screen.at(200, 200), kBlack);
    // The anti-aliased edge is neither background nor full colour.
    const uint32_t edge = screen.at(105, 106);
    // This pixel's centre is 19.8 px from the disc's centre, so the radius of 20 cuts through the
    // pixel.
    EXPECT_NE(edge, kBlack);
    EXPECT_NE(edge, kRed);
}

TEST_F(Drawing, RoundedPanelRadiusRules) {
    // Radius 22 on a 40 x 20 box uses 10: the top strip starts 10 px in, the middle is empty.
    app.fillRoundRect(400, 100, 40, 20, 22, kRed);
    EXPECT_EQ(screen.at(400, 100), kBlack);
    EXPECT_EQ(screen.at(410, 100), kRed);
    EXPECT_EQ(screen.at(401, 110), kRed);
    // Radius 0 is a plain rectangle; alpha 0 draws nothing.
    app.fillRoundRect(500, 100, 40, 20, 0, kRed);
    app.fillRoundRect(600, 100, 40, 20, 8, withAlpha(kRed, 0));
    // The screen was already read before these draws, so it is invalidated before it is read
    // again.
    screen.invalidate();
    EXPECT_EQ(screen.at(500, 100), kRed);
    EXPECT_EQ(screen.at(539, 119), kRed);
    EXPECT_EQ(screen.at(620, 110), kBlack);
    // Alpha blends over what is below, corners included.
    app.fillRoundRect(700, 100, 100, 100, 30, packedColour(255, 255, 255, 128));
    screen.invalidate();
    EXPECT_NEAR(colourRed(screen.at(750, 150)), 128, 1);
    // (712, 112) lies inside the corner disc. If the corner and the body overlapped, white would
    // blend twice there and give about 192 instead of 128.
    EXPECT_NEAR(colourRed(screen.at(712, 712 - 600)), 128, 1);
}

TEST_F(Drawing, CornerTextureIsMadeOncePerRadiusAndRenderer) {
    // The cache is shared and may have been used by earlier tests, so only the rise of its counter
    // is compared.
    const int before = cornerTextureCache.made;
    for (int i = 0; i < 5; ++i) app.fillRoundRect(10, 10, 100, 50, 12, kRed);
    app.fillRoundRect(10, 10, 100, 50, 13, kRed);
    EXPECT_EQ(cornerTextureCache.made, before + 2);
    EXPECT_EQ(cornerTextureCache.renderer, screen.renderer());
    {
        qxtest::SoftwareScreen other;
        app.renderer = other.renderer();
        app.fillRoundRect(10, 10, 100, 50, 12, kRed);
        // An SDL texture belongs to the renderer that made it, so radius 12 has to be made again
        // for the second screen.
        EXPECT_EQ(cornerTextureCache.made, before + 3);
        EXPECT_EQ(other.at(50, 30), kRed);
        // The other screen ends with this block, so app must stop using its renderer first.
        app.renderer = screen.renderer();
    }
}

TEST_F(Drawing, CircleFillsItsRadius) {
    const uint32_t green = packedColour(40, 220, 90);
    fillCircle(screen.renderer(), 640, 360, 100, green);
    EXPECT_EQ(screen.at(640, 360), green);
    // The samples stay about 10 px clear of the edge, so its smoothing does not matter: (63, 63)
    // is 89 px out, and (78, 78) below is 110.
    for (const auto& [dx, dy] : {std::pair{90, 0}, {-90, 0}, {0, 90}, {0, -90}, {63, 63}}) {
        EXPECT_EQ(screen.at(640 + dx, 360 + dy), green) << dx << "," << dy;
    }
    for (const auto& [dx, dy] : {std::pair{110, 0}, {-110, 0}, {0, 110}, {0, -110}, {78, 78}}) {
        EXPECT_EQ(screen.at(640 + dx, 360 + dy), kBlack) << dx << "," << dy;
    }
}

TEST_F(Drawing, SparkleHasFourTipsAndThinWaists) {
    const uint32_t white = packedColour(255, 255, 255);
    drawSparkle(screen.renderer(), 300, 400, 60, white);
    // The tips reach 60 px, so points 50 px out along the axes must already be solid.
    for (const auto& [dx, dy] : {std::pair{0, -50}, {50, 0}, {0, 50}, {-50, 0}, {0, 0}}) {
        EXPECT_EQ(screen.at(300 + dx, 400 + dy), white) << dx << "," << dy;
    }
    // 0.6 r along the diagonals lies beyond the 0.3 r waist.
    for (const auto& [dx, dy] : {std::pair{25, -25}, {25, 25}, {-25, 25}, {-25, -25}}) {
        EXPECT_EQ(screen.at(300 + dx, 400 + dy), kBlack) << dx << "," << dy;
    }
}

TEST_F(Drawing, GlowLineFollowsItsSettings) {
    const int y = 300;
    // 0.5 / 0.35 is about 1.43, and 1.43 * 0.35 = 0.5 puts the spark halfway across the 1280 px
    // width.
    const float sparkAtCentre = 0.5f / 0.35f;  // the spark crosses x = 640 then
    displayOptions.vexaLine = false;
    app.drawGlowLine(y, sparkAtCentre, 204, 119, 255, 1);
    for (int x = 0; x < 1280; x += 7) ASSERT_FALSE(screen.lit(x, y)) << x;

    displayOptions.vexaLine = true;
    displayOptions.animations = Animations::Calm;  // the line without its spark
    app.drawGlowLine(y, sparkAtCentre, 204, 119, 255, 0.5f);
    screen.invalidate();
    EXPECT_TRUE(screen.lit(640, y));
    EXPECT_TRUE(screen.lit(330, y));  // half of 640 each side
    // The line runs from 640 - 320 = 320 to 640 + 320 = 960, so the samples at 310 and 970 fall 10
    // px outside it.
    EXPECT_FALSE(screen.lit(310, y));
    EXPECT_FALSE(screen.lit(970, y));
    EXPECT_FALSE(screen.lit(640, y - 8));
    EXPECT_FALSE(screen.lit(640, y + 8));
    // Takes the highest red of nine columns in a row, so the spark's tip need not fall on one
    // exact pixel.
    const auto brightestNearCentre = [&](int row) {
        int most = 0;
        for (int x = 636; x <= 644; ++x) most = std::max<int>(most, colourRed(screen.at(x, row)));
        return most;
    };
    // Without the spark only dim glow reaches 5 px above the line; the same place must exceed 180
    // once the spark is on.
    EXPECT_LT(brightestNearCentre(y - 5), 120);
    // The core is the text colour over the accent: brighter than the outer glow.
    EXPECT_GT(colourGreen(screen.at(640, y)), colourGreen(screen.at(640, y - 6)));

    displayOptions.animations = Animations::Full;  // the spark rises above the line at x = 640
    // Without this the new line would blend over the calm one, and the old light would count
    // towards the brightness.
    screen.clear();
    app.drawGlowLine(y, sparkAtCentre, 204, 119, 255, 0.5f);
    EXPECT_GT(brightestNearCentre(y - 5), 180);  // the spark's upper tip
    // Away from the centre the row stays dim, which shows that the brightness came from the spark
    // and not from the whole line.
    EXPECT_LT(colourRed(screen.at(500, y - 5)), 120);
}

TEST_F(Drawing, BackgroundGradientIsCachedByItsColours) {
    const uint32_t top = packedColour(200, 10, 10);
    app.theme.bgBottom = packedColour(10, 10, 200);
    const int before = gradientCache.made;
    app.drawBackground(top);
    EXPECT_EQ(gradientCache.made, before + 1);
    EXPECT_EQ(screen.at(0, 0), top);
    EXPECT_EQ(screen.at(1279, 0), top);
    // Row 719 is 719/720 of the way down, just short of the bottom colour: blue comes to about 199
    // rather than 200, hence ranges instead of exact values.
    const uint32_t bottomRow = screen.at(640, 719);
    EXPECT_LT(colourRed(bottomRow), 15);
    EXPECT_GT(colourBlue(bottomRow), 190);
    app.drawBackground(top);
    EXPECT_EQ(gradientCache.made, before + 1);
    // One step in a single channel, of the top here and of the bottom below, is enough to need a
    // new gradient.
    app.drawBackground(packedColour(201, 10, 10));
    EXPECT_EQ(gradientCache.made, before + 2);
    app.theme.bgBottom = packedColour(10, 11, 200);
    app.drawBackground(packedColour(201, 10, 10));
    EXPECT_EQ(gradientCache.made, before + 3);
}

TEST_F(Drawing, BackgroundGradientKeyCollisionStillRemakes) {
    // 7919 = 0x1EEF: these two pairs share the key 0 with black over black.
    const uint32_t top = packedColour(0, 0, 0x1E), bottom = packedColour(1, 0, 0xEF);
    // The test means something only while the keys really collide; with different keys the second
    // gradient would be remade anyway.
    ASSERT_EQ(gradientKey(top, bottom), gradientKey(kBlack, kBlack));
    app.theme.bgBottom = kBlack;
    app.drawBackground(kBlack);
    app.theme.bgBottom = bottom;
    app.drawBackground(top);
    // A cache that compared keys alone would show the black gradient here.
    EXPECT_EQ(screen.at(0, 0), top);
    EXPECT_GT(colourBlue(screen.at(0, 719)), 0xE0);
}

TEST_F(Drawing, TextureFillKeepsTheMiddleOfAWideTexture) {
    SDL_Surface* stripes = SDL_CreateRGBSurfaceWithFormat(0, 30, 10, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(stripes, nullptr);
    const uint32_t colours[3] = {packedColour(255, 0, 0), packedColour(0, 255, 0),
                                 packedColour(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        const SDL_Rect band{i * 10, 0, 10, 10};
        SDL_FillRect(stripes, &band,
                     SDL_MapRGBA(stripes->format, colourRed(colours[i]), colourGreen(colours[i]),
                                 colourBlue(colours[i]), 255));
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(screen.renderer(), stripes);
    // The texture has its own copy of the pixels, so the surface can go before anything is drawn.
    SDL_FreeSurface(stripes);
    ASSERT_NE(texture, nullptr);
    // Filling a 100 x 100 box from 30 x 10 scales by 10 to 300 x 100 and keeps the middle 100 px,
    // exactly the green band. All four corners are checked below so that no red or blue shows at
    // the sides.
    app.drawTextureFill(texture, 100, 100, 100, 100);
    // A box of no width must draw nothing.
    app.drawTextureFill(texture, 300, 100, 0, 100);
    for (const auto& [x, y] : {std::pair{100, 100}, {199, 100}, {100, 199}, {199, 199}}) {
        EXPECT_EQ(screen.at(x, y), colours[1]) << x << "," << y;
    }
    EXPECT_EQ(screen.at(300, 150), kBlack);
    SDL_DestroyTexture(texture);
}

TEST_F(Drawing, LogoStaysInItsBox) {
    app.drawLogo(200, 200, 64, 7.7f);
    int inside = 0;
    for (int y = 160; y < 240; ++y) {
        for (int x = 160; x < 240; ++x) {
            // A 64 px logo centred on 200 spans 168 to 231; the box allows one more pixel on each
            // side.
            const bool inBox = x >= 167 && x < 233 && y >= 167 && y < 233;
            if (screen.lit(x, y)) {
                if (!inBox) ADD_FAILURE() << x << "," << y;
                ++inside;
            }
        }
    }
    // Staying in the box would also hold for a logo that drew nothing, so a minimum of lit pixels
    // is required.
    EXPECT_GT(inside, 600);
    EXPECT_EQ(screen.at(200, 200), packedColour(26, 15, 46));  // the dark core
}

}  // namespace
