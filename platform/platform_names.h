#pragma once
#include <cstddef>
#include <initializer_list>
// Names that differ between the console's conventions and this platform.

namespace platform {

#ifdef _WIN32
// The platform text the account and store services send.
inline constexpr const char* kPlatformName = "windows";
// The program file of the launcher in its app folder.
inline constexpr const char* kProgramFileName = "Quorvex.exe";
// Runner core programs are <app>/cores/<name>.exe; ".nro" maps to this.
inline constexpr const char* kCoreProgramSuffix = ".exe";
// The ending of a program file (in any letter case): the Store's emulators and its runner.
inline constexpr const char* kProgramSuffix = ".exe";
// Ending of a libretro core library.
inline constexpr const char* kLibretroSuffix = "_libretro.dll";
// No system-wide libretro folder on Windows: our own folders and RetroArch's are searched.
inline constexpr const char* kDebianLibretroFolder = "";
// No system-wide libretro info folder either: the Store's RetroArch brings its own.
inline constexpr const char* kDebianLibretroInfoFolder = "";
// The system font that stands in when the data folder has no font of its own.
inline constexpr const char* kSystemFontFallback = "C:\\Windows\\Fonts\\segoeui.ttf";
// The fonts that draw what the system font lacks, tried in this order: Latin and symbols,
// Japanese, Chinese, Korean, emoji.
inline constexpr std::initializer_list<const char*> kFallbackFontFiles = {
    "C:\\Windows\\Fonts\\segoeui.ttf",  "C:\\Windows\\Fonts\\seguisym.ttf",
    "C:\\Windows\\Fonts\\msgothic.ttc", "C:\\Windows\\Fonts\\msyh.ttc",
    "C:\\Windows\\Fonts\\malgun.ttf",   "C:\\Windows\\Fonts\\seguiemj.ttf"};
// The characters that end a folder name in a path.
inline constexpr const char* kPathSeparators = "/\\";
// The longest path this system takes, in UTF-8 bytes: 32767 UTF-16 units (a "\\?\" path), each
// at most three bytes.
inline constexpr size_t kLongestPathBytes = 32767 * 3;
// The separator this system's own paths are joined with.
inline constexpr const char* kFolderSeparator = "\\";
// The libretro buildbot's folder of this system's nightly cores.
inline constexpr const char* kBuildbotSystemFolder = "windows/x86_64";
// The 17-character first line of the update feed's signed text: a feed signed for another
// system never verifies here.
inline constexpr const char* kUpdateSignatureTag = "quorvex-win-amd64";
// The store's release downloads, in order of preference: archives, then self-extracting
// programs.
inline constexpr std::initializer_list<const char*> kReleaseDownloadExtensions = {".zip", ".7z",
                                                                                  ".exe"};
// Words that mark a release download as one for another system or not a program at all.
inline constexpr std::initializer_list<const char*> kReleaseSkipWords = {
    "debug",    "symbols", "pdb",       "arm64", "aarch64", "linux", "macos",
    "appimage", "android", "installer", "setup", ".sig",    ".sha",  ".asc"};
// A release download that is a program unpacks itself: the store runs it to unpack.
inline constexpr bool kSelfExtractingDownloads = true;
// .7z downloads are unpacked by 7-Zip's stand-alone extractor, fetched from the 7-Zip site
// under this name and checked by its SHA-256 before every run.
inline constexpr const char* kSevenZipExtractorFile = "7zr.exe";
// The system the store's messages name.
inline constexpr const char* kSystemName = "Windows";
// Where a deleted game and a removed emulator go, as the messages name it.
inline constexpr const char* kRecycleBinName = "Recycle Bin";
// A Windows build needs no word of its own in its name.
inline constexpr std::initializer_list<const char*> kReleaseSystemWords = {};
inline constexpr std::initializer_list<const char*> kReleaseOtherSystemWords = {};
// Every emulator comes from the Store: no table of the system's own packages.
inline constexpr const char* kInstallPackagesTable = "";
// The system a zip entry says it was made on ("version made by", high byte): MS-DOS, whose
// entries with the UTF-8 name flag are what Windows' own zip reader takes names from.
inline constexpr unsigned kZipHostSystem = 0;
// The endings a game's cover, snap or title screen is looked for under, after the game's title,
// in this order: the formats this edition decodes. Its picture library is built without WebP.
inline constexpr std::initializer_list<const char*> kPictureFileEndings = {".png", ".jpg", ".bmp"};
#else
// The platform text the account and store services send.
inline constexpr const char* kPlatformName = "linux";
// The program file of the launcher in its app folder.
inline constexpr const char* kProgramFileName = "quorvex";
// Runner core programs sit in <app>/cores with no extension; ".nro" maps to this.
inline constexpr const char* kCoreProgramSuffix = "";
// Program files have no ending of their own: the Store's emulators and its runner.
inline constexpr const char* kProgramSuffix = "";
// Ending of a libretro core library.
inline constexpr const char* kLibretroSuffix = "_libretro.so";
// Debian's libretro cores (libretro-mgba and friends); searched after our own folders.
inline constexpr const char* kDebianLibretroFolder = "/usr/lib/x86_64-linux-gnu/libretro";
// Debian's RetroArch's info files of the cores (libretro-core-info), which name each core as
// RetroArch names its folders of saves and states.
inline constexpr const char* kDebianLibretroInfoFolder = "/usr/share/libretro/info";
// The system font that stands in when the data folder has no font of its own.
inline constexpr const char* kSystemFontFallback =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The fonts that draw what the system font lacks, tried in this order: DejaVu Sans for Latin and
// symbols (fonts-dejavu-core), WenQuanYi Micro Hei for Chinese, Japanese and Korean
// (fonts-wqy-microhei), Symbola for emoji (fonts-symbola).
inline constexpr std::initializer_list<const char*> kFallbackFontFiles = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"};
// The characters that end a folder name in a path.
inline constexpr const char* kPathSeparators = "/";
// The longest path this system takes, in bytes (PATH_MAX without its NUL).
inline constexpr size_t kLongestPathBytes = 4095;
// The separator this system's own paths are joined with.
inline constexpr const char* kFolderSeparator = "/";
// The libretro buildbot's folder of this system's nightly cores.
inline constexpr const char* kBuildbotSystemFolder = "linux/x86_64";
// The 17-character first line of the update feed's signed text: a feed signed for another
// system never verifies here.
inline constexpr const char* kUpdateSignatureTag = "quorvex-linux-x64";
// The store's release downloads, in order of preference: Linux builds come as zip and 7z
// archives (no self-extracting programs).
inline constexpr std::initializer_list<const char*> kReleaseDownloadExtensions = {".zip", ".7z"};
// Words that mark a release download as one for another system or not a program at all:
// "linux" is what is wanted here, so the words for other systems take its place.
inline constexpr std::initializer_list<const char*> kReleaseSkipWords = {
    "debug", "symbols", "pdb",     "arm64",     "aarch64", "armhf", "windows", "win32",
    "win64", "macos",   "android", "installer", "setup",   ".sig",  ".sha",    ".asc"};
// Nothing the store downloads is ever run: no self-extracting downloads.
inline constexpr bool kSelfExtractingDownloads = false;
// .7z downloads are unpacked by the system's 7-Zip (on PATH); none is fetched.
inline constexpr const char* kSevenZipExtractorFile = "";
// The system the store's messages name.
inline constexpr const char* kSystemName = "Linux";
// Where a deleted game and a removed emulator go, as the messages name it: the freedesktop.org
// Trash.
inline constexpr const char* kRecycleBinName = "Trash";
// A download is taken only when its name holds one of these: "x86_64" or "amd64" alone is as
// often a Windows build.
inline constexpr std::initializer_list<const char*> kReleaseSystemWords = {"linux", "appimage",
                                                                           "ubuntu", "debian"};
// Other systems' short names, which rule a download out as whole words of its name only
// (inside other words they mean nothing: "twin", "machine").
inline constexpr std::initializer_list<const char*> kReleaseOtherSystemWords = {
    "win", "mac", "osx", "darwin", "ios", "freebsd", "msvc", "mingw", "apple"};
// The Debian packages that install the emulators and cores the shipped systems.ini names, beside
// it in the program's data folder: what a missing emulator's message tells the user to install.
inline constexpr const char* kInstallPackagesTable = "config/quorvex/debian-packages.tsv";
// Unix: readers take the entry names as the UTF-8 they are flagged as (an MS-DOS entry's name is
// read in an OEM code page by UnZip) and the file's mode bits from the external attributes.
inline constexpr unsigned kZipHostSystem = 3;
// The endings a game's cover, snap or title screen is looked for under, after the game's title,
// in this order: the formats this edition decodes.
inline constexpr std::initializer_list<const char*> kPictureFileEndings = {".png", ".jpg", ".webp",
                                                                           ".bmp"};
#endif

}  // namespace platform
