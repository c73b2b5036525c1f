#pragma once
// Game titles from the user's library against the names of the public thumbnail database:
// both sides become word lists and keys, and a title finds its picture's name by its full name,
// then by exact key, then by whole words of the key, then by shared words. Pure functions;
// nothing touches files.
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tools {

// One listed name with what the lookups compare, worked out once when it is added.
struct ListedThumbName {
    std::string name;                 // the database name as listed, without extension
    std::string key;                  // titleKey
    std::vector<std::string> words;   // titleWords
    std::vector<std::string> digits;  // digitWords, sorted
    int rank = 0;                     // regionRank
    uint32_t distinctWords = 0;
    bool holdsKey = false;  // the name byKey gives for its key
};

// The names that share one key, and the best-ranked of them (the first of equal rank).
struct ThumbKeyNames {
    std::vector<uint32_t> ids;  // into ThumbIndex::listed, in the order added
    uint32_t holder = 0;
};

// The names of one thumbnail database folder for one picture kind, and the tables that take a
// title to the few names worth comparing: a list holds tens of thousands of names, and an
// unknown title would otherwise be held against each. Built once per list by addName; the
// tables hold views of the texts in `listed`, which a deque never moves, so an index can be
// moved but not copied.
struct ThumbIndex {
    std::deque<ListedThumbName> listed;  // in the order added
    std::unordered_map<std::string_view, ThumbKeyNames> byKey;
    std::unordered_map<std::string_view, std::vector<uint32_t>> byWord;  // each name once a word

    ThumbIndex() = default;
    ThumbIndex(ThumbIndex&&) = default;
    ThumbIndex& operator=(ThumbIndex&&) = default;
    ThumbIndex(const ThumbIndex&) = delete;
    ThumbIndex& operator=(const ThumbIndex&) = delete;

    void addName(std::string_view name);
    // Room for this many names, so that adding them never grows the tables.
    void reserve(size_t names);
    // The best-ranked name with the key, empty when none has it.
    std::string nameOfKey(std::string_view key) const;
};

// Preference of a database name, lower is better: 10 for betas, prototypes, demos and the like.
int regionRank(const std::string& name);
std::vector<std::string> titleWords(const std::string& title);
// Finishes one word of titleWords: converts a roman numeral, drops filler words, appends it,
// and empties `word`.
void addTitleWord(std::string& word, std::vector<std::string>& words);
std::string titleKey(const std::string& title);
// The words that hold a digit: numbers, and words like "x2" or "3d" that name one game of a
// series as a number does.
std::set<std::string> digitWords(const std::vector<std::string>& words);
// The tags of a title or name: the comma-separated parts of its (...) and [...] groups, trimmed
// and in lower case ("Game (USA, Europe) (Rev 1)" has "usa", "europe" and "rev 1"), sorted.
std::vector<std::string> thumbTags(const std::string& title);
// `key` is titleKey(title). The best name whose key holds the title's key, or is held in it,
// as whole words; empty when none qualifies.
std::string matchBySubstring(const ThumbIndex& index, const std::string& key,
                             const std::string& title);
// The best untagged name sharing most of the title's words; empty when none qualifies.
std::string matchByWords(const ThumbIndex& index, const std::string& title);
// The title itself when it is listed; else exact key, then matchBySubstring, then matchByWords,
// and among the names with the key so found the one sharing most of the title's tags; empty
// when all fail.
std::string findThumbName(const ThumbIndex& index, const std::string& title);

}  // namespace tools
