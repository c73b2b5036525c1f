// The Windows edition's choice among a release's downloads: archives first, then programs that
// unpack themselves, never another system's build, an installer or a debug file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/store/release_json.h"

namespace {

// Hands one table of cases to a shared checker, so a new naming pattern needs only a new row. A
// row holds a label, the offered file names in their listed order, the words an asset must
// contain, the words that exclude it, and the name expected to be chosen. In the rows that offer
// several names and expect one of them, that name stands last, so a chooser that simply took the
// first download would fail there.
TEST(ReleaseChoiceTest, TheWindowsDownloadAsATable) {
    // The two word settings are tried apart from each other. With "msvc X64", emu-x64.zip lacks
    // the first word and emu-msvc.zip the second, which leaves Emu-MSVC-x64.zip, matched despite
    // its different case.
    releasetest::expectChoices({
        {"a .zip wins over a .7z listed first",
         {"emu-x64.7z", "emu-x64.zip"},
         "",
         "",
         "emu-x64.zip"},
        {"a .7z wins over a program", {"emu-x64.exe", "emu-x64.7z"}, "", "", "emu-x64.7z"},
        {"an installer is passed over for the .7z",
         {"emu-setup-x64.exe", "emu-installer.zip", "emu-x64.7z"},
         "",
         "",
         "emu-x64.7z"},
        {"a self-extracting program when there is nothing else",
         {"emu-installer.exe", "emu-x64.exe"},
         "",
         "",
         "emu-x64.exe"},
        {"other systems' and processors' builds are skipped",
         {"emu-linux-x86_64.zip", "emu-x86_64.AppImage.zip", "emu-macos.zip", "emu-android.zip",
          "emu-arm64.zip", "emu-aarch64.zip", "emu-windows-x64.zip"},
         "",
         "",
         "emu-windows-x64.zip"},
        {"signatures, checksums and debug files are skipped",
         {"emu.zip.sig", "emu.zip.sha256", "emu.zip.asc", "emu-debug.zip", "emu-symbols.zip",
          "emu-pdb.zip", "emu.zip"},
         "",
         "",
         "emu.zip"},
        {"no name of its system needed", {"emu.zip"}, "", "", "emu.zip"},
        {"every asset word must be there, in any case",
         {"emu-x64.zip", "emu-msvc.zip", "Emu-MSVC-x64.zip"},
         "msvc X64",
         "",
         "Emu-MSVC-x64.zip"},
        {"a skip word in capitals still excludes",
         {"emu-nightly.zip", "emu.zip"},
         "",
         "NIGHTLY",
         "emu.zip"},
        {"an upper-case .ZIP counts as .zip and keeps its letters", {"EMU.ZIP"}, "", "", "EMU.ZIP"},
        {"a name that is only the ending does not count",
         {".zip", ".exe", "emu.exe"},
         "",
         "",
         "emu.exe"},
        {"no tar archives", {"emu.tar.xz", "emu.tar.gz"}, "", "", ""},
        {"no downloads at all", {}, "", "", ""},
    });
}

}  // namespace
