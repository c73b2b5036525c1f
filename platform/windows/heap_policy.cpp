#include "platform/heap_policy.h"

namespace platform {

// The Windows heap keeps its own policy: nothing is set here.
void keepFreedHeapMemory() {}

}  // namespace platform
