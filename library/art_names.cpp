/*
 * Holds a fixed table of database names, each with the ROM folder names that stand for it, and
 * turns it into a map from folder name to database name on first use. A lookup reduces a folder
 * path to its last part in lower case and searches that map. A separate check, which does not
 * consult the table, decides whether a name can be used as a single part of a path.
 */
#include "library/art_names.h"

#include <cstring>

#include "platform/text_utils.h"

namespace library {

namespace {

// One database with the folder names that lead to it. Initialisers shorter than four leave the
// remaining pointers null, which is what ends the list.
struct ArtNameRow {
    const char* database;
    const char* folders[4];  // ends at the first null
};

// Folder names must be written in lower case here, because artNameForFolder lower-cases its
// argument before the look-up and an upper-case key would never be found.
constexpr ArtNameRow kArtNames[] = {
    {"Nintendo - Nintendo Entertainment System", {"nes", "famicom"}},
    {"Nintendo - Super Nintendo Entertainment System", {"snes", "sfc", "supernintendo"}},
    {"Nintendo - Nintendo 64", {"n64"}},
    {"Nintendo - Game Boy", {"gb"}},
    {"Nintendo - Game Boy Color", {"gbc"}},
    {"Nintendo - Game Boy Advance", {"gba"}},
    {"Nintendo - Nintendo DS", {"nds"}},
    {"Nintendo - Virtual Boy", {"vb", "virtualboy"}},
    {"Nintendo - GameCube", {"gc", "gamecube", "ngc"}},
    {"Nintendo - Wii", {"wii"}},
    {"Sony - PlayStation", {"psx", "ps1", "playstation"}},
    {"Sony - PlayStation Portable", {"psp"}},
    {"Sony - PlayStation 2", {"ps2"}},
    {"Sega - Master System - Mark III", {"sms", "mastersystem"}},
    {"Sega - Mega Drive - Genesis", {"genesis", "megadrive", "md"}},
    {"Sega - Game Gear", {"gg", "gamegear"}},
    {"Sega - Mega-CD - Sega CD", {"segacd", "megacd"}},
    {"Sega - 32X", {"32x", "sega32x"}},
    {"Sega - Saturn", {"saturn"}},
    {"Sega - Dreamcast", {"dc", "dreamcast"}},
    {"SNK - Neo Geo", {"neogeo"}},
    {"SNK - Neo Geo Pocket Color", {"ngp", "ngpc"}},
    {"NEC - PC Engine - TurboGrafx 16", {"pce", "pcengine", "tg16"}},
    {"Bandai - WonderSwan", {"ws", "wonderswan"}},
    {"Atari - 2600", {"atari2600", "a2600"}},
    {"Atari - 7800", {"atari7800", "a7800"}},
    {"Atari - Lynx", {"lynx"}},
    {"The 3DO Company - 3DO", {"3do"}},
    {"Commodore - 64", {"c64"}},
    {"DOS", {"dos"}},
    {"ScummVM", {"scummvm"}},
    {"Nintendo - Pokemon Mini", {"pokemini", "pokemonmini"}},
    {"Handheld Electronic Game", {"gw", "gameandwatch"}},
    {"Coleco - ColecoVision", {"coleco", "colecovision"}},
    {"Mattel - Intellivision", {"intellivision", "intv"}},
    {"GCE - Vectrex", {"vectrex"}},
    {"Magnavox - Odyssey2", {"odyssey2", "o2em"}},
    {"Atari - 5200", {"atari5200", "a5200"}},
    {"Atari - 8-bit", {"atari800"}},
    {"Atari - Jaguar", {"jaguar", "atarijaguar"}},
    {"SNK - Neo Geo CD", {"neocd"}},
    {"NEC - PC Engine SuperGrafx", {"sgx", "supergrafx"}},
    {"NEC - PC Engine CD - TurboGrafx-CD", {"pcecd"}},
    {"Microsoft - MSX", {"msx"}},
    {"Microsoft - MSX2", {"msx2"}},
    {"Commodore - Amiga", {"amiga"}},
    {"Sinclair - ZX Spectrum", {"zxspectrum", "zx"}},
    {"Amstrad - CPC", {"cpc", "amstradcpc"}},
    {"NEC - PC-98", {"pc98"}},
    {"Sharp - X68000", {"x68000"}},
    {"TIC-80", {"tic80"}},
    {"DOOM", {"doom"}},
    {"Quake", {"quake", "id1"}},
    {"Cave Story", {"cavestory"}},
    {"Nintendo - Nintendo 3DS", {"3ds"}},
    {"Nintendo - Wii U", {"wiiu"}},
    {"Microsoft - Xbox", {"xbox"}},
    {"Microsoft - Xbox 360", {"xbox360"}},
    {"Sony - PlayStation 3", {"ps3"}},
    {"Sony - PlayStation 4", {"ps4"}},
    {"Sony - PlayStation Vita", {"psvita", "vita"}},
    {"Bandai - WonderSwan Color", {"wsc"}},
    {"FBNeo - Arcade Games", {"arcade", "fbneo"}},
    {"MAME", {"mame", "mame2003"}},
};

}  // namespace

const std::map<std::string, std::string>& artNameTable() {
    // Built once under the runtime's guard for function-local statics; only read afterwards.
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> built;
        for (const ArtNameRow& row : kArtNames) {
            for (const char* folder : row.folders) {
                // The row {"nes", "famicom"} has two null slots after it; building a std::string
                // key from a null pointer is undefined, so the loop must stop here.
                if (!folder) break;
                // emplace keeps an existing key, so if two rows listed the same folder name the
                // earlier row would win.
                built.emplace(folder, row.database);
            }
        }
        return built;
    }();
    return table;
}

std::string artNameForFolder(const std::string& folder) {
    const auto& table = artNameTable();
    // For example, a folder ending in "/SNES" is looked up as "snes" and gives "Nintendo - Super
    // Nintendo Entertainment System". A path that ends in '/' leaves an empty name, which no row
    // has.
    const auto found = table.find(platform::lowerCased(platform::fileName(folder)));
    return found == table.end() ? "" : found->second;
}

bool artNameFitsPaths(const std::string& artName) {
    if (artName.empty() || artName == "." || artName == "..") return false;
    for (const char c : artName) {
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and
        // count as control bytes. A zero byte is caught by the first test, before strchr could
        // match it against the terminator of its list.
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("/\\:*?\"<>|", c) != nullptr) {
            return false;
        }
    }
    return true;
}

}  // namespace library
