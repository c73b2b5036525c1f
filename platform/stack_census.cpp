/*
 * Tallies, in one fixed table, how often each code address occurs on a stretch of stack.
 * takeStackCensus clears the table, passes each word that falls inside a module's code to an
 * open-addressing count, then picks the largest counts one by one. The table is shared static
 * state, so two censuses must not run at the same time.
 */
#include "platform/stack_census.h"

#include <cstring>

namespace platform {

namespace {

struct CensusSlot {
    uintptr_t address;  // 0 = empty
    uint32_t count;
};

// Static: after an overflow the handler has only the alternate stack.
CensusSlot stackCensus[kCensusSlots];

const CensusModule* moduleOf(uintptr_t word, const CensusModule* modules, int moduleCount) {
    for (int i = 0; i < moduleCount; ++i) {
        if (word >= modules[i].codeBegin && word < modules[i].codeEnd) return &modules[i];
    }
    return nullptr;
}

// Probes linearly from the hashed slot, wrapping from 255 to 0, until it meets the word or an
// empty slot. Once 256 other addresses fill the table, a new word is dropped.
void countWord(uintptr_t word) {
    uint32_t slot = censusStartSlot(word);
    for (int probe = 0; probe < kCensusSlots; ++probe) {
        CensusSlot& entry = stackCensus[slot];
        if (entry.address == word) {
            ++entry.count;
            return;
        }
        if (entry.address == 0) {
            entry.address = word;
            entry.count = 1;
            return;
        }
        slot = (slot + 1) % kCensusSlots;
    }
}

// Reads every word of a stack, the sanitizer's poisoned red zones between frames included.
__attribute__((no_sanitize("address"))) void countCodeWords(const uintptr_t* begin,
                                                            const uintptr_t* end,
                                                            const CensusModule* modules,
                                                            int moduleCount) {
    for (const uintptr_t* word = begin; word < end; ++word) {
        const uintptr_t value = *word;
        if (moduleOf(value, modules, moduleCount)) countWord(value);
    }
}

}  // namespace

uint32_t censusStartSlot(uintptr_t word) {
    // The mask keeps the low byte, so the result fits the 256 slots: 0x1004 >> 2 is 0x401, whose
    // product ends in 0xB1, slot 177.
    return (static_cast<uint32_t>(word >> 2) * 0x9E3779B1u) & 0xFFu;
}

int takeStackCensus(const uintptr_t* begin, const uintptr_t* end, const CensusModule* modules,
                    int moduleCount, CensusEntry* out) {
    std::memset(stackCensus, 0, sizeof stackCensus);
    countCodeWords(begin, end, modules, moduleCount);
    int reported = 0;
    while (reported < kCensusReported) {
        int best = -1;
        for (int slot = 0; slot < kCensusSlots; ++slot) {
            if (stackCensus[slot].count > 0 &&
                (best < 0 || stackCensus[slot].count > stackCensus[best].count)) {
                best = slot;
            }
        }
        if (best < 0) break;
        const uintptr_t address = stackCensus[best].address;
        out[reported++] = {stackCensus[best].count, address,
                           moduleOf(address, modules, moduleCount)};
        // Zeroing the count takes the slot out of later rounds: counts 5, 9 and 9 in slots 3, 7
        // and 20 come out as slots 7, 20, 3.
        stackCensus[best].count = 0;
    }
    return reported;
}

}  // namespace platform
