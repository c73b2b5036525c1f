/*
 * Counts how often each code address occurs among the words of a stack and reports the most
 * frequent ones, which points to the functions that repeat in a deep recursion. findCensusModules
 * supplies the code ranges, and takeStackCensus uses them to tell likely return addresses from
 * other data. The counts sit in one static hash table that each census clears, so two censuses
 * must not run at the same time.
 */
#include "platform/stack_census.h"

#include <link.h>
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

// Open addressing: a word starts at its hash slot and moves on, wrapping at the end, until it
// meets itself or an empty slot. Once the table is full, new addresses are dropped while known
// ones still count.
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

// Called by dl_iterate_phdr for each loaded object; returning 0 keeps the iteration going.
int addModule(struct dl_phdr_info* info, size_t, void* data) {
    CensusModule* modules = static_cast<CensusModule*>(data);
    const char* name = info->dlpi_name ? info->dlpi_name : "";
    CensusModule* target = nullptr;
    if (*name == '\0' && modules[0].label == nullptr) {
        // The first entry of the loader's list, with no name, is the program itself.
        target = &modules[0];
        target->label = "exe";
    } else if (std::strstr(name, "/libSDL2-2.0.so") && modules[1].label == nullptr) {
        target = &modules[1];
        target->label = "libSDL2";
    }
    if (!target) return 0;
    target->base = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        // Only executable segments widen the range; return addresses can't point into plain data.
        if (header.p_type != PT_LOAD || !(header.p_flags & PF_X)) continue;
        const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
        const uintptr_t end = begin + header.p_memsz;
        // A codeBegin of 0 means not set yet. Several executable segments merge into one span,
        // gaps between them included.
        if (target->codeBegin == 0 || begin < target->codeBegin) target->codeBegin = begin;
        if (end > target->codeEnd) target->codeEnd = end;
    }
    return 0;
}

}  // namespace

uint32_t censusStartSlot(uintptr_t word) {
    // The mask keeps the result within 0 to 255. Word 4 gives 1 * 0x9E3779B1, whose low byte is
    // 0xB1, slot 177; word 8 gives 0x62, slot 98.
    return (static_cast<uint32_t>(word >> 2) * 0x9E3779B1u) & 0xFFu;
}

// The caller's array needs room for two entries; those found are packed from the front, the
// program before SDL.
int findCensusModules(CensusModule* modules) {
    CensusModule found[2] = {};
    dl_iterate_phdr(addModule, found);
    int count = 0;
    for (const CensusModule& module : found) {
        if (module.label && module.codeEnd > module.codeBegin) modules[count++] = module;
    }
    return count;
}

int takeStackCensus(const uintptr_t* begin, const uintptr_t* end, const CensusModule* modules,
                    int moduleCount, CensusEntry* out) {
    std::memset(stackCensus, 0, sizeof stackCensus);
    countCodeWords(begin, end, modules, moduleCount);
    int reported = 0;
    // Each round picks the highest count left, the lower slot winning a tie, so the output runs
    // from most to least frequent. out needs room for kCensusReported entries.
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
        // moduleOf points into the caller's modules array, which must therefore outlive the
        // entries.
        out[reported++] = {stackCensus[best].count, address,
                           moduleOf(address, modules, moduleCount)};
        // A zero count takes the slot out of the following rounds.
        stackCensus[best].count = 0;
    }
    return reported;
}

}  // namespace platform
