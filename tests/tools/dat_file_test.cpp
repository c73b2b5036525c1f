/*
 * Checks how DAT files are read, how the right one is chosen for a system, and how a game file is
 * identified against its entries. The parsing tests pass text straight to xmlAttr, parseDatRoms
 * and parseDatHeader, while the DatFileTest ones write files under data() and name them by sdmc:/
 * paths. DatIndex answers by the CRC and size that fileCrc32 and firstZipEntry work out for a
 * plain file or a zip. Python serves as an independent source of checksums and zips, so these
 * tests need /usr/bin/python3. Damaged and forged input has to end in fewer entries or a false
 * result.
 */
#include "tools/dat_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <random>

#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"
#include "tools/game_file_crc.h"
#include "tools/name_fixer.h"

// Readable failures: gtest prints a DatRom as its fields.
namespace tools {
// gtest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of DatRom
// itself. std::dec puts the stream back to decimal, or numbers printed later would come out in
// hex.
inline void PrintTo(const DatRom& rom, std::ostream* out) {
    *out << "{" << rom.name << " | " << rom.size << " | " << std::hex << rom.crc << std::dec << "}";
}
inline void PrintTo(const DatHeader& header, std::ostream* out) {
    *out << "{" << header.name << " | " << header.date << "}";
}
}  // namespace tools

using namespace tools;

namespace {

// Python's zlib and zipfile are the oracles: the CRC-32 of a file, and zips whose layout
// (folder entries, comments, compression) the test chooses.
std::string pythonCrc(const std::string& path) {
    // The script prints eight lower-case digits, padded with zeros, and a line end; substr keeps
    // the digits, in the same form as hex8().
    const qxtest::ChildResult result = qxtest::runChild(
        {"/usr/bin/python3", "-c",
         "import sys, zlib; print('%08x' % zlib.crc32(open(sys.argv[1], 'rb').read()))", path});
    // EXPECT rather than ASSERT, since a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_TRUE(result.exited && result.exitCode == 0) << result.output;
    return result.output.substr(0, 8);
}

// argv: zip path, comment, then name=content pairs; a name ending in '/' is a folder entry.
void pythonZip(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.comment = sys.argv[2].encode()
    for pair in sys.argv[3:]:
        name, content = pair.split('=', 1)
        if name.endswith('/'):
            z.writestr(zipfile.ZipInfo(name), b'')
        else:
            z.writestr(name, content.encode())
)"};
    // Python puts "-c" in sys.argv[0], so the first of these arguments becomes sys.argv[1], the
    // path of the zip.
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const qxtest::ChildResult result = qxtest::runChild(argv);
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_TRUE(result.exited && result.exitCode == 0) << result.output;
}

std::string hex8(uint32_t value) {
    // Eight hex digits and the closing NUL.
    char text[9];
    snprintf(text, sizeof text, "%08x", value);
    return text;
}

// The tags are passed without their closing >, and a missing, unquoted or unterminated value gives
// an empty string. The attribute's name must follow a blank, a tab or a line end, so name is not
// found inside filename.
TEST(XmlAttr, ReadsQuotedValuesAfterABlankAndDecodesEntitiesInOnePass) {
    struct Case {
        const char* tag;
        const char* attribute;
        const char* value;
    };
    // Numeric references become UTF-8: &#xE9; and &#233; both give the bytes C3 A9, and &#X4A;
    // with a capital X gives J. D800 is a surrogate, 110000 lies one past the last code point
    // 10FFFF, and 0 is no XML character, so these three stay as text.
    const Case cases[] = {
        {"<rom name=\"Game.sfc\" size=\"12\"", "name", "Game.sfc"},
        {"<rom name=\"Game.sfc\" size=\"12\"", "size", "12"},
        {"<rom name=\"Tom &amp; Jerry &apos;94&apos; &quot;x&quot; &lt;b&gt;\"", "name",
         "Tom & Jerry '94' \"x\" <b>"},
        // One pass, as an XML reader: an escaped entity stays an entity.
        {"<rom name=\"A&amp;apos;B &amp;lt;\"", "name", "A&apos;B &lt;"},
        {"<rom name=\"A&#38;B&#x27;s &#xE9;t&#233; &#X4A;\"", "name", "A&B's \xC3\xA9t\xC3\xA9 J"},
        // What is no reference stays as written.
        {"<rom name=\"&#xD800; &#0; &#; &#x110000; &bogus; &amp &#12a;\"", "name",
         "&#xD800; &#0; &#; &#x110000; &bogus; &amp &#12a;"},
        {"<rom name='Bob&apos;s \"Game\".sfc' size='4'", "name", "Bob's \"Game\".sfc"},
        {"<rom name='single' size='4'", "size", "4"},
        {"<rom name = \"spaced\"", "name", "spaced"},
        {"<rom\n\tname=\"lined\"", "name", "lined"},
        {"<rom filename=\"wrong\" name=\"right\"", "name", "right"},
        {"<rom filename=\"wrong\"", "name", ""},
        {"<rom name=\"unterminated", "name", ""},
        {"<rom\tname=\"tabbed\"", "name", "tabbed"},
        {"<rom size=12", "size", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tools::xmlAttr(c.tag, c.attribute), c.value) << c.tag;
    }
}

TEST(ParseDatRoms, TakesEveryRomTagInOrderAndNothingElse) {
    // The tags are found by scanning, not by walking the XML tree, so even the one inside <header>
    // counts. <romset is passed over because no blank follows "rom", the tag without a name gives
    // no entry, and the last tag is dropped because its > is missing.
    const std::string dat = R"dat(<?xml version="1.0"?>
<datafile>
  <header><name>Nintendo - Super Nintendo</name><rom name="not a tag"/></header>
  <game name="Super Mario World (USA)">
    <rom name="Super Mario World (USA).sfc" size="524288" crc="B19ED489" md5="x"/>
  </game>
  <game name="Zelda"><rom name="Zelda (USA).sfc" size="1048576" crc="777aac2f"/></game>
  <game name="Nameless"><rom size="5" crc="1"/></game>
  <game name="Odd"><rom name="Odd.sfc" size="12abc" crc="zz"/></game>
  <game name="Huge"><rom name="Huge.iso" size="99999999999999999999999" crc="1"/></game>
  <game name="Lined"><rom
      name="Lined (USA).sfc"
      size="3" crc="abc"/></game>
  <game name="Tabbed"><rom	name='Tabbed&#x27;s.sfc'	size='4'	crc='DEF'/></game>
  <romset name="Not a rom.sfc" size="1" crc="1"/>
  <rom name="Unclosed.sfc" size="1" crc="2"
)dat";
    const std::vector<tools::DatRom> roms = tools::parseDatRoms(dat);
    // Numbers are read up to the first character that does not fit: "12abc" gives 12 and "zz"
    // gives 0. A missing size or CRC is 0 too, as for "not a tag". CRCs are hex in either case, so
    // DEF and abc both parse.
    const std::vector<tools::DatRom> expected = {
        {"not a tag", 0, 0},
        {"Super Mario World (USA).sfc", 524288, 0xB19ED489},
        {"Zelda (USA).sfc", 1048576, 0x777AAC2F},
        {"Odd.sfc", 12, 0},
        {"Huge.iso", -1, 1},  // beyond any file: matches nothing, never wraps
        {"Lined (USA).sfc", 3, 0xABC},
        {"Tabbed's.sfc", 4, 0xDEF},
    };
    EXPECT_EQ(roms, expected);
}

TEST(ParseDatRoms, PlainTextDatsGiveNoEntries) {
    // This format writes "rom (" without an angle bracket, so the scan finds no tag. The result is
    // an empty list, not a failure.
    const std::string clrmamepro =
        "clrmamepro (\n\tname \"Nintendo\"\n)\n\ngame (\n\tname \"Game\"\n"
        "\trom ( name \"Game.sfc\" size 4 crc 12345678 )\n)\n";
    EXPECT_TRUE(tools::parseDatRoms(clrmamepro).empty());
}

// The checked-in DAT files of tests/tools/data/dat, which the fuzzing starts from too.
TEST(ReadDatFile, WellFormedDamagedAndHostileFilesGiveTheirEntries) {
    // A real path on the build machine, not an sdmc:/ one, so this test needs no folder fixture.
    const std::string folder = std::string(QX_SOURCE_DIR) + "/tests/tools/data/dat/";
    const std::vector<tools::DatRom> good = {
        {"Advance Wars (USA).gba", 8388608, 0xC4C7E2B5},
        {"Mario & Luigi - Superstar Saga (USA).gba", 8388608, 0x3F9B7B5D},
        {"Pokemon - Emerald Version (USA, Europe).gba", 16777216, 0x1F1C08FB},
    };
    EXPECT_EQ(tools::readDatFile(folder + "well-formed.dat"), good);

    // A file cut inside a tag keeps the entries before it.
    const std::vector<tools::DatRom> cut = {
        {"A (USA).gba", 512, 0x1A2B3C4D},
        {"B (USA).gba", 1024, 0xDEADBEEF},
    };
    EXPECT_EQ(tools::readDatFile(folder + "damaged.dat"), cut);

    // Names are read as written, entities decoded; the ones that would leave a folder are never
    // proposed.
    const std::vector<tools::DatRom> hostile = tools::readDatFile(folder + "hostile.dat");
    // Damaged numbers do not cost an entry: it stays in the list with a size of -1 or 0, or a CRC
    // of 0. The third name still shows &amp; because entities are decoded once only.
    const std::vector<tools::DatRom> expected = {
        {"../../evil.gba", 512, 0x11111111},  {"sub/dir.gba", 512, 0x22222222},
        {"<>\"'&amp;/.gba", 512, 0x33333333}, {"huge.gba", -1, 0x44444444},
        {"negative.gba", 0, 0x55555555},      {"junk.gba", 512, 0},
        {"first.gba", 512, 0x77777777},
    };
    EXPECT_EQ(hostile, expected);
    // Reading lets these names through, so whoever renames a file has to ask isPlainFileName
    // first. All three hold a slash.
    for (const char* name : {"../../evil.gba", "sub/dir.gba", "<>\"'&amp;/.gba"}) {
        EXPECT_FALSE(tools::isPlainFileName(name)) << name;
    }
}

TEST(DatIndex, AnswersLikeAScanInDatOrder) {
    // The list has a CRC and size given twice (First and Second), a CRC given with two sizes
    // (0xBB), a size shared by two entries (5000) and a size held by one (7000).
    const DatIndex index({{"First.sfc", 10, 0xAA},
                          {"SameCrcOtherSize.sfc", 11, 0xBB},
                          {"Second.sfc", 10, 0xAA},
                          {"Big A.iso", 5000, 1},
                          {"Big B.iso", 5000, 2},
                          {"Lone.iso", 7000, 3},
                          {"Other.sfc", 10, 0xBB}});
    // ASSERT ends the test here, before the next line would dereference a null pointer. Of two
    // entries with the same CRC and size the earlier one wins, so First.sfc hides Second.sfc.
    ASSERT_NE(index.findByCrc(0xAA, 10), nullptr);
    EXPECT_EQ(index.findByCrc(0xAA, 10)->name, "First.sfc");
    EXPECT_EQ(index.findByCrc(0xBB, 10)->name, "Other.sfc");
    EXPECT_EQ(index.findByCrc(0xBB, 11)->name, "SameCrcOtherSize.sfc");
    // Both keys have to match: 0xAA is in the list and so is size 11, but not in one entry.
    EXPECT_EQ(index.findByCrc(0xAA, 11), nullptr);
    EXPECT_EQ(index.findByCrc(0xCC, 10), nullptr);
    ASSERT_NE(index.findOnlyBySize(7000), nullptr);
    EXPECT_EQ(index.findOnlyBySize(7000)->name, "Lone.iso");
    // Size alone identifies a game only when no other entry shares it. 5000 fits Big A and Big B,
    // so the answer is null, the same as for a size that is not there.
    EXPECT_EQ(index.findOnlyBySize(5000), nullptr);
    EXPECT_EQ(index.findOnlyBySize(1), nullptr);
}

// Adds nothing to FoldersTest; it gives the tests below a suite name of their own.
class DatFileTest : public qxtest::FoldersTest {};

TEST_F(DatFileTest, DatPathPrefersDatOverXmlAndKeepsTheFolderNamesCase) {
    const std::string dats = data() + "/config/quorvex/dats/";
    qxtest::writeFile(dats + "SNES.dat", "<rom name=\"a\">");
    qxtest::writeFile(dats + "SNES.xml", "<rom name=\"b\">");
    qxtest::writeFile(dats + "gba.xml", "<rom name=\"c\" size=\"3\" crc=\"ff\">");
    // Only the last part of the folder's path counts, which is why /games/gba below finds gba.xml
    // as well. Where both extensions exist, .dat is taken before .xml.
    EXPECT_EQ(tools::datPathForFolder("sdmc:/roms/SNES"), "sdmc:/config/quorvex/dats/SNES.dat");
    EXPECT_EQ(tools::datPathForFolder("sdmc:/games/gba"), "sdmc:/config/quorvex/dats/gba.xml");
    EXPECT_EQ(tools::datPathForFolder("sdmc:/roms/snes"), "");
    EXPECT_EQ(tools::datPathForFolder("sdmc:/roms/n64"), "");
    EXPECT_EQ(tools::readDatFile("sdmc:/config/quorvex/dats/gba.xml"),
              (std::vector<tools::DatRom>{{"c", 3, 0xff}}));
    // A file that is not there reads as one without entries, so a caller can't tell the two apart
    // from the result.
    EXPECT_TRUE(tools::readDatFile("sdmc:/config/quorvex/dats/none.dat").empty());
}

TEST(ParseDatHeader, ReadsTheSetsNameAndItsDateAsDigits) {
    struct Case {
        const char* text;
        tools::DatHeader header;
    };
    // Only the digits of a date are kept, so "20240101-123456" and "2024-01-01 12-34-56" both
    // become 20240101123456 and can be compared as text. <headers/> must not pass for <header>,
    // while a header with attributes, such as id="1", does count.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE datafile>\n<datafile>\n\t<header>\n"
         "\t\t<name>Nintendo - Game Boy Advance</name>\n\t\t<version>20240101-123456</version>\n"
         "\t\t<date>20240101-123456</date>\n\t</header>\n<game name=\"x\"><rom name=\"a\"/>",
         {"Nintendo - Game Boy Advance", "20240101123456"}},
        // Some groups date a set by its version only; entities are decoded, blanks trimmed.
        {"<datafile><header id=\"1\"><name> Sega - Mega Drive &amp; Genesis </name>"
         "<version>2024-01-01 12-34-56</version></header>",
         {"Sega - Mega Drive & Genesis", "20240101123456"}},
        // A <name> outside the header is a game's, not the set's.
        {"<datafile><headers/><game><name>Not the set</name></game>", {"", ""}},
        {"<datafile><header></header><game><name>Not the set</name></game>", {"", ""}},
        {"clrmamepro (\n\tname \"Nintendo - Game Boy\"\n)\n", {"", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tools::parseDatHeader(c.text), c.header) << c.text;
    }
}

TEST(HeaderFit, ASystemIsNamedByAPartOfTheSetsName) {
    struct Case {
        const char* header;
        const char* system;
        const char* folder;
        int fit;
    };
    // A fit of 2 means that a whole part between the dashes, or the whole name without them,
    // equals the system's name or the folder's last part. A tail in brackets, such as (Multiboot),
    // lowers it to 1. Parts are compared whole: "Super Nintendo" only begins "Super Nintendo
    // Entertainment System", so it scores 0, as Game Boy does against Game Boy Advance. Letter
    // case is ignored.
    const Case cases[] = {
        {"Nintendo - Game Boy Advance", "Game Boy Advance", "sdmc:/roms/gba", 2},
        {"nintendo - game boy advance", "GAME BOY ADVANCE", "sdmc:/roms/gba", 2},
        {"Nintendo - Game Boy Advance", "Game Boy", "sdmc:/roms/gb", 0},
        {"Nintendo - Game Boy", "Game Boy Advance", "sdmc:/roms/gba", 0},
        {"Sega - Mega Drive - Genesis", "Mega Drive", "sdmc:/roms/megadrive", 2},
        {"Sega - Mega Drive - Genesis", "Genesis", "sdmc:/roms/md", 2},
        {"Atari - Lynx", "Atari Lynx", "sdmc:/roms/lynx", 2},
        {"Nintendo - Nintendo Entertainment System (Headered)", "Nintendo Entertainment System",
         "sdmc:/roms/nes", 1},
        {"Nintendo - Game Boy Advance (Multiboot)", "Game Boy Advance", "sdmc:/roms/gba", 1},
        // The ROM folder's name counts like the system's.
        {"gba", "Handheld", "sdmc:/roms/gba", 2},
        {"Nintendo - Super Nintendo Entertainment System", "Super Nintendo", "sdmc:/roms/snes", 0},
        {"", "Game Boy", "sdmc:/roms/gb", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tools::headerFit(c.header, c.system, c.folder), c.fit)
            << c.header << " / " << c.system;
    }
}

TEST_F(DatFileTest, ASystemsDatIsFoundByItsHeaderTheNewestSetFirst) {
    const std::string dats = data() + "/config/quorvex/dats/";
    // Writes a small DAT whose only entry is named after the file. The date is a complete tag or
    // empty, and a larger mtime means a later file.
    const auto writeDat = [&](const std::string& file, const std::string& name,
                              const std::string& date, time_t mtime) {
        qxtest::writeFile(dats + file, "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>" +
                                           name + "</name>" + date +
                                           "</header>\n<game name=\"g\"><rom name=\"" + file +
                                           "\"/></game>\n</datafile>\n");
        // The times start from a year ago, so none lies in the future. The clock is read again on
        // each call, but the steps of 100 seconds far outweigh that drift.
        std::filesystem::last_write_time(
            dats + file, std::filesystem::file_time_type::clock::now() -
                             std::chrono::hours(24 * 365) + std::chrono::seconds(mtime));
    };
    // This older set gets the later file time, 300 against 100, so choosing by file time would
    // pick the wrong one.
    writeDat("Nintendo - Game Boy Advance (20230101).dat", "Nintendo - Game Boy Advance",
             "<date>20230101-000000</date>", 300);
    writeDat("Nintendo - Game Boy Advance (20240101).dat", "Nintendo - Game Boy Advance",
             "<date>20240101-000000</date>", 100);
    // A better date, but not the set itself: the plain name fits better.
    writeDat("Nintendo - Game Boy Advance (Multiboot) (20250101).dat",
             "Nintendo - Game Boy Advance (Multiboot)", "<date>20250101-000000</date>", 400);
    // Undated sets: the later file.
    writeDat("Nintendo - Game Boy (old).xml", "Nintendo - Game Boy", "", 100);
    // The extension in capitals has to be recognised too.
    writeDat("Nintendo - Game Boy (new).XML", "Nintendo - Game Boy", "", 200);
    writeDat("Sony - PlayStation.dat", "Sony - PlayStation", "", 100);
    // The header would match Game Boy, but .txt files are not listed.
    qxtest::writeFile(dats + "readme.txt", "<header><name>Nintendo - Game Boy</name></header>");
    // A header beyond the first 64 KiB is not looked for.
    qxtest::writeFile(dats + "Late.dat", std::string(70000, ' ') +
                                             "<header><name>Bandai - WonderSwan</name></header>");

    // The list comes sorted by file name, which the fixed positions 0 and 3 below rely on.
    const std::vector<tools::DatFile> listed = tools::listDatFiles();
    std::vector<std::string> names;
    for (const tools::DatFile& dat : listed) names.push_back(dat.fileName);
    EXPECT_EQ(
        names,
        (std::vector<std::string>{
            "Late.dat", "Nintendo - Game Boy (new).XML", "Nintendo - Game Boy (old).xml",
            "Nintendo - Game Boy Advance (20230101).dat",
            "Nintendo - Game Boy Advance (20240101).dat",
            "Nintendo - Game Boy Advance (Multiboot) (20250101).dat", "Sony - PlayStation.dat"}));
    // Late.dat is still listed, with an empty header: its <header> starts after 70000 blanks, past
    // the 65536 bytes searched. That is why WonderSwan finds nothing further down.
    EXPECT_EQ(listed[0].header, tools::DatHeader{});
    EXPECT_EQ(listed[3].header,
              (tools::DatHeader{"Nintendo - Game Boy Advance", "20230101000000"}));

    const std::string folder = "sdmc:/config/quorvex/dats/";
    // Fit is weighed first, then the header's date: (Multiboot) is newest but fits with 1 only,
    // and of the two with 2 the set of 2024 beats that of 2023.
    EXPECT_EQ(tools::datPathByHeader(listed, "Game Boy Advance", "sdmc:/roms/gba"),
              folder + "Nintendo - Game Boy Advance (20240101).dat");
    // Neither set has a date, so the file times decide, 200 against 100.
    EXPECT_EQ(tools::datPathByHeader(listed, "Game Boy", "sdmc:/roms/gb"),
              folder + "Nintendo - Game Boy (new).XML");
    EXPECT_EQ(tools::datPathByHeader(listed, "WonderSwan", "sdmc:/roms/ws"), "");

    // The file named after the folder comes first; the folder is listed only when one isn't.
    qxtest::writeFile(dats + "gba.dat", "<rom name=\"own\">");
    // A DatLookup remembers which files its find() calls gave out, so unused() has to come after
    // them.
    tools::DatLookup lookup;
    EXPECT_EQ(lookup.find("Game Boy Advance", "sdmc:/roms/gba"), folder + "gba.dat");
    EXPECT_EQ(lookup.find("PlayStation", "sdmc:/roms/psx"), folder + "Sony - PlayStation.dat");
    std::vector<std::string> unused;
    for (const tools::DatFile& dat : lookup.unused()) unused.push_back(dat.fileName);
    // Eight DAT files are there by now, the seven listed above and gba.dat. The two lookups used
    // two, which leaves six, among them the GBA sets that gba.dat was preferred to.
    EXPECT_EQ(unused.size(), 6u);
    EXPECT_EQ(std::count(unused.begin(), unused.end(), "Sony - PlayStation.dat"), 0);
    EXPECT_EQ(std::count(unused.begin(), unused.end(), "gba.dat"), 0);
}

TEST_F(DatFileTest, FileCrcMatchesZlibOverSeveralBlocks) {
    qxtest::writeFile(data() + "/check.bin", "123456789");
    uint32_t crc = 0;
    ASSERT_TRUE(tools::fileCrc32("sdmc:/check.bin", crc));
    EXPECT_EQ(crc, 0xCBF43926u);  // the published check value of CRC-32/ISO-HDLC

    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string bytes(2621440 + 13, '\0');  // two whole blocks and a partial third
    for (char& c : bytes) c = static_cast<char>(random());
    qxtest::writeFile(data() + "/big.bin", bytes);
    ASSERT_TRUE(tools::fileCrc32("sdmc:/big.bin", crc));
    // The CRC has to carry over from block to block; starting afresh for each one would still pass
    // the nine-byte check above but not this one.
    EXPECT_EQ(hex8(crc), pythonCrc(data() + "/big.bin"));

    // The flag is set before the call, so the result is false although the file can be read. A
    // false result therefore means cancelled or unreadable, with no way to tell which.
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(tools::fileCrc32("sdmc:/big.bin", crc, &cancel));
    EXPECT_FALSE(tools::fileCrc32("sdmc:/missing.bin", crc));
}

// The checked-in zips of tests/tools/data/zip, which the fuzzing starts from too.
TEST(ZipFirstEntry, WellFormedDamagedAndHostileZips) {
    const std::string folder = std::string(QX_SOURCE_DIR) + "/tests/tools/data/zip/";
    uint32_t crc = 0;
    int64_t size = 0;
    // A game in its folder: the folder entry is passed over, the game is the first file.
    ASSERT_TRUE(tools::firstZipEntry(folder + "well-formed.zip", crc, size));
    EXPECT_EQ(crc, 0xFD7BB204u);
    EXPECT_EQ(size, 4096);
    // Cut inside its central directory, so without its end record.
    EXPECT_FALSE(tools::firstZipEntry(folder + "damaged.zip", crc, size));
    // A comment that forges an end record pointing past the file.
    EXPECT_FALSE(tools::firstZipEntry(folder + "hostile.zip", crc, size));
}

TEST_F(DatFileTest, ZipFirstEntrySkipsFoldersAndReadsOnlyTheFirstFile) {
    const std::string zip = data() + "/game.zip";
    // The comment follows the end record, so that record is not in the last 22 bytes of the file
    // and has to be searched for backwards. The roms/ entry is passed over and Later.sfc is not
    // looked at.
    pythonZip({zip, "a comment moves the end record", "roms/=", "roms/Game.sfc=123456789",
               "Later.sfc=later"});
    uint32_t crc = 0;
    int64_t size = 0;
    ASSERT_TRUE(tools::firstZipEntry("sdmc:/game.zip", crc, size));
    // Both values describe the unpacked content: this is the CRC of "123456789", and 9 is its
    // length, whatever the deflated data takes up.
    EXPECT_EQ(crc, 0xCBF43926u);
    EXPECT_EQ(size, 9);

    // A zip without a file in it gives false, whether it holds only folders or nothing at all.
    pythonZip({data() + "/folders.zip", "", "a/=", "a/b/="});
    EXPECT_FALSE(tools::firstZipEntry("sdmc:/folders.zip", crc, size));
    pythonZip({data() + "/empty.zip", ""});
    EXPECT_FALSE(tools::firstZipEntry("sdmc:/empty.zip", crc, size));
    // Just the four signature bytes, where a complete end record takes 22.
    qxtest::writeFile(data() + "/short.zip", "PK\x05\x06");
    EXPECT_FALSE(tools::firstZipEntry("sdmc:/short.zip", crc, size));
    // Longer than the stretch where an end record can start: 22 bytes and a comment of at most
    // 65535. The search has to give up without a match.
    qxtest::writeFile(data() + "/plain.zip", std::string(100000, 'x'));
    EXPECT_FALSE(tools::firstZipEntry("sdmc:/plain.zip", crc, size));

    // An end record that points past the file, or at something that is no central header.
    std::string forged(22, '\0');
    // 22 bytes make an end record without a comment. Offset 10 holds the number of entries and
    // offset 16 the start of the central directory, both little-endian, so this one claims one
    // entry at 0x7f = 127, beyond the end of the file.
    forged.replace(0, 4, "PK\x05\x06");
    forged[10] = 1;
    forged[16] = 0x7f;
    qxtest::writeFile(data() + "/forged.zip", forged);
    EXPECT_FALSE(tools::firstZipEntry("sdmc:/forged.zip", crc, size));
    // The start is now 0, inside the file, but the bytes there are the end record's own PK\x05\x06
    // and not the PK\x01\x02 of a central header. The bounds check alone would let this through.
    forged[16] = 0;
    qxtest::writeFile(data() + "/forged.zip", forged);
    EXPECT_FALSE(tools::firstZipEntry("sdmc:/forged.zip", crc, size));
    EXPECT_FALSE(tools::firstZipEntry("sdmc:/missing.zip", crc, size));
}

}  // namespace
