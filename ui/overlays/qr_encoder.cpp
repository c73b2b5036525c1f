/*
 * Turns a text into a QR code in byte mode at error correction level M, using the smallest of
 * versions 1 to 6 that holds it. The text becomes data codewords, these get error correction and
 * are interleaved, and the bits are laid into a grid around the fixed patterns. Those patterns
 * must be drawn first, because isFunction tells both data placement and masking which modules to
 * leave alone. qrEncode then tries the eight masks and keeps the one with the lowest penalty,
 * while qrEncodeWithMask takes the caller's. Both return false and leave the image as it was when
 * the text is longer than 106 bytes.
 */
#include "ui/overlays/qr_encoder.h"

#include <algorithm>
#include <cstdlib>

namespace ui {

namespace {

constexpr int kMinVersion = 1;
// Raising this takes more than longer tables: from version 7 on, a QR code also carries version
// information and more alignment patterns, which drawFunctionPatterns doesn't draw.
constexpr int kMaxVersion = 6;
// Level M, indexed by version (index 0 unused).
constexpr int kEcCodewordsPerBlock[kMaxVersion + 1] = {0, 10, 16, 26, 18, 24, 16};
constexpr int kBlocks[kMaxVersion + 1] = {0, 1, 1, 1, 2, 2, 4};

// Counts the modules left for data and divides by 8, dropping spare bits. Version 2 has (16 * 2 *
// 10 + 39) / 8 = 359 / 8 = 44 codewords and 7 spare modules. Version 1 stands apart because it has
// no alignment pattern.
int totalCodewords(int version) {
    if (version == 1) return 26;
    return (16 * version * (version + 8) + 39) / 8;
}

// Version 6 holds 172 - 16 * 4 = 108 data codewords.
int dataCodewords(int version) {
    return totalCodewords(version) - kEcCodewordsPerBlock[version] * kBlocks[version];
}

// Multiplication in GF(256) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1.
uint8_t gfMultiply(uint8_t a, uint8_t b) {
    unsigned product = 0;
    unsigned shifted = a;
    for (int bit = 0; bit < 8; ++bit) {
        if (b & (1u << bit)) product ^= shifted;
        shifted <<= 1;
        // An overflow into bit 8 is reduced by the field polynomial, which keeps the value within
        // a byte: 0x80 times 2 gives 0x100, then 0x100 ^ 0x11D = 0x1D.
        if (shifted & 0x100) shifted ^= 0x11D;
    }
    return static_cast<uint8_t>(product);
}

// Coefficients of the product of (x - 2^i), i = 0 .. degree - 1, highest power first;
// the leading 1 is left out.
std::vector<uint8_t> generatorPolynomial(int degree) {
    // Starts as the constant 1 and is multiplied by one factor per round; subtraction is XOR in
    // this field. For degree 2 it goes from {1} to {1, 1} to {1, 3, 2}, and {3, 2} is returned.
    std::vector<uint8_t> poly(1, 1);
    uint8_t root = 1;
    for (int i = 0; i < degree; ++i) {
        std::vector<uint8_t> next(poly.size() + 1, 0);
        for (size_t j = 0; j < poly.size(); ++j) {
            next[j] ^= poly[j];
            next[j + 1] ^= gfMultiply(poly[j], root);
        }
        poly = next;
        root = gfMultiply(root, 2);
    }
    poly.erase(poly.begin());
    return poly;
}

// The remainder of data(x) * x^e divided by the generator: the block's e EC codewords.
std::vector<uint8_t> errorCorrection(const uint8_t* data, size_t count,
                                     const std::vector<uint8_t>& generator) {
    std::vector<uint8_t> remainder(generator.size(), 0);
    for (size_t i = 0; i < count; ++i) {
        // Long division one byte at a time: the factor cancels the leading term, so it must be
        // taken before the remainder is shifted.
        const uint8_t factor = data[i] ^ remainder[0];
        remainder.erase(remainder.begin());
        remainder.push_back(0);
        for (size_t j = 0; j < generator.size(); ++j)
            remainder[j] ^= gfMultiply(generator[j], factor);
    }
    return remainder;
}

// The header takes 4 mode bits and 8 count bits. 14 bytes need 124 bits and fit version 1's 128;
// 15 bytes need 132 and move to version 2. The result 0 means no version is large enough.
int versionFor(size_t length) {
    for (int version = kMinVersion; version <= kMaxVersion; ++version)
        if (static_cast<size_t>(dataCodewords(version)) * 8 >= 4 + 8 + 8 * length) return version;
    return 0;
}

// Mode indicator, count, the bytes, terminator, byte boundary and pad bytes.
std::vector<uint8_t> dataCodewordsFor(const std::string& text, int version) {
    const size_t capacityBits = static_cast<size_t>(dataCodewords(version)) * 8;
    std::vector<bool> bits;
    auto put = [&bits](unsigned value, int width) {
        for (int bit = width - 1; bit >= 0; --bit) bits.push_back((value >> bit) & 1);
    };
    // 4 is the indicator for byte mode. An 8-bit count is enough, as at most 106 bytes fit.
    put(0x4, 4);
    put(static_cast<unsigned>(text.size()), 8);
    for (const char byte : text) put(static_cast<unsigned char>(byte), 8);
    // The version must come from versionFor: with more bits than the capacity, this unsigned
    // subtraction would wrap.
    const size_t terminator = capacityBits - bits.size() < 4 ? capacityBits - bits.size() : 4;
    bits.insert(bits.end(), terminator, false);
    while (bits.size() % 8 != 0) bits.push_back(false);
    // Fills the unused codewords with the standard's two alternating pad bytes. "A" in version 1
    // takes 3 codewords (0x40, 0x14, 0x10), so 13 pad bytes follow.
    for (bool first = true; bits.size() < capacityBits; first = !first) put(first ? 0xEC : 0x11, 8);

    std::vector<uint8_t> codewords(capacityBits / 8, 0);
    // The first bit goes to the highest place of its codeword.
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) codewords[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return codewords;
}

// Splits the data into blocks, adds each block's EC codewords and interleaves them.
std::vector<uint8_t> finalSequence(const std::vector<uint8_t>& data, int version) {
    const int total = totalCodewords(version);
    const int blocks = kBlocks[version];
    const int ecPerBlock = kEcCodewordsPerBlock[version];
    // Blocks that can't be equal differ by one data codeword, the shorter ones first. In the
    // versions used here the division is exact: version 6 has 172 / 4 = 43 codewords a block, 27
    // of data and 16 of error correction.
    const int shortBlocks = blocks - total % blocks;
    const int shortData = total / blocks - ecPerBlock;
    const std::vector<uint8_t> generator = generatorPolynomial(ecPerBlock);

    std::vector<std::vector<uint8_t>> blockData;
    std::vector<std::vector<uint8_t>> blockEc;
    size_t offset = 0;
    for (int b = 0; b < blocks; ++b) {
        const size_t length = shortData + (b < shortBlocks ? 0 : 1);
        blockData.emplace_back(data.begin() + offset, data.begin() + offset + length);
        blockEc.push_back(errorCorrection(blockData.back().data(), length, generator));
        offset += length;
    }

    std::vector<uint8_t> sequence;
    sequence.reserve(total);
    // Takes the first codeword of each block, then the second, and so on, so that damage in one
    // spot is spread over the blocks. The extra column at shortData exists only in longer blocks,
    // hence the size check.
    for (int column = 0; column <= shortData; ++column)
        for (const auto& block : blockData)
            if (static_cast<size_t>(column) < block.size()) sequence.push_back(block[column]);
    for (int column = 0; column < ecPerBlock; ++column)
        for (const auto& block : blockEc) sequence.push_back(block[column]);
    return sequence;
}

void drawFunctionPatterns(QrGrid& grid) {
    const int32_t size = grid.size;
    // The timing lines are drawn across the whole grid; the finders must come after them to
    // overwrite their ends.
    for (int32_t i = 0; i < size; ++i) {
        grid.setFunction(i, 6, i % 2 == 0);
        grid.setFunction(6, i, i % 2 == 0);
    }
    grid.drawFinder(3, 3);
    grid.drawFinder(size - 4, 3);
    grid.drawFinder(3, size - 4);
    // The one alignment pattern of versions 2 to 6, centred at 18, 18 in a grid of 25. The ring at
    // distance 1 is light, the rest dark.
    if (size > 21) {
        const int32_t centre = size - 7;
        for (int32_t dy = -2; dy <= 2; ++dy)
            for (int32_t dx = -2; dx <= 2; ++dx)
                grid.setFunction(centre + dx, centre + dy,
                                 std::max(std::abs(dx), std::abs(dy)) != 1);
    }
    // The mask isn't known yet. This call reserves the format modules so that no data lands on
    // them; their values are drawn again for each mask.
    grid.drawFormatBits(0);
}

// The zigzag: column pairs from the right, upwards first, skipping the vertical timing column.
void placeData(QrGrid& grid, const std::vector<uint8_t>& sequence) {
    const size_t totalBits = sequence.size() * 8;
    size_t next = 0;
    bool upwards = true;
    // For size 21 the right-hand columns are 20, 18 and so on down to 8, then 5, 3 and 1. Moving 6
    // to 5 skips the timing column and keeps the later pairs aligned.
    for (int32_t right = grid.size - 1; right >= 1; right -= 2) {
        if (right == 6) right = 5;
        for (int32_t step = 0; step < grid.size; ++step) {
            const int32_t y = upwards ? grid.size - 1 - step : step;
            for (int32_t x = right; x >= right - 1; --x) {
                const size_t index = y * grid.size + x;
                if (grid.isFunction[index]) continue;
                bool bit = false;
                // Spare modules past the last bit, such as version 2's seven, are set light but
                // are still masked later.
                if (next < totalBits) {
                    bit = (sequence[next / 8] >> (7 - next % 8)) & 1;
                    ++next;
                }
                grid.modules[index] = bit;
            }
        }
        upwards = !upwards;
    }
}

// The standard's eight mask conditions, with x the column and y the row; true means the module is
// inverted.
bool maskHolds(int mask, int32_t x, int32_t y) {
    switch (mask) {
        case 0:
            return (x + y) % 2 == 0;
        case 1:
            return y % 2 == 0;
        case 2:
            return x % 3 == 0;
        case 3:
            return (x + y) % 3 == 0;
        case 4:
            return (x / 3 + y / 2) % 2 == 0;
        case 5:
            return (x * y) % 2 + (x * y) % 3 == 0;
        case 6:
            return ((x * y) % 2 + (x * y) % 3) % 2 == 0;
        case 7:
            return ((x + y) % 2 + (x * y) % 3) % 2 == 0;
    }
    return false;
}

// Runs and finder-like windows along one line (a row or a column); `at(i)` reads the line.
template <typename Reader>
int32_t linePenalty(int32_t size, Reader at) {
    int32_t score = 0;
    int32_t run = 0;
    for (int32_t i = 0; i < size; ++i) {
        run = (i > 0 && at(i) == at(i - 1)) ? run + 1 : 1;
        // The end of the line is tested first, so at(i + 1) never reads past it. A run is scored
        // once, at its last module: 5 equal modules cost 3, 6 cost 4.
        if (i == size - 1 || at(i + 1) != at(i)) {
            if (run >= 5) score += run - 2;
        }
    }
    // A finder's 1:1:3:1:1 pattern followed by four light modules. Each window of 11 is compared
    // in both directions, as the light stretch may lie on either side.
    static constexpr bool kFinderThenLight[11] = {1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0};
    for (int32_t start = 0; start + 11 <= size; ++start) {
        bool forward = true;
        bool backward = true;
        for (int32_t k = 0; k < 11; ++k) {
            forward = forward && at(start + k) == kFinderThenLight[k];
            backward = backward && at(start + k) == kFinderThenLight[10 - k];
        }
        if (forward) score += 40;
        if (backward) score += 40;
    }
    return score;
}

// Builds the unmasked grid with every function pattern and the data in place.
bool buildGrid(const std::string& text, QrGrid& grid) {
    const int version = versionFor(text.size());
    if (version == 0) return false;
    // The side grows by 4 modules a version: 21 for version 1, 41 for version 6.
    grid = QrGrid(4 * version + 17);
    drawFunctionPatterns(grid);
    placeData(grid, finalSequence(dataCodewordsFor(text, version), version));
    return true;
}

void copyInto(const QrGrid& grid, QrImage& image) {
    image.size = grid.size;
    image.modules = grid.modules;
}

}  // namespace

QrGrid::QrGrid(int32_t gridSize)
    : size(gridSize), modules(gridSize * gridSize, false), isFunction(gridSize * gridSize, false) {}

// A later call overwrites an earlier one, which the overlapping patterns rely on.
void QrGrid::setFunction(int32_t x, int32_t y, bool isDark) {
    modules[y * size + x] = isDark;
    isFunction[y * size + x] = true;
}

void QrGrid::drawFinder(int32_t cx, int32_t cy) {
    for (int32_t dy = -4; dy <= 4; ++dy) {
        for (int32_t dx = -4; dx <= 4; ++dx) {
            const int32_t x = cx + dx;
            const int32_t y = cy + dy;
            if (x < 0 || y < 0 || x >= size || y >= size) continue;
            // Distance from the centre in square rings: 0, 1 and 3 are dark, 2 is light, and 4 is
            // the light separator around the finder. Parts of ring 4 outside the grid are skipped
            // above.
            const int32_t ring = std::max(std::abs(dx), std::abs(dy));
            setFunction(x, y, ring != 2 && ring != 4);
        }
    }
}

void QrGrid::drawFormatBits(int mask) {
    // Level M's indicator is 00, so the five data bits are the mask number itself.
    const unsigned data = static_cast<unsigned>(mask) & 7;
    // Appends a 10-bit BCH remainder to the data bits and XORs the result with the standard's
    // fixed pattern. For mask 1, 0x400 ^ 0x537 leaves 0x137; joined with the data that is 0x537,
    // and the final XOR gives 0x5125.
    unsigned remainder = data << 10;
    for (int bit = 14; bit >= 10; --bit)
        if (remainder & (1u << bit)) remainder ^= 0x537u << (bit - 10);
    const unsigned bits = ((data << 10) | remainder) ^ 0x5412;
    auto bitAt = [bits](int i) { return ((bits >> i) & 1) != 0; };

    // The first copy runs around the top left finder. Bits 6 to 8 are placed singly to step over
    // the timing lines at row 6 and column 6.
    for (int i = 0; i <= 5; ++i) setFunction(8, i, bitAt(i));
    setFunction(8, 7, bitAt(6));
    setFunction(8, 8, bitAt(7));
    setFunction(7, 8, bitAt(8));
    for (int i = 9; i <= 14; ++i) setFunction(14 - i, 8, bitAt(i));

    // The second copy is split between the top right and bottom left finders. The module set last
    // is dark in every QR code and isn't part of the format bits.
    for (int i = 0; i <= 7; ++i) setFunction(size - 1 - i, 8, bitAt(i));
    for (int i = 8; i <= 14; ++i) setFunction(8, size - 15 + i, bitAt(i));
    setFunction(8, size - 8, true);
}

// Inverting twice restores a module, so a second call with the same mask undoes the first.
void QrGrid::applyMask(int mask) {
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const size_t index = y * size + x;
            if (!isFunction[index] && maskHolds(mask, x, y)) modules[index] = !modules[index];
        }
    }
}

int32_t QrGrid::penalty() const {
    int32_t score = 0;
    for (int32_t line = 0; line < size; ++line) {
        score += linePenalty(size, [&](int32_t i) { return dark(i, line); });
        score += linePenalty(size, [&](int32_t i) { return dark(line, i); });
    }
    // Each 2 by 2 square of one colour costs 3. Squares may overlap, so a plain 3 by 3 area holds
    // four and costs 12.
    for (int32_t y = 0; y + 1 < size; ++y) {
        for (int32_t x = 0; x + 1 < size; ++x) {
            const bool colour = dark(x, y);
            if (dark(x + 1, y) == colour && dark(x, y + 1) == colour &&
                dark(x + 1, y + 1) == colour)
                score += 3;
        }
    }
    const int64_t total = static_cast<int64_t>(size) * size;
    if (total > 0) {
        int64_t darkCount = 0;
        for (const bool module : modules) darkCount += module;
        // Costs 10 for each 5% step the dark share lies beyond the first 5% from one half. With
        // 250 dark of 441 modules the deviation is 590, k is (590 + 440) / 441 - 1 = 1, and the
        // cost 10. An exact half would give k = -1, which is ignored.
        const int64_t deviation = std::llabs(20 * darkCount - 10 * total);
        const int64_t k = (deviation + total - 1) / total - 1;
        if (k > 0) score += static_cast<int32_t>(10 * k);
    }
    return score;
}

bool qrEncode(const std::string& text, QrImage& image) {
    QrGrid grid;
    if (!buildGrid(text, grid)) return false;
    int best = -1;
    int32_t bestPenalty = 0;
    for (int mask = 0; mask < 8; ++mask) {
        grid.applyMask(mask);
        // The format bits count towards the penalty, so they must match the mask before it is
        // scored.
        grid.drawFormatBits(mask);
        const int32_t score = grid.penalty();
        // The first mask is taken whatever its score; on a tie the lower mask number stays.
        if (best < 0 || score < bestPenalty) {
            best = mask;
            bestPenalty = score;
        }
        grid.applyMask(mask);
    }
    // The loop left the data unmasked, so the chosen mask is applied once more, with its own
    // format bits in place of mask 7's.
    grid.applyMask(best);
    grid.drawFormatBits(best);
    copyInto(grid, image);
    return true;
}

// A mask outside 0 to 7 is refused before anything is built.
bool qrEncodeWithMask(const std::string& text, int mask, QrImage& image) {
    if (mask < 0 || mask > 7) return false;
    QrGrid grid;
    if (!buildGrid(text, grid)) return false;
    grid.applyMask(mask);
    grid.drawFormatBits(mask);
    copyInto(grid, image);
    return true;
}

}  // namespace ui
