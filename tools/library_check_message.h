#pragma once
// The one message a completed library check shows when it found something.
#include <cstddef>
#include <string>

namespace tools {

// "1 game is missing, 2 changed since last time. See Settings > Library check"; empty when
// nothing is missing or changed (then nothing is shown).
std::string libraryCheckMessage(size_t missing, size_t changed);

}  // namespace tools
