#pragma once
// RetroArch's names for the libretro cores. RetroArch sorts saves and states into a folder per
// core named as the core's info file names it ("mGBA" for mgba_libretro, "FinalBurn Neo" for
// fbneo_libretro), not by the core's file name.
#include <map>
#include <set>
#include <string>

namespace library {

class RetroArchCoreNames {
public:
    // The info files (<core>_libretro.info, their "corename") of the info folders found: the
    // Store's RetroArch's (kStoreRetroArchInfoFolder) and Debian's libretro info
    // (kDebianLibretroInfoFolder). A folder that isn't there, or a file that can't be read or
    // names no core, gives none.
    static RetroArchCoreNames read();

    // The names a folder of the core's saves and states may have: the core's own ("mgba", as
    // the runner names its folders) and RetroArch's, from the core's info files, or where no
    // info file names it from the program's table (the mednafen cores are "Beetle" there).
    std::set<std::string> namesOf(const std::string& core) const;
    // Every core that an info file names, with RetroArch's names for it.
    const std::map<std::string, std::set<std::string>>& infoNames() const { return infoNames_; }

private:
    std::map<std::string, std::set<std::string>> infoNames_;
};

}  // namespace library
