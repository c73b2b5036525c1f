#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

namespace platform {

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

}  // namespace platform
