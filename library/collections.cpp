/*
 * Builds the fixed collection entries from a small table, with their games lists still empty.
 */
#include "library/collections.h"

namespace library {

std::vector<System> makeCollections() {
    struct Row {
        const char* name;
        uint32_t colour;
    };
    // Rows must follow the order of CollectionIndex, since callers find a collection by position;
    // a missing row would leave a null name.
    static constexpr Row kRows[kCollectionCount] = {
        {"Search", 0xFF8A2A3F},        {"Recently played", 0xFFA82F5A}, {"Favourites", 0xFFB83F8A},
        {"My collection", 0xFF78346E}, {"Continue", 0xFFC83C78},
    };
    std::vector<System> collections;
    for (const Row& row : kRows) {
        System collection;
        collection.name = row.name;
        collection.colour = row.colour;
        collection.isCollection = true;
        collection.installed = true;
        collections.push_back(std::move(collection));
    }
    return collections;
}

}  // namespace library
