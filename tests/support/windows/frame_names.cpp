#include <windows.h>

#include <cstdio>
#include <fstream>

#include "tests/support/child_process.h"
#include "tests/support/stack_blocks.h"

namespace qxtest {

namespace {

// The address the program file asks to be loaded at, from its PE headers; 0 when unreadable.
unsigned long long imageBase(const std::string& binary) {
    std::ifstream in(binary, std::ios::binary);
    IMAGE_DOS_HEADER dos = {};
    if (!in.read(reinterpret_cast<char*>(&dos), sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) {
        return 0;
    }
    IMAGE_NT_HEADERS64 nt = {};
    in.seekg(dos.e_lfanew);
    if (!in.read(reinterpret_cast<char*>(&nt), sizeof nt) || nt.Signature != IMAGE_NT_SIGNATURE) {
        return 0;
    }
    return nt.OptionalHeader.ImageBase;
}

}  // namespace

// The cross toolchain's addr2line reads the program's DWARF lines at image base + offset.
std::string resolveOffset(const std::string& binary, unsigned long long offset) {
    char address[32];
    snprintf(address, sizeof address, "0x%llx", imageBase(binary) + offset);
    const ChildResult result =
        runChild({"/usr/bin/x86_64-w64-mingw32-addr2line", "-f", "-C", "-e", binary, address});
    const size_t end = result.output.find('\n');
    return result.output.substr(0, end);
}

}  // namespace qxtest
