// The Linux edition's choice among a release's downloads: archives that name Linux only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/store/release_json.h"

namespace {

// Hands releasetest::expectChoices a table of download lists, each with the one name that must be
// picked. A row holds its description, the names on offer, the words a name must contain, the
// words that exclude it, and the expected name, which is empty when nothing may be picked.
TEST(ReleaseChoiceTest, TheLinuxDownloadAsATable) {
    // Names of other systems count as whole words: "win" excludes "emu-win-x64-linux.zip", but
    // "twin" and "machine" in "emu-twin-machine-linux.zip" do no harm. "AppImage" and "Ubuntu" say
    // Linux as well as "linux" does, yet the file must still be a .zip or .7z, so
    // "emu-AppImage.zip" is picked and "emu-x86_64.AppImage" is not. Where several words are asked
    // for, one is not enough: "LINUX x86_64" passes over both "emu-x86_64.zip" and
    // "emu-linux.zip".
    releasetest::expectChoices({
        {"a .zip wins over a .7z listed first",
         {"emu-linux-x86_64.7z", "emu-linux-x86_64.zip"},
         "",
         "",
         "emu-linux-x86_64.zip"},
        {"installers are passed over for the .7z",
         {"emu-linux-setup.zip", "emu-linux-installer.zip", "emu-linux-x86_64.7z"},
         "",
         "",
         "emu-linux-x86_64.7z"},
        {"other systems' builds are skipped",
         {"emu-windows-x64.zip", "emu-win64.zip", "emu-macos.zip", "emu-android.zip",
          "emu-linux-aarch64.zip", "emu-linux-arm64.zip", "emu-linux-armhf.zip",
          "emu-linux-x86_64.zip"},
         "",
         "",
         "emu-linux-x86_64.zip"},
        {"signatures and checksums are skipped",
         {"emu-linux.zip.sig", "emu-linux.zip.sha256", "emu-linux.zip.asc", "emu-linux-debug.zip",
          "emu-linux-symbols.zip", "emu-linux.zip"},
         "",
         "",
         "emu-linux.zip"},
        {"no program files and no tar archives on Linux",
         {"emu.exe", "emu-x86_64.AppImage", "emu-linux.tar.xz", "emu-linux.tar.gz"},
         "",
         "",
         ""},
        {"every asset word must be there, in any case",
         {"emu-x86_64.zip", "emu-linux.zip", "Emu-Linux-X86_64.zip"},
         "LINUX x86_64",
         "",
         "Emu-Linux-X86_64.zip"},
        {"a skip word in capitals still excludes",
         {"emu-linux-nightly.zip", "emu-linux.zip"},
         "",
         "NIGHTLY",
         "emu-linux.zip"},
        {"an upper-case .ZIP counts as .zip and keeps its letters",
         {"EMU-LINUX.ZIP"},
         "",
         "",
         "EMU-LINUX.ZIP"},
        {"a name that is only the ending does not count",
         {".zip", "emu-linux.7z"},
         "",
         "",
         "emu-linux.7z"},
        {"a name must say Linux",
         {"emu-x64.zip", "emu-x86_64.zip", "emu-amd64.zip", "emu.zip", "emu-AppImage.zip"},
         "",
         "",
         "emu-AppImage.zip"},
        {"and name no other system",
         {"emu-win-x64-linux.zip", "emu-linux-mac.zip", "emu_osx_linux.zip", "emu-linux-darwin.zip",
          "emu-twin-machine-linux.zip"},
         "",
         "",
         "emu-twin-machine-linux.zip"},
        {"Linux words in any case",
         {"emu-win-x64.zip", "Emu-Ubuntu-amd64.zip"},
         "",
         "",
         "Emu-Ubuntu-amd64.zip"},
        {"nothing qualifies", {"emu-windows.zip"}, "", "", ""},
        {"no downloads at all", {}, "", "", ""},
    });
}

}  // namespace
