/*
 * Polls a condition from the calling thread until it holds or a steady-clock deadline passes.
 */
#include "tests/support/waits.h"

#include <thread>

namespace qxtest {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds pause) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Asked before the deadline is looked at, so a zero limit still gives one try.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
    }
    return true;
}

bool takeWhenRaised(std::atomic<bool>& flag, std::chrono::milliseconds limit) {
    return waitUntil([&flag] { return flag.exchange(false); }, limit);
}

}  // namespace qxtest
