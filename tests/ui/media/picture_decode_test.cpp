/*
 * Checks how picture files become surfaces: which ones decode, how tall ones are reduced to 480
 * rows, and which are refused and with what log line. The file tests write under data() and decode
 * the same file through its sdmc: path, while the PictureReduce tests hand surfaces straight to
 * the reducing step. Log checks go through logLinesOf, which opens and closes the global log
 * around the calls it watches, so those calls must run inside it.
 */
#include "ui/media/picture_decode.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/log.h"
#include "platform/picture_header.h"
#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"
#include "tests/ui/media/picture_fixtures.h"

namespace {

using namespace ui;

using qxtest::Rgba;

constexpr Rgba kColour{200, 100, 50, 255};

class PictureDecodeTest : public qxtest::FoldersTest {};

// Builds on solidSurface for its ABGR8888 format, whose bytes lie in memory as r, g, b, a on a
// little-endian machine; the byte writes below depend on that order. The caller owns the surface.
SDL_Surface* filledSurface(int width, int height, const std::function<Rgba(int, int)>& colourAt) {
    SDL_Surface* surface = qxtest::solidSurface(width, height, {0, 0, 0, 0});
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgba c = colourAt(x, y);
            // Rows are stepped by pitch, which SDL may make larger than width x 4.
            uint8_t* p = pixels + y * surface->pitch + x * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    }
    return surface;
}

TEST_F(PictureDecodeTest, DecodesEachFormatAndReducesTallPictures) {
    struct Size {
        int width, height, expectedWidth, expectedHeight;
    };
    // Heights above 480 come down to 480 and the width follows, rounded down but at least 1: 1000
    // x 480 / 1500 = 320, 4000 x 480 / 481 = 3991.7 gives 3991, and 1 x 480 / 2000 = 0.24 gives 1.
    // The 200-row picture keeps its size.
    const Size sizes[] = {
        {1000, 1500, 320, 480}, {4000, 481, 3991, 480}, {1, 2000, 1, 480}, {300, 200, 300, 200}};
    for (const char* extension : {".png", ".jpg", ".bmp"}) {
        for (const Size& size : sizes) {
            const std::string name = "/pictures/" + std::to_string(size.width) + "x" +
                                     std::to_string(size.height) + extension;
            qxtest::writePicture(data() + name, size.width, size.height, kColour);
            SCOPED_TRACE(name);
            SDL_Surface* picture = decodePicture({"sdmc:" + name});
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->w, size.expectedWidth);
            EXPECT_EQ(picture->h, size.expectedHeight);
            // JPEG is lossy; the others must come back exact.
            const int tolerance = std::string(extension) == ".jpg" ? 4 : 0;
            const Rgba centre = qxtest::pixelAt(picture, picture->w / 2, picture->h / 2);
            EXPECT_LE(std::abs(centre.r - kColour.r), tolerance);
            EXPECT_LE(std::abs(centre.g - kColour.g), tolerance);
            EXPECT_LE(std::abs(centre.b - kColour.b), tolerance);
            EXPECT_EQ(centre.a, 255);
            SDL_FreeSurface(picture);
        }
    }
}

TEST(PictureReduce, AveragesEachBoxWeightedByAlpha) {
    // Source pixels alternate between two colours, row by row or column by column.
    struct Case {
        const char* name;
        int width, height;
        bool alternateColumns;
        Rgba even, odd;
        int expectedWidth;
        // Colours are weighted by alpha, while alpha itself is a plain mean. In the first case red
        // is 200 x 255 / (255 + 85) = 150, blue 100 x 85 / 340 = 25 and alpha 340 / 2 = 170. A box
        // whose alphas are all 0 has no weight to divide by and is expected as all zeros.
        Rgba expected;
    };
    // clang-format off
    const Case cases[] = {
        // Two source rows per target row: an opaque red over a faint blue.
        {"alpha-weighted rows", 1, 960, false, {200, 0, 0, 255}, {0, 0, 100, 85},
         1, {150, 0, 25, 170}},
        {"two-column boxes", 960, 960, true, {0, 0, 0, 255}, {200, 200, 200, 255},
         480, {100, 100, 100, 255}},
        {"fully transparent", 3, 1000, false, {255, 255, 255, 0}, {9, 9, 9, 0},
         1, {0, 0, 0, 0}},
        // Mostly one-pixel boxes, the sampled corners among them.
        {"one-pixel boxes, half transparent", 4000, 481, false, {10, 20, 30, 128},
         {10, 20, 30, 128}, 3991, {10, 20, 30, 128}},
        {"one-pixel boxes, transparent", 4000, 481, false, {10, 20, 30, 0}, {10, 20, 30, 0},
         3991, {0, 0, 0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // reducePicture takes over the surface it is given, so only the picture it returns is
        // freed here. The parity of the row or column picks the colour, which puts one of each in
        // every two-row or two-column box.
        SDL_Surface* picture = reducePicture(filledSurface(c.width, c.height, [&c](int x, int y) {
            return (c.alternateColumns ? x : y) % 2 ? c.odd : c.even;
        }));
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->w, c.expectedWidth);
        ASSERT_EQ(picture->h, 480);
        EXPECT_EQ(picture->format->format, SDL_PIXELFORMAT_ABGR8888);
        // The outer rows and columns would show boxes that drift or run past an edge. In a result
        // one column wide both x values are 0.
        for (int y : {0, 239, 479}) {
            for (int x : {0, c.expectedWidth - 1})
                EXPECT_EQ(qxtest::pixelAt(picture, x, y), c.expected);
        }
        SDL_FreeSurface(picture);
    }

    // A picture low enough is used as decoded, format and all.
    SDL_Surface* low = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 24, SDL_PIXELFORMAT_RGB24);
    // A height of exactly 480 is still left alone. The same pointer comes back, so there is one
    // surface and one free.
    EXPECT_EQ(reducePicture(low), low);
    SDL_FreeSurface(low);
    EXPECT_EQ(reducePicture(nullptr), nullptr);
}

TEST(PictureReduce, TallPictureAveragesStayRightBeyondThirtyTwoBitSums) {
    // 270 x 129,600: one target column, boxes of 270 x 270 source pixels. 72,900 x 255 x 255
    // exceeds even an unsigned 32-bit sum.
    SDL_Surface* picture = reducePicture(qxtest::solidSurface(270, 129600, {255, 255, 128, 255}));
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->w, 1);
    ASSERT_EQ(picture->h, 480);
    // The blue sum, 72,900 x 128 x 255 = 2,379,456,000, fits in unsigned 32 bits but not in signed
    // ones, while red and green overflow both.
    for (int y = 0; y < 480; ++y) {
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        ASSERT_EQ(qxtest::pixelAt(picture, 0, y), (Rgba{255, 255, 128, 255})) << "row " << y;
    }
    SDL_FreeSurface(picture);
}

TEST_F(PictureDecodeTest, CorruptTruncatedAndHugePicturesGiveNothing) {
    qxtest::writePicture(data() + "/good.png", 300, 200, kColour);
    qxtest::writePicture(data() + "/good.bmp", 300, 200, kColour);
    qxtest::writePicture(data() + "/wide.png", 16385, 1, kColour);
    const std::string png = qxtest::readFile(data() + "/good.png");
    const std::string bmp = qxtest::readFile(data() + "/good.bmp");
    std::string flipped = png;
    // The file ends with the 12-byte IEND chunk, and before it comes the 4-byte CRC of the image
    // data, so 20 from the end is 4 bytes ahead of that CRC. XOR with a non-zero value is sure to
    // change the byte.
    flipped[flipped.size() - 20] ^= 0x5A;  // inside the image data, so its CRC fails

    struct Case {
        const char* name;
        std::string bytes;
    };
    // A negative BMP height means rows stored top-down, so the last case declares the same 100,000
    // rows as the one before it.
    const Case cases[] = {
        {"empty.png", ""},
        {"garbage.png", std::string(4096, '\x3C')},
        {"truncated.png", png.substr(0, png.size() / 2)},
        {"truncated.bmp", bmp.substr(0, bmp.size() / 2)},
        {"flipped.png", flipped},
        {"huge.png", qxtest::pngDeclaring(100000, 100000)},
        {"huge.jpg", qxtest::jpegDeclaring(65000, 65000)},
        {"huge.bmp", qxtest::bmpDeclaring(100000, 100000)},
        {"huge-top-down.bmp", qxtest::bmpDeclaring(100000, -100000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qxtest::writeFile(data() + "/bad/" + c.name, c.bytes);
        EXPECT_EQ(decodePicture({std::string("sdmc:/bad/") + c.name}), nullptr);
    }
    // Decodable, but wider than the cap allows.
    EXPECT_EQ(decodePicture({"sdmc:/wide.png"}), nullptr);
}

TEST_F(PictureDecodeTest, HeaderSizesOfWrittenPicturesAndTheCap) {
    for (const char* name : {"/a.png", "/a.jpg", "/a.bmp"}) {
        qxtest::writePicture(data() + name, 300, 200, kColour);
        const auto header = platform::readPictureHeader(qxtest::readFile(data() + name));
        ASSERT_TRUE(header) << name;
        EXPECT_EQ(header->width, 300) << name;
        EXPECT_EQ(header->height, 200) << name;
    }

    struct Cap {
        int64_t width, height;
        bool allowed;
    };
    // Two limits meet here. No side may pass 16384, and the area is capped too: 16384 x 4096 =
    // 67,108,864 pixels is allowed, while 8193 x 8192 = 67,117,056 is not, though both its sides
    // are short enough. Zero and negative sides are refused.
    const Cap caps[] = {{1, 1, true},      {16384, 4096, true}, {4096, 16384, true},
                        {16385, 1, false}, {1, 16385, false},   {8193, 8192, false},
                        {0, 100, false},   {100, 0, false},     {-5, 100, false}};
    for (const Cap& cap : caps) {
        EXPECT_EQ(pictureSizeAllowed(cap.width, cap.height), cap.allowed)
            << cap.width << " x " << cap.height;
    }
}

// The log lines written while `run` goes, without their time prefixes.
std::vector<std::string> logLinesOf(const std::string& folder, const std::function<void()>& run) {
    std::filesystem::create_directories(folder);
    platform::openLog(folder);
    run();
    // Closing flushes the lines to disk before they are read back, and clearing the pointer leaves
    // no closed file behind in the global.
    std::fclose(platform::logFile);
    platform::logFile = nullptr;
    std::vector<std::string> lines;
    std::istringstream log(qxtest::readTextFile(folder + "/halvorn.log"));
    for (std::string line; std::getline(log, line);)
        lines.push_back(line.substr(line.find("] ") + 2));
    return lines;
}

TEST_F(PictureDecodeTest, HostilePicturesAreRefusedByTheirHeadersBeforeDecoding) {
    // Each would take gigabytes to decode: a 112-byte SVG of 30000 x 30000, a 35-byte GIF whose
    // screen and image are 65535 x 65535 (GIF is not read at all), and a whole 20000 x 20000 PNG
    // of one colour.
    struct Case {
        const char* name;
        std::string bytes;
        const char* refusal;
    };
    const Case cases[] = {
        {"huge.svg", qxtest::fixture("ui/media/data/huge.svg"),
         "not read (not a PNG, JPEG, BMP or WebP file)"},
        {"huge.gif", qxtest::fixture("ui/media/data/huge.gif"),
         "not read (not a PNG, JPEG, BMP or WebP file)"},
        {"huge.png", qxtest::blackPng(20000, 20000), "too large (PNG, 20000 x 20000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "sdmc:/hostile/" + std::string(c.name);
        qxtest::writeFile(data() + "/hostile/" + c.name, c.bytes);
        // Both entry points run on the same file and their lines are expected in call order:
        // decodePicture logs under the word "picture", loadPicture under the label passed to it.
        const auto lines = logLinesOf(data() + "/logs", [&] {
            EXPECT_EQ(decodePicture({path}), nullptr);
            EXPECT_EQ(loadPicture(path, kBackgroundCap, "theme background"), nullptr);
        });
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "picture " + std::string(c.refusal) + ": " + path,
                             "theme background " + std::string(c.refusal) + ": " + path}));
    }
}

// A WebP decodes on Linux; the Windows edition's picture library has none, and says why.
TEST_F(PictureDecodeTest, AWebPDecodesWhereTheEditionReadsItAndIsLoggedWhereNot) {
    const std::string path = data() + "/covers/Game.webp";
    std::filesystem::create_directories(data() + "/covers");
    const qxtest::ChildResult made =
        qxtest::runChild({"/usr/bin/convert", "-size", "5x4", "xc:#1EA05A", path});
    ASSERT_TRUE(made.exited && made.exitCode == 0) << made.output;
    // Under a cover's .png name: the content, not the name, chooses the decoder.
    std::filesystem::rename(path, data() + "/covers/Game.png");
    // Declared outside the lambda because logLinesOf returns only the lines, and the surface has
    // to outlive the call.
    SDL_Surface* picture = nullptr;
    const auto lines =
        logLinesOf(data() + "/logs", [&] { picture = decodePicture({"sdmc:/covers/Game.png"}); });
#ifdef _WIN32
    EXPECT_EQ(picture, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    // rfind limited to position 0 returns 0 only when the line starts with this text; the reason
    // that follows it is left open.
    EXPECT_EQ(lines[0].rfind("picture not decoded (WebP: ", 0), 0u) << lines[0];
#else
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->w, 5);
    EXPECT_EQ(picture->h, 4);
    EXPECT_TRUE(lines.empty());
#endif
    // SDL_FreeSurface ignores a null pointer, so this also suits the branch where nothing was
    // decoded.
    SDL_FreeSurface(picture);
}

TEST_F(PictureDecodeTest, ContentNotNameChoosesTheDecoderAndTheBackgroundCapIsTighter) {
    // A BMP saved under a cover's .png name decodes as the BMP it is.
    qxtest::writePicture(data() + "/covers/Game.bmp", 3, 2, kColour);
    std::filesystem::rename(data() + "/covers/Game.bmp", data() + "/covers/Game.png");
    SDL_Surface* picture = decodePicture({"sdmc:/covers/Game.png"});
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->w, 3);
    EXPECT_EQ(picture->h, 2);
    EXPECT_EQ(qxtest::pixelAt(picture, 0, 0), kColour);
    SDL_FreeSurface(picture);

    // 8192 x 4096 is a good cover (reduced) but more than a background needs.
    qxtest::writeFile(data() + "/big.png", qxtest::blackPng(8192, 4096));
    const auto lines = logLinesOf(data() + "/logs", [&] {
        SDL_Surface* cover = decodePicture({"sdmc:/big.png"});
        // A failed assertion leaves only the lambda, not the test. The comparison of the lines
        // below then fails as well, because the background picture was never tried.
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cover->h, kPictureHeight);
        SDL_FreeSurface(cover);
        EXPECT_EQ(loadPicture("sdmc:/big.png", kBackgroundCap, "theme background"), nullptr);
    });
    EXPECT_EQ(lines, std::vector<std::string>{
                         "theme background too large (PNG, 8192 x 4096): sdmc:/big.png"});
}

}  // namespace
