/*
 * Finds the address ranges that hold the machine code of the program and of the SDL2 library.
 * findCensusModules walks the loaded modules with dl_iterate_phdr, addModule fills one of two
 * slots in a local array, and the slots that got a code range are copied out.
 */
#include <link.h>

#include <cstring>

#include "platform/stack_census.h"

namespace platform {

namespace {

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
    // Returning 0 keeps dl_iterate_phdr going; another value would end the walk.
    if (!target) return 0;
    target->base = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || !(header.p_flags & PF_X)) continue;
        const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
        const uintptr_t end = begin + header.p_memsz;
        // Several executable segments merge into one span, gaps included; codeEnd is exclusive.
        if (target->codeBegin == 0 || begin < target->codeBegin) target->codeBegin = begin;
        if (end > target->codeEnd) target->codeEnd = end;
    }
    return 0;
}

}  // namespace

int findCensusModules(CensusModule* modules) {
    CensusModule found[2] = {};
    dl_iterate_phdr(addModule, found);
    int count = 0;
    for (const CensusModule& module : found) {
        // Packed from the front: the caller's array needs room for two entries.
        if (module.label && module.codeEnd > module.codeBegin) modules[count++] = module;
    }
    return count;
}

}  // namespace platform
