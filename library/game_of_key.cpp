/*
 * Splits a key back into system and file by trying the ROM folders in list order, filling game
 * only on a match.
 */
#include "library/game_of_key.h"

#include "library/rom_scan.h"
#include "platform/text_utils.h"

namespace library {

bool gameOfKey(const std::vector<System>& systems, const std::string& key, Game& game) {
    for (size_t i = 0; i < systems.size(); ++i) {
        // With the '/', sdmc:/roms/gb never claims a key of sdmc:/roms/gba.
        const std::string prefix = systems[i].romFolder + "/";
        // A key shorter than the prefix compares unequal, so the substr below stays in range.
        if (key.compare(0, prefix.size(), prefix) != 0) continue;
        game.file = key.substr(prefix.size());
        const std::string name = platform::fileName(game.file);
        game.title = titleOfFileName(name);
        // An index into this very list; it means nothing against a list in another order.
        game.system = static_cast<int32_t>(i);
        return true;
    }
    return false;
}

}  // namespace library
