#pragma once
// The stack-overflow census: counts the code addresses left on a runaway stack, so that the
// functions of the recursion show up as the addresses seen most often.
#include <cstdint>

namespace platform {

inline constexpr int kCensusSlots = 256;
inline constexpr int kCensusReported = 16;

struct CensusModule {
    const char* label;    // "exe" or "libSDL2"
    uintptr_t base;       // load address; a reported address is given relative to it
    uintptr_t codeBegin;  // executable part of the image: only words in [codeBegin, codeEnd) count
    uintptr_t codeEnd;
};

struct CensusEntry {
    uint32_t count;
    uintptr_t address;
    const CensusModule* module;
};

// Finds the program's own module and libSDL2 (either may be missing); fills at most two
// entries and returns how many. Uses the loader's list, so call it outside any handler.
int findCensusModules(CensusModule* modules);
// Counts the words in [begin, end) that point into a module's code, in a static table of
// 256 slots, and writes the top entries (at most 16, most frequent first, ties to the lower
// slot) into `out`. Returns how many. Allocates nothing.
int takeStackCensus(const uintptr_t* begin, const uintptr_t* end, const CensusModule* modules,
                    int moduleCount, CensusEntry* out);
// The slot a word starts probing at.
uint32_t censusStartSlot(uintptr_t word);

}  // namespace platform
