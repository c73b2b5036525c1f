#include "platform/picture_header.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::PictureFormat;
using platform::readPictureHeader;

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int value : values) out += static_cast<char>(value);
    return out;
}

const std::string kPngStart = bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13});

// An IHDR cut after its two sizes, where the reader stops.
std::string png(int w3, int w2, int w1, int w0, int h3, int h2, int h1, int h0) {
    return kPngStart + "IHDR" + bytes({w3, w2, w1, w0, h3, h2, h1, h0});
}

std::string riff(const std::string& chunk, const std::string& data) {
    return "RIFF" + bytes({0x40, 0, 0, 0}) + "WEBP" + chunk + bytes({0x20, 0, 0, 0}) + data;
}

TEST(PictureHeader, EachFormatsDeclaredSize) {
    struct Case {
        const char* name;
        std::string bytes;
        PictureFormat format;
        int64_t width, height;
    };
    const std::string jpegFrame = bytes({0xFF, 0xC2, 0, 17, 8, 0x01, 0x2C, 0x02, 0x58});
    // clang-format off
    const Case cases[] = {
        {"png", png(0, 0, 1, 44, 0, 0, 0, 200), PictureFormat::png, 300, 200},
        {"png beyond 32-bit ints", png(0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1), PictureFormat::png,
         0xFFFFFFFFll, 1},
        // The frame header after an APP1 block and fill bytes; SOF2 is a progressive frame.
        {"jpeg", bytes({0xFF, 0xD8, 0xFF, 0xE1, 0, 4, 'x', 'y', 0xFF, 0xFF}) + jpegFrame,
         PictureFormat::jpeg, 600, 300},
        {"bmp", "BM" + std::string(12, '\0') + bytes({40, 0, 0, 0, 0x2C, 1, 0, 0, 0xC8, 0, 0, 0}),
         PictureFormat::bmp, 300, 200},
        {"bmp top-down", "BM" + std::string(12, '\0') +
                             bytes({40, 0, 0, 0, 0x2C, 1, 0, 0, 0x38, 0xFF, 0xFF, 0xFF}),
         PictureFormat::bmp, 300, 200},
        {"bmp OS/2", "BM" + std::string(12, '\0') + bytes({12, 0, 0, 0, 0x2C, 1, 0xC8, 0, 1, 0, 24, 0}),
         PictureFormat::bmp, 300, 200},
        {"webp lossy", riff("VP8 ", bytes({0, 0, 0, 0x9D, 0x01, 0x2A, 0x2C, 0xC1, 0xC8, 0x00})),
         PictureFormat::webp, 300, 200},
        {"webp lossless", riff("VP8L", bytes({0x2F, 0x2B, 0x01, 0x32, 0x00})), PictureFormat::webp,
         300, 201},
        {"webp extended", riff("VP8X", bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F, 0x27, 0})),
         PictureFormat::webp, 0x1000000, 10000},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<platform::PictureHeader> header = readPictureHeader(c.bytes);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->format, c.format);
        EXPECT_EQ(header->width, c.width);
        EXPECT_EQ(header->height, c.height);
        // One byte short of the size fields reads nothing.
        EXPECT_FALSE(readPictureHeader(std::string_view(c.bytes).substr(0, c.bytes.size() - 1)));
    }
}

TEST(PictureHeader, OtherFormatsAndBrokenHeadersReadNothing) {
    const std::string jpegStart = bytes({0xFF, 0xD8});
    const std::string cases[] = {
        "",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30000\" height=\"30000\"/>",
        "<?xml version=\"1.0\"?><svg width=\"10\" height=\"10\"/>",
        "II*" + bytes({0, 8, 0, 0, 0}),                              // TIFF
        "P6\n30000 30000\n255\n",                                    // PNM
        bytes({0x0A, 5, 1, 8, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),  // PCX
        "/* XPM */\nstatic char *x[] = {\"30000 30000 1 1\"};",
        png(0, 0, 0, 0, 0, 0, 0, 1),                           // zero width
        kPngStart + "IDAT" + std::string(8, '\1'),             // no IHDR first
        jpegStart + bytes({0xFF, 0xDA, 0, 2}),                 // scan data before any frame
        jpegStart + bytes({0xFF, 0xE0, 0, 1}),                 // a length below its own two bytes
        jpegStart + bytes({0xFF, 0xE0, 0x40, 0}),              // a block running past the end
        jpegStart + bytes({0xFF, 0xC0, 0, 5, 8, 0, 1, 0, 1}),  // a frame header too short
        "BM" + std::string(12, '\0') + bytes({40, 0, 0, 0, 0, 0, 0, 0x80, 1, 0, 0, 0}),
        // A whole GIF of two pixels: its decoder is not trusted with hostile files.
        "GIF89a" +
            bytes({2, 0, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 4, 10, 0, ';'}),
        riff("VP8 ", bytes({0, 0, 0, 0x9D, 0x01, 0x2B, 1, 0, 1, 0})),  // no start code
        riff("VP8L", bytes({0x2E, 0, 0, 0, 0})),                       // no signature
        riff("ANIM", std::string(10, '\1')),
    };
    for (const std::string& c : cases) {
        EXPECT_FALSE(readPictureHeader(c)) << testing::PrintToString(c);
    }
}

}  // namespace
