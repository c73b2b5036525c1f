#pragma once
// The wall clock of the game library's files: signed 32-bit seconds since 1970.
#include <cstdint>
#include <functional>

namespace library {

// Now, as the play records, the hand-over files and the journal store it.
int32_t unixNow();

// Test-only entry: replaces the clock until called again; an empty function restores it.
void setUnixClockForTest(std::function<int32_t()> clock);

}  // namespace library
