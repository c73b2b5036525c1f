#pragma once
// The texts of the account sync: the push body built from the play records, and the merge of
// the service's reply into them, where the later change time wins and ties keep the local value.
#include <cstdint>
#include <string>
#include <vector>

namespace library {
class Library;
}

namespace online {

// One line per play record worth sending, in key order ("key\tfav\tfav time\towned\towned
// time\tplays\tseconds\tlast played", plus "\temulator\ttime\tclock\ttime" when an emulator or
// clock choice was made), each ending in "\n". The synced-settings lines follow separately.
std::string syncPushLines(const library::Library& library);

// What a reply held besides the record rows.
struct PulledSync {
    bool hasName = false;  // a "#name" line with 1 to 64 bytes
    std::string name;
    bool hasProviders = false;  // a "#providers" line with at most 64 bytes
    std::string providers;
    std::vector<std::string> settingLines;  // the "#set" lines, as received
    bool libraryChanged = false;            // a record row changed the library
};

// Merges the record rows of a reply into the library (entries of unknown keys are created);
// does not save.
PulledSync mergePulledBody(const std::string& body, library::Library& library);

// A decimal field: leading blanks skipped, an optional sign, digits up to the first other
// character; no digits give 0; values past the 32-bit range are held at its ends.
int32_t syncNumber(const std::string& text);

}  // namespace online
