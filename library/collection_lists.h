#pragma once
// The game lists that the play records and a search make of the scanned systems.
#include <cstddef>
#include <string>
#include <vector>

#include "library/play_records.h"
#include "library/system.h"

namespace library {

// Recently played: the games with the latest last_played or other_last above 0, latest first,
// at most kRecentlyPlayedLength. Favourites and My collection: the games marked fav or owned,
// by title. Games of systems marked as collections, and games without a play record, are in
// none of them. Only the games lists are replaced.
void fillRecordCollections(const std::vector<System>& systems, const Library& library,
                           System& recentlyPlayed, System& favourites, System& owned);
inline constexpr std::size_t kRecentlyPlayedLength = 15;

// The index in `games` (a collection's, each game naming its own system) of the game played
// last on any device: the latest last_played or other_last above 0, the earlier in the list of
// two played at one time; -1 when none of them has been played.
int lastPlayedIndex(const std::vector<System>& systems, const Library& library,
                    const std::vector<Game>& games);

// Copies of every game of every system whose lower-cased title holds the lower-cased part,
// sorted by title.
std::vector<Game> gamesMatching(const std::vector<System>& systems, const std::string& part);

}  // namespace library
