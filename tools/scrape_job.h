#pragma once
// One picture that a box-art run fetches, and the three picture kinds of the thumbnail database.
#include <string>

namespace tools {

struct ScrapeJob {
    std::string artName;  // thumbnail database name of the game's own system
    std::string title;    // the game's title
    std::string path;     // target: ROM folder + "/" + kind folder + "/" + title + ".png"
    std::string kind;     // one of the three kinds below

    bool operator==(const ScrapeJob&) const = default;
};

// The database's folder names, in the order in which a fetched list rewrites their caches.
extern const char* const boxartsKind;  // "Named_Boxarts"
extern const char* const snapsKind;    // "Named_Snaps"
extern const char* const titlesKind;   // "Named_Titles"
extern const char* const thumbKinds[3];

}  // namespace tools
