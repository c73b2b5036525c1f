/*
 * Finds the address range of the executable code in the program's own image and in SDL2.dll, from
 * the PE headers in memory.
 */
#include <windows.h>

#include "platform/stack_census.h"

namespace platform {

namespace {

// The code sections of a loaded image, from its PE headers.
bool describeModule(HMODULE module, const char* label, CensusModule& out) {
    if (!module) return false;
    const auto base = reinterpret_cast<uintptr_t>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    out = {label, base, 0, 0};
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if (!(section->Characteristics & IMAGE_SCN_MEM_EXECUTE)) continue;
        const uintptr_t begin = base + section->VirtualAddress;
        const uintptr_t end = begin + section->Misc.VirtualSize;
        // Widens one range from the lowest start to the highest end, so whatever lies between two
        // executable sections is included; codeBegin 0 means none was found yet.
        if (out.codeBegin == 0 || begin < out.codeBegin) out.codeBegin = begin;
        if (end > out.codeEnd) out.codeEnd = end;
    }
    return out.codeEnd > out.codeBegin;
}

}  // namespace

// The array needs room for two entries. A module that isn't loaded leaves its slot to the next, so
// the filled ones are contiguous.
int findCensusModules(CensusModule* modules) {
    int count = 0;
    if (describeModule(GetModuleHandleW(nullptr), "exe", modules[count])) ++count;
    if (describeModule(GetModuleHandleW(L"SDL2.dll"), "SDL2", modules[count])) ++count;
    return count;
}

}  // namespace platform
