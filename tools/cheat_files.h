#pragma once
// One game's cheat file (a libretro .cht) fetched from the public cheat database.
#include <cstddef>
#include <string>

namespace tools {

// Results of fetchCheats.
enum CheatFetchResult : int {
    cheatsSaved = 0,
    cheatsNotInDatabase = 1,  // also for an empty art name; the launch then writes its marker
    cheatsError = 2,          // a transfer or server error, a file over 4 MiB, or not written
};

// Fetches the cheat file of `title` in the database folder `artName` into `destination` (an
// sdmc:/ path), trying the title alone and then its four device variants. Blocks for at most
// five requests of 6 s each; a file of more than 4 MiB is an error. The file appears whole or
// not at all.
int fetchCheats(const std::string& artName, const std::string& title,
                const std::string& destination);

}  // namespace tools
