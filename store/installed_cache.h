#pragma once
// Whether a module's dest file exists, remembered per path for 30 seconds for the whole
// process: the Store screen asks for every visible row on every frame.
#include <cstdint>
#include <string>

namespace store {

// The answer for an sdmc:/ path at monotonic time `now` (nanoseconds): the remembered one while
// it is younger than 30 seconds, else asked anew from the file system and remembered.
bool isInstalledAt(const std::string& dest, int64_t now);
// isInstalledAt with the monotonic clock's present time.
bool isInstalledPath(const std::string& dest);
// Forgets every remembered answer, so the store's own installs and removals show at once.
void clearInstalledCache();

}  // namespace store
