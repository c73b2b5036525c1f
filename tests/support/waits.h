#pragma once
// Waiting in a unit test for what another thread or process brings about. A wait ends as soon
// as its condition holds, whatever the machine's speed; its limit is only a safety net, far
// beyond the slowest loaded machine and below ctest's own time-out, so that a test that can
// never pass fails with its own message rather than being killed.
#include <atomic>
#include <chrono>
#include <functional>

namespace qxtest {

inline constexpr std::chrono::seconds kWaitLimit{240};

// True once `condition` holds; false only when the limit passed first. It is asked again after
// each `pause`: a condition that reads a file or a screen wants a longer one.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kWaitLimit,
               std::chrono::milliseconds pause = std::chrono::milliseconds(1));

// Waits for a job's end flag and takes it (exchanged with false), as the frame loop does.
bool takeWhenRaised(std::atomic<bool>& flag, std::chrono::milliseconds limit = kWaitLimit);

}  // namespace qxtest
