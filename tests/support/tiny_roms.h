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

}  // namespace qxtest
