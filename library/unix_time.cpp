#include "library/unix_time.h"

#include <ctime>
#include <utility>

namespace library {

namespace {
std::function<int32_t()>& testClock() {
    static std::function<int32_t()> clock;
    return clock;
}
}  // namespace

int32_t unixNow() {
    if (testClock()) return testClock()();
    // The files hold 32 bits; past 2038 the value wraps like the stored one does.
    return static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));
}

void setUnixClockForTest(std::function<int32_t()> clock) {
    testClock() = std::move(clock);
}

}  // namespace library
