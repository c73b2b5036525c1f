#include "online/random_text.h"

#include <sys/random.h>

#include <cerrno>
#include <random>
#include <vector>

namespace online {

const char* const randomCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";

void randomBytes(unsigned char* buffer, size_t count) {
    size_t filled = 0;
    while (filled < count) {
        const ssize_t got = getrandom(buffer + filled, count - filled, 0);
        if (got > 0) {
            filled += static_cast<size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            break;
        }
    }
    if (filled == count) return;
    // Only a kernel without getrandom gets here; the library's device reads /dev/urandom.
    std::random_device device;
    for (; filled < count; ++filled) buffer[filled] = static_cast<unsigned char>(device() & 0xFF);
}

std::string randomCode(int32_t n) {
    if (n <= 0) return "";
    std::vector<unsigned char> bytes(static_cast<size_t>(n));
    randomBytes(bytes.data(), bytes.size());
    std::string code;
    code.reserve(bytes.size());
    for (unsigned char b : bytes) code += randomCodeAlphabet[b % 57];
    return code;
}

}  // namespace online
