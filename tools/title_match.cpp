#include "tools/title_match.h"

#include <algorithm>

namespace {

const char* const accentFolds[][2] = {
    {"\xC3\xA9", "e"}, {"\xC3\xA8", "e"},  {"\xC3\xAA", "e"}, {"\xC3\x89", "E"}, {"\xC3\xA1", "a"},
    {"\xC3\xA0", "a"}, {"\xC3\xA2", "a"},  {"\xC3\xA4", "a"}, {"\xC3\xB6", "o"}, {"\xC3\xB4", "o"},
    {"\xC3\xB3", "o"}, {"\xC3\xBC", "u"},  {"\xC3\xBA", "u"}, {"\xC3\xAD", "i"}, {"\xC3\xB1", "n"},
    {"\xC3\xA7", "c"}, {"\xC3\x9F", "ss"},
};

const char* const romanNumerals[][2] = {
    {"ii", "2"},  {"iii", "3"},  {"iv", "4"}, {"v", "5"},  {"vi", "6"},
    {"vii", "7"}, {"viii", "8"}, {"ix", "9"}, {"x", "10"},
};

const char* const taggedNames[] = {"(Beta",  "(Proto",  "(Demo", "(Sample",
                                   "(Kiosk", "(Pirate", "(Hack"};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetterOrDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isDigitWord(const std::string& word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), isDigit);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

bool isFirstOccurrence(const std::vector<std::string>& words, size_t i) {
    return std::find(words.begin(), words.begin() + i, words[i]) == words.begin() + i;
}

// The sorted, duplicate-free members of a word list.
std::vector<std::string> wordSet(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

bool joinedEquals(const std::vector<std::string>& words, const std::string& joined) {
    size_t at = 0;
    for (const std::string& word : words) {
        if (joined.compare(at, word.size(), word) != 0) return false;
        at += word.size();
    }
    return at == joined.size();
}

bool hasDigitSet(const std::vector<std::string>& words, const std::vector<std::string>& digits) {
    size_t distinct = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if (!isDigitWord(words[i]) || !isFirstOccurrence(words, i)) continue;
        if (!std::binary_search(digits.begin(), digits.end(), words[i])) return false;
        ++distinct;
    }
    return distinct == digits.size();
}

}  // namespace

int regionRank(const std::string& name) {
    for (const char* tag : taggedNames) {
        if (contains(name, tag)) return 10;
    }
    if (contains(name, "(USA")) return 0;
    if (contains(name, "World")) return 1;
    if (contains(name, "Europe")) return 2;
    if (contains(name, "Japan")) return 3;
    return 4;
}

void addTitleWord(std::string& word, std::vector<std::string>& words) {
    if (!words.empty()) {
        for (const auto& numeral : romanNumerals) {
            if (word == numeral[0]) {
                word = numeral[1];
                break;
            }
        }
    }
    if (!word.empty() && word != "the" && word != "version" && word != "edition") {
        words.push_back(word);
    }
    word.clear();
}

std::vector<std::string> titleWords(const std::string& title) {
    std::string text = title;
    for (const auto& fold : accentFolds) replaceAll(text, fold[0], fold[1]);

    size_t digits = 0;
    while (digits < text.size() && isDigit(text[digits])) ++digits;
    if (digits >= 1 && digits <= 4 && text.size() > digits + 3) {
        if (text.compare(digits, 3, " - ") == 0) {
            text.erase(0, digits + 3);
        } else if (text.compare(digits, 2, ". ") == 0) {
            text.erase(0, digits + 2);
        }
    }

    std::string plain;
    plain.reserve(text.size());
    int depth = 0;
    for (char c : text) {
        if (c == '(' || c == '[') {
            ++depth;
        } else if ((c == ')' || c == ']') && depth > 0) {
            --depth;
        } else if (depth == 0) {
            plain += lowerAscii(c);
        }
    }

    replaceAll(plain, "&", " and ");
    replaceAll(plain, " _ ", " and ");
    replaceAll(plain, "_", " ");
    replaceAll(plain, ", the", "");
    if (plain.compare(0, 4, "the ") == 0) plain.erase(0, 4);

    std::vector<std::string> words;
    std::string word;
    for (char c : plain) {
        if (isLetterOrDigit(c)) {
            word += c;
        } else if (c != '\'' && c != '.') {
            addTitleWord(word, words);
        }
    }
    addTitleWord(word, words);
    return words;
}

std::string titleKey(const std::string& title) {
    std::string key;
    for (const std::string& word : titleWords(title)) key += word;
    return key;
}

std::set<std::string> digitWords(const std::vector<std::string>& words) {
    std::set<std::string> digits;
    for (const std::string& word : words) {
        if (isDigitWord(word)) digits.insert(word);
    }
    return digits;
}

void ThumbIndex::addName(const std::string& name) {
    const std::string key = titleKey(name);
    if (key.empty()) return;
    const int rank = regionRank(name);
    auto found = byKey.find(key);
    if (found == byKey.end()) {
        byKey.emplace(key, name);
    } else if (rank < regionRank(found->second)) {
        found->second = name;
    }
    if (rank != 10) candidates.push_back({titleWords(name), name});
}

std::string matchBySubstring(const std::map<std::string, std::string>& byKey,
                             const std::string& key, const std::string& title) {
    if (key.size() <= 3) return "";
    const std::set<std::string> digits = digitWords(titleWords(title));
    std::string best;
    double bestScore = 0;
    for (const auto& [entryKey, name] : byKey) {
        const bool entryShorter = entryKey.size() < key.size();
        const size_t n = entryShorter ? entryKey.size() : key.size();
        const size_t m = entryShorter ? key.size() : entryKey.size();
        if (10 * n < 6 * m) continue;
        const bool inside = entryShorter ? key.find(entryKey) != std::string::npos
                                         : entryKey.find(key) != std::string::npos;
        if (!inside) continue;
        if (digitWords(titleWords(name)) != digits) continue;
        const double score =
            static_cast<double>(n) / static_cast<double>(m) - 0.01 * regionRank(name);
        if (score > bestScore) {
            best = name;
            bestScore = score;
        }
    }
    return best;
}

std::string matchByWords(const ThumbIndex& index, const std::string& title) {
    const std::vector<std::string> words = titleWords(title);
    if (words.size() < 2) return "";
    const std::vector<std::string> wordsSet = wordSet(words);
    std::vector<std::string> digits;
    for (const std::string& word : wordsSet) {
        if (isDigitWord(word)) digits.push_back(word);
    }
    std::string joined;
    for (const std::string& word : words) joined += word;

    // The sets of each candidate are counted in place over its few words: a database folder
    // holds tens of thousands of names, and this runs for every title without an exact key.
    const ThumbCandidate* best = nullptr;
    double bestScore = 0;
    for (const ThumbCandidate& candidate : index.candidates) {
        const std::vector<std::string>& theirs = candidate.words;
        if (!hasDigitSet(theirs, digits)) continue;
        size_t distinct = 0;
        size_t common = 0;
        for (size_t i = 0; i < theirs.size(); ++i) {
            if (!isFirstOccurrence(theirs, i)) continue;
            ++distinct;
            if (std::binary_search(wordsSet.begin(), wordsSet.end(), theirs[i])) ++common;
        }
        double similarity = 1;
        if (!joinedEquals(theirs, joined)) {
            const size_t together = wordsSet.size() + distinct - common;
            if (together == 0) continue;
            similarity = static_cast<double>(common) / static_cast<double>(together);
        }
        if (!(similarity >= 1 || (common >= 2 && similarity >= 0.6))) continue;
        const double score = similarity - 0.01 * regionRank(candidate.name);
        if (score > bestScore) {
            best = &candidate;
            bestScore = score;
        }
    }
    return best ? best->name : "";
}

std::string findThumbName(const ThumbIndex& index, const std::string& title) {
    const std::string key = titleKey(title);
    auto found = index.byKey.find(key);
    if (found != index.byKey.end()) return found->second;
    std::string name = matchBySubstring(index.byKey, key, title);
    if (name.empty()) name = matchByWords(index, title);
    return name;
}
