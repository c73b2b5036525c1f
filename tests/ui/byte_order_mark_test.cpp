// The program's text files as Notepad saves them, with a UTF-8 byte-order mark in front: every
// reader makes of them what it makes of the same text without the mark.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "library/play_records.h"
#include "library/systems_file.h"
#include "library/systems_merge.h"
#include "platform/data_paths.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"
#include "tests/support/test_folders.h"
#include "tools/dat_file.h"
#include "ui/media/theme.h"

namespace {

// U+FEFF in UTF-8. It shows as nothing in an editor, but a reader that keeps it takes it as part
// of the first name or key in the file.
constexpr const char* kMark = "\xEF\xBB\xBF";

class ByteOrderMark : public qxtest::FoldersTest {};

// Each reader gets its file twice, first plain and then marked, and must give the same expected
// string both times. The plain pass shows that the expectation itself holds, so a failure in the
// marked pass alone points to the mark.
TEST_F(ByteOrderMark, EveryTextFileReadsAsWithoutIt) {
    const std::string gameBoy = "Game Boy | sdmc:/roms/gb | mgba | gb\r\n";
    const std::string shipped = app() + "/shipped-systems.ini";
    qxtest::writeFile(shipped, gameBoy + "NES | sdmc:/roms/nes | nestopia | nes\r\n");
    struct Reader {
        const char* name;
        const char* file;  // console path
        std::string text;  // without the mark
        // Boils the result down to one string, so readers with different return types fit in one
        // table.
        std::function<std::string()> read;
        std::string expected;
    };
    const Reader readers[] = {
        {"systems.ini read", platform::kSystemsFile, gameBoy,
         [] {
             std::string names;
             for (const library::System& system : library::loadSystems())
                 names += system.name + ";";
             return names;
         },
         "Game Boy;"},
        // The user's first system is known, so the merge adds only NES.
        {"systems.ini merge", platform::kSystemsFile, gameBoy,
         [&] {
             const std::string user = platform::mapPath(platform::kSystemsFile);
             library::mergeSystemsIni(user, shipped, app() + "/missing.ini");
             const std::string merged = qxtest::readFile(user);
             // Compares only what the merge appended. If the mark stuck to "Game Boy", that system
             // would look unknown and be added after the banner beside NES. Without a banner, find
             // gives npos and substr throws, which also fails the test.
             return merged.substr(merged.find(library::kUpdateBanner));
         },
         library::kUpdateBanner + std::string("NES | sdmc:/roms/nes | nestopia | nes\r\n")},
        {"settings.ini", platform::kSettingsFile, "theme = dark\nsounds = false\n",
         [] {
             const auto values = platform::readIni(platform::kSettingsFile);
             return values.count("theme") ? values.at("theme") : "";
         },
         "dark"},
        {"theme.ini", "sdmc:/config/quorvex/themes/dusk/theme.ini", "name = Dusk\n",
         [] {
             for (const ui::Theme& theme : ui::loadThemes())
                 if (theme.id == "dusk") return theme.name;
             return std::string();
         },
         "Dusk"},
        {"DAT file", "sdmc:/config/quorvex/dats/gb.dat",
         "<rom name=\"Tetris (World).gb\" size=\"32768\" crc=\"46df91ad\"/>\n",
         [] {
             const auto roms = tools::readDatFile("sdmc:/config/quorvex/dats/gb.dat");
             return roms.empty() ? "" : roms[0].name;
         },
         "Tetris (World).gb"},
        // The header line is a comment only when it begins with '#'.
        {"library.tsv", platform::kLibraryFile,
         "# Quorvex library: key\tfav\tclock\tlast_played\tplays\tquick_exits\temulator\n"
         "sdmc:/roms/gb/Tetris.gb\t1\t\t0\t3\t0\t0\n",
         [] {
             library::Library records;
             // The result of load goes into the string with the keys, so a header line taken for a
             // record shows up either as "unsound:" or as an extra key.
             std::string keys = records.load() ? "sound:" : "unsound:";
             for (const auto& [key, entry] : records.entries) keys += key + ";";
             return keys;
         },
         "sound:sdmc:/roms/gb/Tetris.gb;"},
    };
    for (const Reader& reader : readers) {
        for (const bool marked : {false, true}) {
            SCOPED_TRACE(std::string(reader.name) + (marked ? " with the mark" : ""));
            // Written afresh before every read: the merge changes systems.ini, and two readers
            // share that file, so an earlier pass would otherwise leak into the next.
            qxtest::writeFile(platform::mapPath(reader.file), (marked ? kMark : "") + reader.text);
            EXPECT_EQ(reader.read(), reader.expected);
        }
    }
}

}  // namespace
