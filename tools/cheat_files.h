#pragma once
// One game's cheat file (a libretro .cht) fetched from the public cheat database.
#include <cstddef>
#include <string>

// Results of fetchCheats.
enum CheatFetchResult : int {
    cheatsSaved = 0,
    cheatsNotInDatabase = 1,  // also for an empty art name; the launch then writes its marker
    cheatsError = 2,          // no handle, a transfer or server error, or the file not written
};

// Fetches the cheat file of `title` in the database folder `artName` into `destination` (an
// sdmc:/ path), trying the title alone and then its four device variants. Blocks for at most
// five requests of 6 s each. The file appears whole or not at all.
int fetchCheats(const std::string& artName, const std::string& title,
                const std::string& destination);

// libcurl write callback into the std::string behind `target`: appends and returns the byte
// count, or returns 0 (libcurl then aborts with a write error) once the text already holds more
// than 4 MiB before this append.
size_t appendToStringCapped(void* data, size_t size, size_t count, void* target);
