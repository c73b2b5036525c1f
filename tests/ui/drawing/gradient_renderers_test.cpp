// The background gradient drawn into a real window on a private X display, by the OpenGL
// renderer (Mesa's llvmpipe here) and by the software renderer, frame for frame: both give
// every row the gradient's own colour across the whole width.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"
#include "tests/support/xvfb_server.h"
#include "ui/drawing/colours.h"
#include "ui/media/theme.h"

namespace {

using namespace ui;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr size_t kFramePixels = static_cast<size_t>(kWidth) * kHeight;
constexpr int kFrames = 6;

// The frames the program drew with `renderer`, as packed RGBA (0xAABBGGRR) pixels.
std::vector<uint32_t> drawnFrames(const std::string& display, const std::string& renderer,
                                  const std::string& file) {
    const qxtest::ChildResult result =
        qxtest::runChild({qxtest::testProgram("gradient_frames"), file},
                         {{"DISPLAY", display},
                          {"SDL_VIDEODRIVER", "x11"},
                          {"SDL_RENDER_DRIVER", renderer},
                          {"SDL_FRAMEBUFFER_ACCELERATION", renderer == "software" ? "0" : ""}});
    EXPECT_TRUE(result.exited && result.exitCode == 0) << result.output;
    // The renderer asked for is the one that drew, and every frame made its own gradient but
    // the last, which repeats the one before.
    EXPECT_EQ(result.output, renderer + "\ngradients made: " + std::to_string(kFrames - 1) + "\n");
    const std::string bytes = qxtest::readFile(file);
    std::vector<uint32_t> pixels(bytes.size() / 4);
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    return pixels;
}

TEST(GradientRenderers, OpenGlAndSoftwareDrawTheSameRowsFrameForFrame) {
    qxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok());
    qxtest::TempFolder folder;
    const std::vector<uint32_t> opengl =
        drawnFrames(xvfb.display(), "opengl", folder.path() + "/opengl.rgba");
    const std::vector<uint32_t> software =
        drawnFrames(xvfb.display(), "software", folder.path() + "/software.rgba");
    ASSERT_EQ(opengl.size(), kFramePixels * kFrames);
    ASSERT_EQ(software.size(), kFramePixels * kFrames);

    // The same top colours as the program, in the same order.
    const Theme theme = builtInTheme();
    uint32_t top = theme.bgTop;
    const uint32_t system = scaleColour(packedColour(200, 40, 160), 0.45f);
    for (int frame = 0; frame < kFrames; ++frame) {
        if (frame < kFrames - 1) top = blendColour(top, system, 0.3f);
        int wrongRows = 0;
        for (int y = 0; y < kHeight; ++y) {
            const uint32_t expected =
                withAlpha(blendColour(top, theme.bgBottom, static_cast<float>(y) / kHeight), 255);
            const size_t row = frame * kFramePixels + static_cast<size_t>(y) * kWidth;
            bool same = true;
            for (int x = 0; x < kWidth; ++x) {
                same = same && opengl[row + x] == expected && software[row + x] == expected;
            }
            if (!same) ++wrongRows;
        }
        EXPECT_EQ(wrongRows, 0) << "frame " << frame;
    }
}

}  // namespace
