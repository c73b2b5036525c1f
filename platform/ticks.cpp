/*
 * Turns the monotonic clock into milliseconds, summed in 64 bits and then cut to 32, so the count
 * wraps about every 49.7 days.
 */
#include "platform/ticks.h"

#include <time.h>

namespace platform {

uint32_t platformTicks() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

}  // namespace platform
