/*
 * Checks the words shown for a system whose emulator or core isn't installed. A tab-separated
 * table maps cores and programs to Debian packages, and a System with one part missing is turned
 * into a label, an info line or a launch message. The expected texts split by platform: Windows
 * offers the Store, Linux the table's package where there is one. A last test, left out on
 * Windows, holds the shipped table against the shipped systems.ini.
 */
#include "library/install_hints.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "library/systems_file.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace {

using library::InstallPackages;
using library::System;

// A middle dot in UTF-8 with two spaces on each side, which joins a label to its hint.
const std::string kDot = "  \xC2\xB7  ";

InstallPackages packages() {
    // Two good rows stand among lines that must be passed over: a comment, a program without a
    // package and an unknown kind. The carriage return that ends the core row must not stay in the
    // package name.
    return library::parseInstallPackages(
        "# kind\tname\tpackage\n"
        "core\tmednafen_psx\tlibretro-beetle-psx\r\n"
        "program\tmednafen\tmednafen\n"
        "program\tno package\n"
        "other\tthing\tpkg\n");
}

// With coreOnlyMissing the emulator is RetroArch and the first of its two listed cores is missing.
// Otherwise the program itself is missing and no core is named.
System psx(bool coreOnlyMissing) {
    System s;
    s.name = "PlayStation";
    s.emulator = coreOnlyMissing ? "/usr/bin/retroarch" : "/usr/games/mednafen";
    s.core = coreOnlyMissing ? "mednafen_psx;pcsx_rearmed" : "";
    s.missingCore = coreOnlyMissing ? "mednafen_psx" : "";
    return s;
}

TEST(InstallHints, TheTableTakesCoresAndProgramsAndPassesOverOtherLines) {
    const InstallPackages table = packages();
    EXPECT_EQ(table.cores,
              (std::map<std::string, std::string>{{"mednafen_psx", "libretro-beetle-psx"}}));
    EXPECT_EQ(table.programs, (std::map<std::string, std::string>{{"mednafen", "mednafen"}}));
}

TEST(InstallHints, EachEditionSaysWhatInstallsTheMissingPart) {
    const InstallPackages table = packages();
    System store = psx(false);
    store.emulator = "sdmc:/emulators/mednafen/mednafen";
    System unknown = psx(false);
    unknown.emulator = "/opt/emu/emu";
    System storeCore = psx(true);
    // The table has no row for pcsx_rearmed, so Linux has no package to name and falls back to the
    // Store.
    storeCore.core = storeCore.missingCore = "pcsx_rearmed";
    struct Case {
        const char* name;
        System system;
        std::string label, info;
    };
#ifdef _WIN32
    // On Windows even a missing core is told as a missing emulator, so all the cases share one
    // text.
    const std::string storeInfo = "Emulator not installed" + kDot + "get it from the Store (X)";
    const Case cases[] = {
        {"core", psx(true), "Emulator not installed", storeInfo},
        {"program", psx(false), "Emulator not installed", storeInfo},
        {"Store's program", store, "Emulator not installed", storeInfo},
        {"unknown program", unknown, "Emulator not installed", storeInfo},
        {"core not packaged", storeCore, "Emulator not installed", storeInfo},
    };
#else
    const Case cases[] = {
        {"core", psx(true), "Core missing: mednafen_psx",
         "Core missing: mednafen_psx" + kDot + "sudo apt install libretro-beetle-psx"},
        {"program", psx(false), "Emulator not installed",
         "Emulator not installed" + kDot + "sudo apt install mednafen"},
        {"Store's program", store, "Emulator not installed",
         "Emulator not installed" + kDot + "get it from the Store (X)"},
        {"unknown program", unknown, "Emulator not installed", "Emulator not installed"},
        {"core not packaged", storeCore, "Core missing: pcsx_rearmed",
         "Core missing: pcsx_rearmed" + kDot + "get it from the Store (X)"},
    };
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(library::notInstalledLabel(c.system), c.label);
        EXPECT_EQ(library::notInstalledInfo(c.system, table), c.info);
        // The carousel's line agrees with the card's.
        EXPECT_EQ(library::launchesWithLine(c.system, table), c.info);
    }
    System installed = psx(false);
    installed.installed = true;
    EXPECT_EQ(library::launchesWithLine(installed, table), "Launches with mednafen");
}

// The data folder the messages' paths are shown in, for one test.
class ShownFolders {
public:
    // The members copy the current folders before the body replaces them, and the destructor puts
    // them back. Keep the object in a named variable: a temporary would restore the folders at the
    // end of its own statement.
    explicit ShownFolders(const std::string& data)
        : app_(platform::appFolderPath), data_(platform::dataFolder) {
        platform::platformSetFoldersForTest(data + "/app", data);
    }
    ~ShownFolders() { platform::platformSetFoldersForTest(app_, data_); }

private:
    std::string app_, data_;
};

TEST(InstallHints, TheLaunchNamesThePackageOnLinuxAndTheStoreOnWindows) {
    const InstallPackages table = packages();
    System unpackaged = psx(true);
    // missingCore still says mednafen_psx, but the message names pcsx_rearmed, so it goes by the
    // core list.
    unpackaged.core = "pcsx_rearmed";
    const std::string storeWords = "Install PlayStation's emulator from the Store";
    EXPECT_EQ(library::missingCoreMessage(unpackaged, table),
              storeWords + " (the pcsx_rearmed core for Quorvex Pellion)");
#ifdef _WIN32
    // In the messages sdmc:/ becomes the data folder and sdmc:/switch/quorvex/ the app folder,
    // with .nro shown as .exe.
    const ShownFolders folders("C:\\Users\\Jos\xC3\xA9\\Quorvex");
    const struct {
        const char* emulator;
        std::string message;
    } cases[] = {
        // What the Store installs names the Store, in the path Windows knows.
        {"sdmc:/emulators/pellion/pellion.exe",
         "Emulator not found: C:\\Users\\Jos\xC3\xA9\\Quorvex\\emulators\\pellion\\pellion.exe. " +
             storeWords},
        {"sdmc:/switch/quorvex/cores/pellion-mgba.nro",
         "Emulator not found: C:\\Users\\Jos\xC3\xA9\\Quorvex\\app\\cores\\pellion-mgba.exe. " +
             storeWords},
        {"D:\\Emulators/mednafen/mednafen.exe",
         "Emulator not found: D:\\Emulators\\mednafen\\mednafen.exe"},
        {"", "Emulator not found: "},
    };
    EXPECT_EQ(library::missingCoreMessage(psx(true), table),
              storeWords + " (the mednafen_psx core for Quorvex Pellion)");
#else
    const ShownFolders folders("/home/jos\xC3\xA9/.local/share/quorvex");
    // Under sdmc:/emulators/ the Store is named even though mednafen has a package. A system path
    // gets the package if the table knows its file name, and otherwise no advice at all.
    const struct {
        const char* emulator;
        std::string message;
    } cases[] = {
        {"sdmc:/emulators/mednafen/mednafen",
         "Emulator not found: "
         "/home/jos\xC3\xA9/.local/share/quorvex/emulators/mednafen/mednafen. " +
             storeWords},
        {"/opt/emu/emu", "Emulator not found: /opt/emu/emu"},
        {"/usr/games/mednafen",
         "Emulator not found: /usr/games/mednafen. Install it with: sudo apt install mednafen"},
        {"", "Emulator not found: "},
    };
    EXPECT_EQ(library::missingCoreMessage(psx(true), table),
              "Core missing: mednafen_psx. Install it with: sudo apt install libretro-beetle-psx");
#endif
    for (const auto& c : cases) {
        EXPECT_EQ(library::missingEmulatorMessage(psx(false), c.emulator, table), c.message);
    }
}

#ifndef _WIN32
// Every core and Debian program that the shipped systems.ini names has its package in the table
// beside it, so that no missing part of the shipped systems goes without a hint.
TEST(InstallHints, TheShippedTableCoversTheShippedSystems) {
    const std::string folder = std::string(QX_SOURCE_DIR) + "/data/config/quorvex/";
    const InstallPackages table =
        library::parseInstallPackages(platform::readFileText(folder + "debian-packages.tsv"));
    // Gathers the gaps before one comparison with an empty set, so a failure shows them all
    // together, without repeats.
    std::set<std::string> missing;
    for (const std::string& line :
         platform::splitLines(platform::readFileText(folder + "systems.ini"))) {
        System s;
        if (line.empty() || line[0] == '#' || !library::parseSystemLine(line, s)) continue;
        std::vector<std::string> programs = s.alternatives;
        programs.push_back(s.emulator);
        for (const std::string& program : programs) {
            // The table lists programs by file name alone, so /usr/games/mednafen is looked up as
            // mednafen.
            if (!table.programs.count(platform::fileName(program))) missing.insert(program);
        }
        std::stringstream cores(s.core);
        // An empty core list gives no turn of this loop. Items are not trimmed, so a core written
        // with a space beside the separator would be looked up with that space.
        for (std::string core; std::getline(cores, core, ';');) {
            if (!table.cores.count(core)) missing.insert("core " + core);
        }
    }
    EXPECT_EQ(missing, std::set<std::string>{});
}
#endif

}  // namespace
