#pragma once
// Game titles from the user's library against the names of the public thumbnail database:
// both sides become word lists and keys, and a title finds its picture's name by exact key,
// then by key substring, then by shared words. Pure functions; nothing touches files.
#include <map>
#include <set>
#include <string>
#include <vector>

struct ThumbCandidate {
    std::vector<std::string> words;  // titleWords of the name
    std::string name;                // the database name as listed, without extension
};

// The names of one thumbnail database folder for one picture kind.
struct ThumbIndex {
    std::map<std::string, std::string> byKey;  // key -> the best-ranked name with that key
    std::vector<ThumbCandidate> candidates;    // in the order added; tagged names left out

    void addName(const std::string& name);
};

// Preference of a database name, lower is better: 10 for betas, prototypes, demos and the like.
int regionRank(const std::string& name);
std::vector<std::string> titleWords(const std::string& title);
// Finishes one word of titleWords: converts a roman numeral, drops filler words, appends it,
// and empties `word`.
void addTitleWord(std::string& word, std::vector<std::string>& words);
std::string titleKey(const std::string& title);
std::set<std::string> digitWords(const std::vector<std::string>& words);
// `key` is titleKey(title). Empty when no name qualifies.
std::string matchBySubstring(const std::map<std::string, std::string>& byKey,
                             const std::string& key, const std::string& title);
std::string matchByWords(const ThumbIndex& index, const std::string& title);
// Exact key, then matchBySubstring, then matchByWords; empty when all three fail.
std::string findThumbName(const ThumbIndex& index, const std::string& title);
