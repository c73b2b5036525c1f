#include "tools/title_match.h"

#include <algorithm>
#include <tuple>

namespace tools {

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

bool hasDigit(const std::string& word) {
    return std::any_of(word.begin(), word.end(), isDigit);
}

bool hasNonAscii(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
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

std::string joinedWords(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += word;
    return text;
}

std::vector<std::string> sortedSet(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

std::vector<std::string> sortedDigits(const std::vector<std::string>& words) {
    std::vector<std::string> digits;
    for (const std::string& word : words) {
        if (hasDigit(word)) digits.push_back(word);
    }
    return sortedSet(std::move(digits));
}

constexpr int taggedRank = 10;

// Which of the names with one key the title gets. The names differ only in their tags, so the
// one sharing most of the title's tags (region, languages, revision) wins, then the best rank,
// then the first listed; a tagged name (a beta, a demo) only for a tagged title or when the key
// has nothing else. A title without tags gets the name byKey keeps.
uint32_t nameSharingTags(const ThumbIndex& index, const ThumbKeyNames& names,
                         const std::string& title) {
    const std::vector<std::string> tags = thumbTags(title);
    if (tags.empty()) return names.holder;
    const bool taggedTitle = regionRank(title) == taggedRank;
    uint32_t best = names.holder;
    auto standing = [&](uint32_t id) {
        const ListedThumbName& listed = index.listed[id];
        const std::vector<std::string> theirs = thumbTags(listed.name);
        int shared = 0;
        for (const std::string& tag : tags) {
            shared += std::binary_search(theirs.begin(), theirs.end(), tag);
        }
        const bool outOfPlace = listed.rank == taggedRank && !taggedTitle;
        return std::make_tuple(!outOfPlace, shared, -listed.rank);
    };
    auto bestStanding = standing(best);
    for (uint32_t id : names.ids) {
        const auto candidate = standing(id);
        if (candidate > bestStanding || (candidate == bestStanding && id < best)) {
            best = id;
            bestStanding = candidate;
        }
    }
    return best;
}

const int none = -1;

// matchBySubstring over a title's words. A name qualifies when the shorter of the two keys is
// made of whole words of the longer one (the words of the title, or of the name byKey keeps),
// both are longer than 3 bytes, the shorter is at least 60 % of the longer and the digit words
// are the same; the best share, less 0.01 per rank, wins, and ties go to the smaller key.
int substringMatch(const ThumbIndex& index, const std::string& key,
                   const std::vector<std::string>& words) {
    if (key.size() <= 3) return none;
    const std::vector<std::string> digits = sortedDigits(words);
    int best = none;
    double bestScore = 0;
    auto consider = [&](uint32_t id) {
        const ListedThumbName& entry = index.listed[id];
        if (entry.digits != digits) return;
        const size_t n = std::min(entry.key.size(), key.size());
        const size_t m = std::max(entry.key.size(), key.size());
        const double score = static_cast<double>(n) / static_cast<double>(m) - 0.01 * entry.rank;
        if (score > bestScore ||
            (best != none && score == bestScore && entry.key < index.listed[best].key)) {
            best = static_cast<int>(id);
            bestScore = score;
        }
    };

    // Keys made of a run of the title's words: a name whose key is held in the title's.
    std::vector<size_t> starts{0};
    for (const std::string& word : words) starts.push_back(starts.back() + word.size());
    for (size_t first = 0; first < words.size(); ++first) {
        for (size_t end = first + 1; end <= words.size(); ++end) {
            const size_t length = starts[end] - starts[first];
            if (length <= 3 || 10 * length < 6 * key.size()) continue;
            const auto found =
                index.byKey.find(std::string_view(key).substr(starts[first], length));
            if (found != index.byKey.end()) consider(found->second.holder);
        }
    }

    // Names whose key holds the title's as a run of their own words: the run's first word is a
    // beginning of the title's key, so only the names listed under those words are compared.
    for (size_t length = 1; length <= key.size(); ++length) {
        const std::string_view start = std::string_view(key).substr(0, length);
        const auto found = index.byWord.find(start);
        if (found == index.byWord.end()) continue;
        for (uint32_t id : found->second) {
            const ListedThumbName& entry = index.listed[id];
            if (!entry.holdsKey || entry.key.size() <= key.size() ||
                10 * key.size() < 6 * entry.key.size()) {
                continue;
            }
            for (size_t at = 0; at < entry.words.size(); ++at) {
                if (entry.words[at] != start) continue;
                size_t matched = 0;
                for (size_t word = at; word < entry.words.size() && matched < key.size(); ++word) {
                    if (key.compare(matched, entry.words[word].size(), entry.words[word]) != 0) {
                        break;
                    }
                    matched += entry.words[word].size();
                }
                if (matched == key.size()) {
                    consider(id);
                    break;
                }
            }
        }
    }
    return best;
}

// matchByWords over a title's words. Only names that share a word with the title, or whose
// words join to the title's, can be accepted, so those are the ones counted.
int wordMatch(const ThumbIndex& index, const std::vector<std::string>& words) {
    if (words.size() < 2) return none;
    const std::vector<std::string> mine = sortedSet(words);
    const std::vector<std::string> digits = sortedDigits(words);
    const std::string joined = joinedWords(words);

    std::vector<uint16_t> shared(index.listed.size(), 0);
    std::vector<uint32_t> sharing;
    for (const std::string& word : mine) {
        const auto found = index.byWord.find(word);
        if (found == index.byWord.end()) continue;
        for (uint32_t id : found->second) {
            if (shared[id]++ == 0) sharing.push_back(id);
        }
    }
    const auto sameJoined = index.byKey.find(joined);
    if (sameJoined != index.byKey.end()) {
        for (uint32_t id : sameJoined->second.ids) {
            if (shared[id] == 0) sharing.push_back(id);
        }
    }

    int best = none;
    double bestScore = 0;
    for (uint32_t id : sharing) {
        const size_t common = shared[id];
        const ListedThumbName& candidate = index.listed[id];
        const bool sameJoinedWords = candidate.key == joined;
        // One shared word is accepted only when it is all the words of both.
        if (common < 2 && !sameJoinedWords &&
            !(common == mine.size() && common == candidate.distinctWords)) {
            continue;
        }
        if (candidate.rank == taggedRank || candidate.digits != digits) continue;
        double similarity = 1;
        if (!sameJoinedWords) {
            const size_t together = mine.size() + candidate.distinctWords - common;
            if (together == 0) continue;
            similarity = static_cast<double>(common) / static_cast<double>(together);
        }
        if (!(similarity >= 1 || (common >= 2 && similarity >= 0.6))) continue;
        const double score = similarity - 0.01 * candidate.rank;
        if (score > bestScore ||
            (best != none && score == bestScore && id < static_cast<uint32_t>(best))) {
            best = static_cast<int>(id);
            bestScore = score;
        }
    }
    return best;
}

std::string nameOf(const ThumbIndex& index, int id) {
    return id == none ? std::string() : index.listed[static_cast<size_t>(id)].name;
}

}  // namespace

int regionRank(const std::string& name) {
    for (const char* tag : taggedNames) {
        if (contains(name, tag)) return taggedRank;
    }
    if (contains(name, "(USA")) return 0;
    if (contains(name, "World")) return 1;
    if (contains(name, "Europe")) return 2;
    if (contains(name, "Japan")) return 3;
    return 4;
}

void addTitleWord(std::string& word, std::vector<std::string>& words) {
    if (!words.empty() && word.size() <= 4 && word.find_first_not_of("ivx") == std::string::npos) {
        for (const auto& numeral : romanNumerals) {
            if (word == numeral[0]) {
                word = numeral[1];
                break;
            }
        }
    }
    const std::string_view text = word;
    if (!text.empty() && text != "the" && text != "version" && text != "edition") {
        words.push_back(std::move(word));
    }
    word.clear();
}

// A leading number is a word like any other: "007 - NightFire" and "007: NightFire" are one
// game, and a number before " - " is as often part of the name as a track number.
std::vector<std::string> titleWords(const std::string& title) {
    std::string folded;
    if (hasNonAscii(title)) {
        folded = title;
        for (const auto& fold : accentFolds) replaceAll(folded, fold[0], fold[1]);
    }
    const std::string& text = folded.empty() ? title : folded;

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

    if (plain.find('&') != std::string::npos) replaceAll(plain, "&", " and ");
    if (plain.find('_') != std::string::npos) {
        replaceAll(plain, " _ ", " and ");
        replaceAll(plain, "_", " ");
    }
    replaceAll(plain, ", the", "");
    if (plain.compare(0, 4, "the ") == 0) plain.erase(0, 4);

    std::vector<std::string> words;
    words.reserve(8);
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
    return joinedWords(titleWords(title));
}

std::set<std::string> digitWords(const std::vector<std::string>& words) {
    std::set<std::string> digits;
    for (const std::string& word : words) {
        if (hasDigit(word)) digits.insert(word);
    }
    return digits;
}

std::vector<std::string> thumbTags(const std::string& title) {
    std::vector<std::string> tags;
    std::string tag;
    auto finish = [&] {
        const size_t first = tag.find_first_not_of(' ');
        if (first != std::string::npos) {
            tags.push_back(tag.substr(first, tag.find_last_not_of(' ') + 1 - first));
        }
        tag.clear();
    };
    int depth = 0;
    for (char c : title) {
        if (c == '(' || c == '[') {
            ++depth;
        } else if ((c == ')' || c == ']') && depth > 0) {
            if (--depth == 0) finish();
        } else if (depth > 0) {
            if (c == ',') {
                finish();
            } else {
                tag += lowerAscii(c);
            }
        }
    }
    if (depth > 0) finish();
    return sortedSet(std::move(tags));
}

void ThumbIndex::addName(std::string_view name) {
    std::string listedName(name);
    std::vector<std::string> words = titleWords(listedName);
    std::string key = joinedWords(words);
    if (key.empty()) return;
    const uint32_t id = static_cast<uint32_t>(listed.size());
    ListedThumbName& entry = listed.emplace_back();
    entry.name = std::move(listedName);
    entry.key = std::move(key);
    entry.words = std::move(words);
    entry.digits = sortedDigits(entry.words);
    entry.rank = regionRank(entry.name);

    const auto [sameKey, added] = byKey.try_emplace(entry.key);
    ThumbKeyNames& names = sameKey->second;
    if (added) {
        names.holder = id;
        entry.holdsKey = true;
    } else if (entry.rank < listed[names.holder].rank) {
        listed[names.holder].holdsKey = false;
        names.holder = id;
        entry.holdsKey = true;
    }
    names.ids.push_back(id);

    const auto begin = entry.words.begin();
    for (auto word = begin; word != entry.words.end(); ++word) {
        if (std::find(begin, word, *word) != word) continue;
        byWord[*word].push_back(id);
        ++entry.distinctWords;
    }
}

void ThumbIndex::reserve(size_t names) {
    byKey.reserve(names);
    byWord.reserve(names);
}

std::string ThumbIndex::nameOfKey(std::string_view key) const {
    const auto found = byKey.find(key);
    return found == byKey.end() ? std::string() : listed[found->second.holder].name;
}

std::string matchBySubstring(const ThumbIndex& index, const std::string& key,
                             const std::string& title) {
    std::vector<std::string> words = titleWords(title);
    if (joinedWords(words) != key) words = {key};
    return nameOf(index, substringMatch(index, key, words));
}

std::string matchByWords(const ThumbIndex& index, const std::string& title) {
    return nameOf(index, wordMatch(index, titleWords(title)));
}

std::string findThumbName(const ThumbIndex& index, const std::string& title) {
    const std::vector<std::string> words = titleWords(title);
    const std::string key = joinedWords(words);
    int id = none;
    const auto sameKey = index.byKey.find(key);
    if (sameKey != index.byKey.end()) {
        // A listed name has the key of its own words: the title itself is among these.
        for (uint32_t listed : sameKey->second.ids) {
            if (index.listed[listed].name == title) return title;
        }
        id = static_cast<int>(sameKey->second.holder);
    } else {
        id = substringMatch(index, key, words);
        if (id == none) id = wordMatch(index, words);
    }
    if (id == none) return "";
    const ThumbKeyNames& names = index.byKey.at(index.listed[static_cast<size_t>(id)].key);
    return index.listed[nameSharingTags(index, names, title)].name;
}

}  // namespace tools
