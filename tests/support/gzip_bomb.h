#pragma once
// A gzip stream that unpacks to far more than it holds: the body of a server that hopes its
// client decompresses without a bound.
#include <cstddef>
#include <string>

namespace qxtest {

// The gzip file of `unpackedBytes` zero bytes (some thousand times smaller).
std::string gzipOfZeros(size_t unpackedBytes);

}  // namespace qxtest
