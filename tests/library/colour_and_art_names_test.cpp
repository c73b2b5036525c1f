/*
 * Pins down how colour texts become packed numbers and how ROM folder names lead to art database
 * names. The colour rows include malformed texts, some of which still give a colour. The art tests
 * cover the lookup by folder, the rule for names that may go into a path, and the table behind the
 * lookup.
 */
#include <gtest/gtest.h>

#include <set>

#include "library/art_names.h"
#include "library/colour_text.h"
#include "platform/text_utils.h"

namespace {

using namespace library;

TEST(ColourText, HexTexts) {
    // Differs from every colour the valid rows give, so a fallback can't pass for a parsed value.
    const uint32_t fallback = 0x01020304;
    // Only six or eight characters after the # are read; other lengths give the fallback. Reading
    // stops at the first non-hex character: "#12345G" becomes 0x012345, so red 01, green 23, blue
    // 45, with alpha FF.
    const struct {
        const char* text;
        uint32_t colour;
    } rows[] = {
        {"#FF8000", 0xFF0080FF},   {"#ff8000", 0xFF0080FF},
        {"#11223344", 0x44332211}, {"#12345G", 0xFF452301},
        {"#GGGGGG", 0xFF000000},   {"FF8000", fallback},
        {"#FFF", fallback},        {"#FF80001", fallback},
        {"#1122334455", fallback}, {"", fallback},
        {"x#FF8000", fallback},    {"#000000", 0xFF000000},
        {"#FFFFFF00", 0x00FFFFFF},
    };
    for (const auto& row : rows)
        EXPECT_EQ(parseHexColour(row.text, fallback), row.colour) << row.text;
    // Red in the lowest byte: the bytes in memory read red, green, blue, alpha.
    EXPECT_EQ(packColour(1, 2, 3, 4), 0x04030201u);
}

TEST(ArtNames, FolderLookups) {
    // Only the part after the last "/" counts, in any case. A trailing slash leaves that part
    // empty, and a backslash does not separate.
    const std::pair<const char*, const char*> rows[] = {
        {"sdmc:/roms/snes", "Nintendo - Super Nintendo Entertainment System"},
        {"sdmc:/roms/sNeS", "Nintendo - Super Nintendo Entertainment System"},
        {"snes", "Nintendo - Super Nintendo Entertainment System"},
        {"sdmc:/roms/snes/", ""},
        {"sdmc:/roms/Mega Drive", ""},
        {"sdmc:/roms/megadrive", "Sega - Mega Drive - Genesis"},
        {"sdmc:/roms/id1", "Quake"},
        {"sdmc:/roms/quake", "Quake"},
        {"sdmc:/roms/mame2003", "MAME"},
        {"sdmc:/roms/gba", "Nintendo - Game Boy Advance"},
        {"sdmc:/roms/wsc", "Bandai - WonderSwan Color"},
        {"sdmc:/roms\\gba", ""},
        {"sdmc:/roms/unknown", ""},
        {"", ""},
    };
    for (const auto& [folder, name] : rows) EXPECT_EQ(artNameForFolder(folder), name) << folder;
}

TEST(ArtNames, OnlyPlainFileNamesFitPaths) {
    for (const auto& [folder, database] : artNameTable()) EXPECT_TRUE(artNameFitsPaths(database));
    for (const char* name : {"Nintendo - Game Boy", "FBNeo - Arcade Games", "...x", "a.b"}) {
        EXPECT_TRUE(artNameFitsPaths(name)) << name;
    }
    // Dots are refused only as the whole name or beside a separator, so "..." followed by a letter
    // passes above.
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b", "C:", "a\tb", "a|b", "a\"b"}) {
        EXPECT_FALSE(artNameFitsPaths(name)) << name;
    }
}

TEST(ArtNames, TableHolds99FoldersOf64Databases) {
    const auto& table = artNameTable();
    EXPECT_EQ(table.size(), 99u);
    // Several folders may share a database, as id1 and quake do, so the set ends up smaller than
    // the table.
    std::set<std::string> databases;
    for (const auto& [folder, database] : table) {
        databases.insert(database);
        EXPECT_EQ(folder, platform::lowerCased(folder));
    }
    EXPECT_EQ(databases.size(), 64u);
}

}  // namespace
