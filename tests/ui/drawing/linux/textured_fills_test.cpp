// The fills over the white texel give the very pixels of SDL's own fills: the session's
// screens and overlays drawn into a real window on a private X display by the OpenGL renderer
// (Mesa's llvmpipe here), once each way, frame for frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"
#include "tests/support/xvfb_server.h"

namespace {

constexpr size_t kFramePixels = 1280 * 720;
const char* const kScenes[] = {"home carousel",    "home grid",         "games, Vexa view",
                               "games, grid view", "games, shelf view", "game options",
                               "settings",         "QR code",           "toast"};
constexpr size_t kSceneCount = sizeof kScenes / sizeof kScenes[0];

std::vector<uint32_t> drawnScenes(const std::string& display, const std::string& fills,
                                  const std::string& file, const std::string& home) {
    const qxtest::ChildResult result =
        qxtest::runChild({qxtest::testProgram("fill_frames"), fills, file},
                         {{"DISPLAY", display}, {"SDL_VIDEODRIVER", "x11"}, {"HOME", home}});
    EXPECT_TRUE(result.exited && result.exitCode == 0) << result.output;
    std::string expected = "opengl\n";
    for (const char* scene : kScenes) expected += std::string(scene) + "\n";
    EXPECT_EQ(result.output, expected);
    const std::string bytes = qxtest::readFile(file);
    std::vector<uint32_t> pixels(bytes.size() / 4);
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    return pixels;
}

TEST(TexturedFills, EveryScreenKeepsEveryPixelOfSdlsOwnFills) {
    qxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok());
    qxtest::TempFolder folder;
    const std::vector<uint32_t> plain =
        drawnScenes(xvfb.display(), "plain", folder.path() + "/plain.rgba", folder.path());
    const std::vector<uint32_t> textured =
        drawnScenes(xvfb.display(), "textured", folder.path() + "/textured.rgba", folder.path());
    ASSERT_EQ(plain.size(), kFramePixels * kSceneCount);
    ASSERT_EQ(textured.size(), kFramePixels * kSceneCount);
    for (size_t scene = 0; scene < kSceneCount; ++scene) {
        size_t apart = 0, lit = 0;
        for (size_t i = scene * kFramePixels; i < (scene + 1) * kFramePixels; ++i) {
            apart += plain[i] != textured[i];
            lit += (plain[i] & 0xFFFFFF) != 0;
        }
        EXPECT_EQ(apart, 0u) << kScenes[scene];
        // A frame that drew nothing would pass the comparison too.
        EXPECT_GT(lit, kFramePixels / 2) << kScenes[scene];
    }
}

}  // namespace
