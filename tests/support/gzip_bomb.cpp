/*
 * Compresses a run of zeros piece by piece, so that a huge unpacked size never needs a buffer of
 * that size. One 1 MiB block of zeros serves as input again and again, and only the packed output
 * grows.
 */
#include "tests/support/gzip_bomb.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

namespace qxtest {

std::string gzipOfZeros(size_t unpackedBytes) {
    z_stream stream{};
    // 15 bits of window, plus 16 for the gzip wrapper.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const std::string zeros(size_t{1} << 20, '\0');
    std::string packed;
    char block[16384];
    size_t left = unpackedBytes;
    do {
        const size_t now = std::min(left, zeros.size());
        left -= now;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(now);
        // The last piece finishes the stream. With zero bytes asked for, the loop still runs once
        // and writes a complete empty gzip file.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled block may mean more output is waiting, so deflate runs again until
        // it leaves room.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(block);
            stream.avail_out = sizeof block;
            deflate(&stream, flush);
            packed.append(block, sizeof block - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (left > 0);
    deflateEnd(&stream);
    return packed;
}

}  // namespace qxtest
