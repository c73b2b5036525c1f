#pragma once
// Game files the tests run in real emulators.
#include <string>

namespace qxtest {

// The smallest ROM mGBA runs: a branch over the header, its fixed byte, an endless loop at the
// entry point.
inline std::string tinyGbaRom() {
    std::string rom(512, '\0');
    const unsigned char branch[4] = {0x2E, 0x00, 0x00, 0xEA};
    const unsigned char loop[4] = {0xFE, 0xFF, 0xFF, 0xEA};
    rom.replace(0, 4, reinterpret_cast<const char*>(branch), 4);
    rom[0xB2] = static_cast<char>(0x96);
    rom.replace(0xC0, 4, reinterpret_cast<const char*>(loop), 4);
    return rom;
}

// The smallest Game Boy cartridge Gambatte runs and keeps a save of: a jump over the header to
// an endless loop, an MBC1 with 8 KiB of battery-backed RAM, the header's checksum.
inline std::string tinyGbRom() {
    std::string rom(32768, '\0');
    const unsigned char entry[4] = {0x00, 0xC3, 0x50, 0x01};  // nop; jp 0x0150
    const unsigned char loop[2] = {0x18, 0xFE};               // jr -2
    rom.replace(0x100, 4, reinterpret_cast<const char*>(entry), 4);
    rom.replace(0x150, 2, reinterpret_cast<const char*>(loop), 2);
    rom.replace(0x134, 6, "QXTEST");
    rom[0x147] = 0x03;  // MBC1, RAM, battery
    rom[0x149] = 0x02;  // 8 KiB of RAM
    unsigned char check = 0;
    for (size_t at = 0x134; at <= 0x14C; ++at)
        check = static_cast<unsigned char>(check - static_cast<unsigned char>(rom[at]) - 1);
    rom[0x14D] = static_cast<char>(check);
    return rom;
}

}  // namespace qxtest
