/*
 * Clamps instead of wrapping: both functions do their work in 64 bits and narrow only at the end.
 */
#include "library/file_numbers.h"

#include <climits>
#include <cstdlib>

namespace library {

int32_t leadingInt32(const std::string& text) {
    // strtoll stops at its own 64-bit ends, so even longer digit runs reach the right clamp.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t addHeld(int32_t value, uint32_t amount) {
    const int64_t sum = static_cast<int64_t>(value) + amount;
    // No lower check is needed: amount is unsigned, so the sum is never below value.
    return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

}  // namespace library
