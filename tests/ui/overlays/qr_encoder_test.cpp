/*
 * Checks a QR encoder from four sides. Texts go through qrEncode, or qrEncodeWithMask for a fixed
 * mask, into a QrImage, whose modules are stored row by row. That image is then drawn to a file
 * and read back by zbarimg, or flattened to a string of 0s and 1s and compared with the output of
 * Python's qrcode. The mask choice is checked against the penalties of all eight masks, and the
 * penalty itself on small hand-made grids. The sample texts are computed, so every run sees the
 * same bytes.
 */
#include "ui/overlays/qr_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"

namespace {

using namespace ui;

// Bytes that exercise every bit position, so that a slip in RS or placement shows.
std::string mixedBytes(size_t length, unsigned seed = 11) {
    std::string text;
    // 37 is odd, so the values run through all 256 before one repeats; the default seed gives 11,
    // 48, 85 and so on.
    for (size_t i = 0; i < length; ++i) text += static_cast<char>((i * 37 + seed) % 256);
    return text;
}

// Cycles through the 94 visible ASCII characters from '!' to '~', without the space. A length of
// 106 therefore ends with the first 12 characters again.
std::string asciiOfLength(size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('!' + i % 94);
    return text;
}

// The symbol as a binary PGM: a four-module light quiet zone, four pixels per module.
void writePgm(const QrImage& image, const std::string& path) {
    constexpr int kQuiet = 4;
    constexpr int kScale = 4;
    // The quiet zone counts on both sides: a 21-module symbol gives (21 + 8) * 4 = 116 pixels.
    const int side = (image.size + 2 * kQuiet) * kScale;
    std::string pixels = "P5\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
    for (int py = 0; py < side; ++py) {
        for (int px = 0; px < side; ++px) {
            // Dividing before subtracting keeps the rounding even: pixels 0 to 15 give -4 to -1,
            // the quiet zone, and pixel 16 is module 0.
            const int x = px / kScale - kQuiet;
            const int y = py / kScale - kQuiet;
            const bool inside = x >= 0 && y >= 0 && x < image.size && y < image.size;
            // The inside test must come first, since quiet-zone coordinates would index outside
            // the modules. A dark module is a zero byte, which is black in a PGM with maximum 255.
            pixels += (inside && image.modules[y * image.size + x]) ? '\0' : '\xFF';
        }
    }
    qxtest::writeFile(path, pixels);
}

// Hex keeps failure messages readable for binary payloads, and lets NUL bytes travel in a
// command-line argument.
std::string hexOf(const std::string& bytes) {
    std::string hex;
    char pair[3];
    for (const char byte : bytes) {
        // Without the cast, a negative char would be sign-extended: 0xFE would print as fffffffe
        // and be cut to "ff" by the three-byte buffer.
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(byte));
        hex += pair;
    }
    return hex;
}

// Row by row from the top left, the same order in which the Python script flattens its matrix.
std::string moduleText(const QrImage& image) {
    std::string text;
    for (const bool module : image.modules) text += module ? '1' : '0';
    return text;
}

TEST(QrEncoder, ZbarReadsBackEveryPayloadByteForByte) {
    struct Case {
        const char* name;
        std::string text;
        int32_t size;
    };
    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
    // The numbered lengths sit on both sides of each size step: 14 bytes still fit 21 modules, 15
    // need 25. The 256 byte values are split into 106 + 106 + 44 because 106 bytes is the largest
    // text accepted. Texts with NUL bytes need an explicit length.
    const Case cases[] = {
        {"empty", "", 21},
        {"pairing link", "https://quorvex.example/pair?code=7K2Q-9XWM&device=linux", 33},
        {"utf-8", "Spielstände \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x8E\xAE",
         29},
        {"binary specials", std::string("\x00\xFE\xFF\x80\"\\\n\x00", 8), 21},
        {"bytes 0-105", allBytes.substr(0, 106), 41},
        {"bytes 106-211", allBytes.substr(106, 106), 41},
        {"bytes 212-255", allBytes.substr(212), 33},
        {"14", asciiOfLength(14), 21},
        {"15", asciiOfLength(15), 25},
        {"26", asciiOfLength(26), 25},
        {"27", asciiOfLength(27), 29},
        {"42", asciiOfLength(42), 29},
        {"43", asciiOfLength(43), 33},
        {"62", asciiOfLength(62), 33},
        {"63", asciiOfLength(63), 37},
        {"84", asciiOfLength(84), 37},
        {"85", asciiOfLength(85), 41},
        {"106", asciiOfLength(106), 41},
    };
    qxtest::TempFolder folder;
    for (const auto& c : cases) {
        QrImage image;
        ASSERT_TRUE(qrEncode(c.text, image)) << c.name;
        EXPECT_EQ(image.size, c.size) << c.name;
        // Fatal, so that writePgm does not go on to index a vector of the wrong length.
        ASSERT_EQ(image.modules.size(), static_cast<size_t>(c.size * c.size)) << c.name;
        const std::string path = folder.path() + "/symbol.pgm";
        writePgm(image, path);
        // --raw drops the symbology prefix and -Sbinary turns off conversion of the data, so the
        // output has to equal the text with nothing added.
        const auto result =
            qxtest::runChild({"/usr/bin/zbarimg", "-q", "--raw", "-Sbinary", "--nodbus", path});
        EXPECT_EQ(result.exitCode, 0) << c.name;
        EXPECT_EQ(hexOf(result.output), hexOf(c.text)) << c.name;
    }
}

TEST(QrEncoder, MatchesPythonQrcodeModuleForModuleForEveryMask) {
    // Debian's interpreter by its full path: another python3 on PATH may not see python3-qrcode.
    const char* script = R"(
import sys, qrcode
from qrcode.util import QRData, MODE_8BIT_BYTE
for case in sys.argv[1:]:
    version, mask, hex = case.split(':')
    code = qrcode.QRCode(version=int(version), error_correction=qrcode.constants.ERROR_CORRECT_M,
                         border=0, mask_pattern=int(mask))
    code.add_data(QRData(bytes.fromhex(hex), mode=MODE_8BIT_BYTE))
    code.make(fit=False)
    print(''.join('1' if module else '0' for row in code.get_matrix() for module in row))
)";
    // The script pins the version with fit=False, so each pair must name the version that
    // qrEncodeWithMask picks for that length; the size check below confirms it.
    const std::pair<int, size_t> versionAndLength[] = {{1, 0},  {1, 14}, {2, 15}, {2, 26},
                                                       {3, 42}, {4, 43}, {4, 62}, {5, 63},
                                                       {5, 84}, {6, 85}, {6, 106}};
    // All 88 symbols (11 pairs by 8 masks) go to one interpreter run, as one argument each.
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    std::vector<std::string> ours;
    for (const auto& [version, length] : versionAndLength) {
        const std::string text = mixedBytes(length, static_cast<unsigned>(length));
        for (int mask = 0; mask < 8; ++mask) {
            QrImage image;
            ASSERT_TRUE(qrEncodeWithMask(text, mask, image));
            ASSERT_EQ(image.size, 4 * version + 17) << length;
            // The expected line and its argument are added together, because the output is matched
            // to them by position alone. An empty text with mask 0 becomes "1:0:", which still
            // splits into three parts.
            ours.push_back(moduleText(image));
            argv.push_back(std::to_string(version) + ":" + std::to_string(mask) + ":" +
                           hexOf(text));
        }
    }
    const auto result = qxtest::runChild(argv);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream lines(result.output);
    std::string line;
    for (size_t i = 0; i < ours.size(); ++i) {
        ASSERT_TRUE(std::getline(lines, line)) << result.output;
        // Eight masks per pair: index 19 is pair 2, version 2 with 15 bytes, and mask 3.
        EXPECT_EQ(ours[i], line) << "version " << versionAndLength[i / 8].first << " length "
                                 << versionAndLength[i / 8].second << " mask " << i % 8;
    }
}

// Scores the finished symbol by copying its modules into a grid of the same size.
int32_t penaltyOf(const QrImage& image) {
    QrGrid grid(image.size);
    grid.modules = image.modules;
    return grid.penalty();
}

TEST(QrEncoder, ChoosesTheMaskOfLowestPenaltyAndTheLowerNumberOnATie) {
    // The bare pairing address scores 567 with masks 0 and 2 alike.
    const std::string tie = "https://quorvex.example/pair?code=";
    const std::string texts[] = {tie,
                                 "",
                                 asciiOfLength(14),
                                 asciiOfLength(26),
                                 asciiOfLength(42),
                                 asciiOfLength(62),
                                 asciiOfLength(84),
                                 asciiOfLength(106),
                                 mixedBytes(50),
                                 mixedBytes(106)};
    for (const auto& text : texts) {
        std::vector<QrImage> masked(8);
        std::vector<int32_t> penalties;
        for (int mask = 0; mask < 8; ++mask) {
            ASSERT_TRUE(qrEncodeWithMask(text, mask, masked[mask]));
            penalties.push_back(penaltyOf(masked[mask]));
        }
        // min_element returns the first of equal minimums, which is exactly the tie rule expected
        // of qrEncode.
        const auto lowest = std::min_element(penalties.begin(), penalties.end());
        // Makes sure that the sample really ties at the lowest score; otherwise the tie rule would
        // go untested without notice.
        if (text == tie) {
            EXPECT_EQ(penalties[0], penalties[2]);
            EXPECT_EQ(lowest - penalties.begin(), 0);
        }
        QrImage chosen;
        ASSERT_TRUE(qrEncode(text, chosen));
        EXPECT_EQ(chosen.modules, masked[lowest - penalties.begin()].modules) << hexOf(text);
        // Encoding the same text again must give the same symbol.
        QrImage again;
        ASSERT_TRUE(qrEncode(text, again));
        EXPECT_EQ(again.modules, chosen.modules);
    }
}

TEST(QrEncoder, RefusesTextsOverCapacityAndLeavesTheImageAlone) {
    QrImage image;
    ASSERT_TRUE(qrEncode(asciiOfLength(106), image));
    // Starting from a valid symbol shows that a refusal neither clears nor partly overwrites the
    // image.
    const QrImage before = image;
    EXPECT_FALSE(qrEncode(asciiOfLength(107), image));
    EXPECT_FALSE(qrEncode(std::string(5000, 'x'), image));
    EXPECT_FALSE(qrEncodeWithMask(asciiOfLength(107), 0, image));
    // Masks run from 0 to 7, so 8 and -1 are the nearest values outside.
    EXPECT_FALSE(qrEncodeWithMask("a", 8, image));
    EXPECT_FALSE(qrEncodeWithMask("a", -1, image));
    EXPECT_EQ(image.size, before.size);
    EXPECT_EQ(image.modules, before.modules);

    // A later, shorter text replaces the whole symbol.
    ASSERT_TRUE(qrEncode("", image));
    EXPECT_EQ(image.size, 21);
    EXPECT_EQ(image.modules.size(), 441u);
}

// A checkerboard scores 0 on every term; each case flips a few modules of one.
TEST(QrEncoder, PenaltyTerms) {
    struct Case {
        const char* name;
        int32_t size;
        bool checkerboard;  // else all modules start as `fill`
        bool fill;
        std::vector<std::pair<int, int>> flips;  // (x, y)
        int32_t penalty;
    };
    // A module of the checkerboard is dark where x + y is even, so flipping (1, 0) and (3, 0)
    // darkens x = 0 to 4 of the top row: a run of 5, scoring 3, with 1 more for each further
    // module. In the balance cases each flip adds one dark module to 50 of 100: 55 % still costs
    // nothing, 56 % costs 10.
    const Case cases[] = {
        {"checkerboard", 10, true, false, {}, 0},
        {"dark run of 5 in a row", 10, true, false, {{1, 0}, {3, 0}}, 3},
        {"light run of 6 in a row", 10, true, false, {{0, 0}, {2, 0}, {4, 0}}, 4},
        {"light run of 6 in a column", 10, true, false, {{0, 0}, {0, 2}, {0, 4}}, 4},
        {"one 2x2 block", 10, true, false, {{1, 0}, {0, 1}}, 3},
        {"finder then four light", 11, true, false, {{3, 0}, {8, 0}, {10, 0}}, 40},
        {"four light then finder", 11, true, false, {{0, 0}, {2, 0}, {7, 0}}, 40},
        {"finder then four light in a column", 11, true, false, {{0, 3}, {0, 8}, {0, 10}}, 40},
        // The light modules would lie outside the symbol: not counted.
        {"finder at the edge", 11, true, false, {{7, 0}}, 0},
        {"55 % dark", 10, true, false, {{1, 0}, {6, 1}, {3, 4}, {8, 5}, {1, 8}}, 0},
        {"56 % dark", 10, true, false, {{1, 0}, {6, 1}, {3, 4}, {8, 5}, {1, 8}, {4, 7}}, 10},
        // 10 lines x 3 + 16 blocks x 3 + balance 90.
        {"all light 5x5", 5, false, false, {}, 168},
        // 12 lines x 4 + 25 blocks x 3 + balance 90.
        {"all dark 6x6", 6, false, true, {}, 213},
    };
    for (const auto& c : cases) {
        QrGrid grid(c.size);
        for (int32_t y = 0; y < c.size; ++y)
            for (int32_t x = 0; x < c.size; ++x)
                grid.modules[y * c.size + x] = c.checkerboard ? (x + y) % 2 == 0 : c.fill;
        // Flips invert what the fill left, so they must come after it.
        for (const auto& [x, y] : c.flips)
            grid.modules[y * c.size + x] = !grid.modules[y * c.size + x];
        EXPECT_EQ(grid.penalty(), c.penalty) << c.name;
    }
}

}  // namespace
