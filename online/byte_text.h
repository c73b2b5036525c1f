#pragma once
// Bytes written as text: lower-case hexadecimal for digests, base64url for link values.
#include <cstddef>
#include <string>

namespace online {

// Two lower-case hexadecimal digits per byte.
std::string lowerHex(const void* bytes, size_t count);
// RFC 4648 base64 with the URL and file name safe alphabet and no closing '=' characters.
std::string base64Url(const void* bytes, size_t count);

}  // namespace online
