/*
 * Builds game lists by joining the scanned systems with the play records, which are found by a key
 * made of the system's ROM folder and the game's file. One pass over the systems fills the three
 * record-based collections, and a similar look-up finds the latest played game within a given
 * list. The title search reads the systems alone. The records are only read.
 */
#include "library/collection_lists.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "library/rom_scan.h"
#include "platform/text_utils.h"

namespace library {

void fillRecordCollections(const std::vector<System>& systems, const Library& library,
                           System& recentlyPlayed, System& favourites, System& owned) {
    // Holds pointers into the systems' own games lists, so those must stay unchanged until the
    // copies are made below; recentlyPlayed must not be one of the systems read here.
    std::vector<std::pair<int32_t, const Game*>> recent;
    std::vector<Game> favouriteGames;
    std::vector<Game> ownedGames;
    for (const System& system : systems) {
        if (system.isCollection) continue;
        for (const Game& game : system.games) {
            // A plain look-up: operator[] would add an entry for every game on disk.
            const auto found = library.entries.find(gameKey(system.romFolder, game.file));
            if (found == library.entries.end()) continue;
            const LibraryEntry& entry = found->second;
            // A game played here at 100 and elsewhere at 250 counts as played at 250; one with
            // both at 0 is left out.
            const int32_t latest = std::max(entry.last_played, entry.other_last);
            if (latest > 0) recent.emplace_back(latest, &game);
            if (entry.fav) favouriteGames.push_back(game);
            if (entry.owned) ownedGames.push_back(game);
        }
    }
    std::sort(recent.begin(), recent.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    if (recent.size() > kRecentlyPlayedLength) recent.resize(kRecentlyPlayedLength);
    recentlyPlayed.games.clear();
    for (const auto& played : recent) recentlyPlayed.games.push_back(*played.second);

    std::sort(favouriteGames.begin(), favouriteGames.end(), titleLess);
    std::sort(ownedGames.begin(), ownedGames.end(), titleLess);
    favourites.games = std::move(favouriteGames);
    owned.games = std::move(ownedGames);
}

int lastPlayedIndex(const std::vector<System>& systems, const Library& library,
                    const std::vector<Game>& games) {
    int found = -1;
    int32_t latest = 0;
    for (size_t i = 0; i < games.size(); ++i) {
        const Game& game = games[i];
        // The index comes from the game itself, so it is checked before it selects a system; a
        // game outside the range is passed over.
        if (game.system < 0 || static_cast<size_t>(game.system) >= systems.size()) continue;
        const auto entry = library.entries.find(
            gameKey(systems[static_cast<size_t>(game.system)].romFolder, game.file));
        if (entry == library.entries.end()) continue;
        const int32_t played = std::max(entry->second.last_played, entry->second.other_last);
        // Starting from 0 with a strict comparison skips unplayed games and keeps the earlier of
        // two equals: times 0, 50, 50 give index 1.
        if (played > latest) {
            latest = played;
            found = static_cast<int>(i);
        }
    }
    return found;
}

std::vector<Game> gamesMatching(const std::vector<System>& systems, const std::string& part) {
    const std::string wanted = platform::lowerCased(part);
    std::vector<Game> found;
    for (const System& system : systems) {
        for (const Game& game : system.games) {
            // An empty part is found in every title, so it returns all games.
            if (platform::lowerCased(game.title).find(wanted) != std::string::npos) {
                found.push_back(Game{game.file, game.title, game.system});
            }
        }
    }
    std::sort(found.begin(), found.end(), titleLess);
    return found;
}

}  // namespace library
