#include "platform/heap_policy.h"

#include <malloc.h>

namespace platform {

namespace {

// The free memory the heap keeps at its top before it trims; setting it also stops glibc
// from moving the two thresholds by itself.
constexpr int kTrimThreshold = 64 << 20;
constexpr int kMmapThreshold = 8 << 20;

}  // namespace

void keepFreedHeapMemory() {
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
}

}  // namespace platform
