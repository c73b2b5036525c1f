#pragma once
// Names that differ between the console's conventions and this platform.

namespace platform {

#ifdef _WIN32
// The platform text the account and store services send.
inline constexpr const char* kPlatformName = "windows";
// The program file of the launcher in its app folder.
inline constexpr const char* kProgramFileName = "Quorvex.exe";
// Runner core programs are <app>/cores/<name>.exe; ".nro" maps to this.
inline constexpr const char* kCoreProgramSuffix = ".exe";
// Ending of a libretro core library.
inline constexpr const char* kLibretroSuffix = "_libretro.dll";
// No system-wide libretro folder on Windows: our own folders and RetroArch's are searched.
inline constexpr const char* kDebianLibretroFolder = "";
// The system font that stands in when the data folder has no font of its own.
inline constexpr const char* kSystemFontFallback = "C:\\Windows\\Fonts\\segoeui.ttf";
// The characters that end a folder name in a path.
inline constexpr const char* kPathSeparators = "/\\";
#else
// The platform text the account and store services send.
inline constexpr const char* kPlatformName = "linux";
// The program file of the launcher in its app folder.
inline constexpr const char* kProgramFileName = "quorvex";
// Runner core programs sit in <app>/cores with no extension; ".nro" maps to this.
inline constexpr const char* kCoreProgramSuffix = "";
// Ending of a libretro core library.
inline constexpr const char* kLibretroSuffix = "_libretro.so";
// Debian's libretro cores (libretro-mgba and friends); searched after our own folders.
inline constexpr const char* kDebianLibretroFolder = "/usr/lib/x86_64-linux-gnu/libretro";
// The system font that stands in when the data folder has no font of its own.
inline constexpr const char* kSystemFontFallback =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The characters that end a folder name in a path.
inline constexpr const char* kPathSeparators = "/";
#endif

}  // namespace platform
