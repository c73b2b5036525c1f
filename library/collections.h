#pragma once
// The five collections shown beside the systems. On the home screen the collection at index
// i has the id -1 - i; systems have their index.
#include <vector>

#include "library/system.h"

namespace library {

enum CollectionIndex {
    kSearchCollection = 0,
    kRecentlyPlayedCollection = 1,
    kFavouritesCollection = 2,
    kMyCollection = 3,
    kContinueCollection = 4,
    kCollectionCount = 5,
};

constexpr int collectionId(int index) {
    return -1 - index;
}
constexpr int collectionIndexOfId(int id) {
    return -1 - id;
}

// Search, Recently played, Favourites, My collection and Continue, in that order: marked as
// collections and installed, with their names and colours and every other field at its default.
std::vector<System> makeCollections();

}  // namespace library
