#include "tools/title_match.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : ",") + word;
    return text;
}

TEST(TitleWords, TitlesBecomeWordsAndKeys) {
    const struct {
        const char* title;
        const char* words;
        const char* key;
    } cases[] = {
        {"01 - Super Mario Bros. (USA)", "super,mario,bros", "supermariobros"},
        {"The Legend of Zelda - A Link to the Past (USA)", "legend,of,zelda,a,link,to,past",
         "legendofzeldaalinktopast"},
        {"Legend of Zelda, The - A Link to the Past (Europe)", "legend,of,zelda,a,link,to,past",
         "legendofzeldaalinktopast"},
        {"Final Fantasy VII", "final,fantasy,7", "finalfantasy7"},
        {"X-Men", "x,men", "xmen"},
        {"Mega Man X", "mega,man,10", "megaman10"},
        {"Sonic & Knuckles", "sonic,and,knuckles", "sonicandknuckles"},
        {"Sonic _ Knuckles (USA)", "sonic,and,knuckles", "sonicandknuckles"},
        {"Street Fighter II' - Champion Edition", "street,fighter,2,champion",
         "streetfighter2champion"},
        {"Pokemon - Red Version (USA, Europe)", "pokemon,red", "pokemonred"},
        {"1942", "1942", "1942"},
        {"12345 - Game", "12345,game", "12345game"},
        {"1. AB", "ab", "ab"},
        {"01. A", "01,a", "01a"},
        {"Game (Disc 1", "game", "game"},
        {"Game) Two", "game,two", "gametwo"},
        {"", "", ""},
        // Accents fold; other non-ASCII bytes separate words.
        {"Pok\xC3\xA9mon Stra\xC3\x9F"
         "e",
         "pokemon,strasse", "pokemonstrasse"},
        {"\xC3\x89lite \xC3\x80 Gogo", "elite,gogo", "elitegogo"},  // capital A-grave unfolded
        {"Game [b] (USA) [!]", "game", "game"},
        {"Dr. Mario's Tetris_Attack", "dr,marios,tetris,attack", "drmariostetrisattack"},
        {"III - Part IV", "iii,part,4", "iiipart4"},  // a leading numeral stays letters
        {"1234 - ", "1234", "1234"},  // not longer than digits plus " - ": kept whole
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joined(titleWords(c.title)), c.words) << c.title;
        EXPECT_EQ(titleKey(c.title), c.key) << c.title;
    }
}

TEST(TitleWords, DigitWordsAreTheNumericWordsAsASet) {
    EXPECT_EQ(digitWords({"a", "3", "01", "3", "x2", ""}), (std::set<std::string>{"01", "3"}));
    EXPECT_TRUE(digitWords({}).empty());
}

TEST(RegionRank, PrefersUsaThenWorldEuropeJapan) {
    const struct {
        const char* name;
        int rank;
    } cases[] = {
        {"Game (USA)", 0},
        {"Game (USA, Europe)", 0},
        {"Game (Europe, USA)", 2},
        {"Game (World)", 1},
        {"Monster World (Europe)", 1},
        {"Game (Japan)", 3},
        {"Game", 4},
        {"Game (Beta)", 10},
        {"Game (USA) (Proto 2)", 10},
        {"Game (Hack) (USA)", 10},
        {"Game (beta)", 4},
    };
    for (const auto& c : cases) EXPECT_EQ(regionRank(c.name), c.rank) << c.name;
}

TEST(ThumbIndex, OneNamePerKeyByRank) {
    const struct {
        std::vector<const char*> added;
        const char* kept;
    } cases[] = {
        {{"Game (Japan)", "Game (USA)"}, "Game (USA)"},
        {{"Game (USA)", "Game (USA, Europe)"}, "Game (USA)"},
        {{"Game (USA)", "Game (Japan)"}, "Game (USA)"},
        {{"Game (Beta)"}, "Game (Beta)"},
        {{"Game (Beta)", "Game (Europe)"}, "Game (Europe)"},
    };
    for (const auto& c : cases) {
        ThumbIndex index;
        for (const char* name : c.added) index.addName(name);
        ASSERT_EQ(index.byKey.size(), 1u);
        EXPECT_EQ(index.byKey.at("game"), c.kept);
    }

    ThumbIndex index;
    index.addName("Game (Beta)");
    index.addName("(USA)");  // empty key
    index.addName("Other Game (Europe)");
    EXPECT_EQ(index.byKey.size(), 2u);
    ASSERT_EQ(index.candidates.size(), 1u);
    EXPECT_EQ(index.candidates[0].name, "Other Game (Europe)");
    EXPECT_EQ(joined(index.candidates[0].words), "other,game");
}

ThumbIndex indexOf(const std::vector<std::string>& names) {
    ThumbIndex index;
    for (const std::string& name : names) index.addName(name);
    return index;
}

TEST(ThumbMatching, SubstringMatcher) {
    const struct {
        const char* label;
        std::vector<std::string> names;
        const char* title;
        const char* found;
    } cases[] = {
        {"equal keys",
         {"Super Mario World - Super Mario Bros 2 (USA)"},
         "Super Mario World Super Mario Bros 2",
         "Super Mario World - Super Mario Bros 2 (USA)"},
        {"name key inside title key",
         {"Chrono Trigger (USA)"},
         "Chrono Trigger DX",
         "Chrono Trigger (USA)"},
        {"title key inside name key",
         {"Chrono Trigger Deluxe (Japan)"},
         "Chrono Trigger Delu",
         "Chrono Trigger Deluxe (Japan)"},
        {"digit sets differ", {"Super Mario Bros. 3 (USA)"}, "Super Mario Bros.", ""},
        {"too short a share", {"Mario (USA)"}, "Mario Kart Super", ""},
        {"key of 3 bytes", {"Ys II (Japan)"}, "Ys", ""},
        {"tie keeps the earlier key",
         {"XY Abcdefgh (USA)", "Abcdefgh XY (USA)"},
         "Abcdefgh",
         "Abcdefgh XY (USA)"},
        {"rank breaks the tie",
         {"XY Abcdefgh (USA)", "Abcdefgh XY (Japan)"},
         "Abcdefgh",
         "XY Abcdefgh (USA)"},
        {"empty title", {"Game (USA)"}, "", ""},
    };
    for (const auto& c : cases) {
        const ThumbIndex index = indexOf(c.names);
        EXPECT_EQ(matchBySubstring(index.byKey, titleKey(c.title), c.title), c.found) << c.label;
    }
}

TEST(ThumbMatching, WordMatcher) {
    const struct {
        const char* label;
        std::vector<std::string> names;
        const char* title;
        const char* found;
    } cases[] = {
        {"three of five words",
         {"The Legend of Zelda - Ocarina of Time (USA)"},
         "Zelda Legend Ocarina",
         "The Legend of Zelda - Ocarina of Time (USA)"},
        {"below 0.6", {"The Legend of Zelda - Ocarina of Time (USA)"}, "Zelda Legend Mask", ""},
        {"same words joined differently", {"MegaMan 10 (USA)"}, "Mega Man X", "MegaMan 10 (USA)"},
        {"one shared word is not enough", {"Tetris Blast (USA)"}, "Tetris Attack", ""},
        {"digit sets differ", {"Street Fighter Alpha 2 (USA)"}, "Alpha Street Fighter", ""},
        {"single-word title", {"Tetris (USA)"}, "Tetris", ""},
        {"tagged names are no candidates", {"Gamma Alpha Beta (Beta)"}, "Alpha Beta Gamma", ""},
        {"tie keeps the earlier candidate",
         {"Gamma Alpha Beta (USA)", "Beta Gamma Alpha (USA)"},
         "Alpha Beta Gamma",
         "Gamma Alpha Beta (USA)"},
        {"rank breaks the tie",
         {"Gamma Alpha Beta (Japan)", "Beta Gamma Alpha (Europe)"},
         "Alpha Beta Gamma",
         "Beta Gamma Alpha (Europe)"},
        {"empty title", {"Alpha Beta (USA)"}, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchByWords(indexOf(c.names), c.title), c.found) << c.label;
    }
}

TEST(ThumbMatching, FindTriesKeyThenSubstringThenWords) {
    const ThumbIndex index =
        indexOf({"Chrono Trigger (USA)", "Chrono Trigger (Japan)", "Chrono Trigger 2 (Japan)",
                 "The Legend of Zelda - Ocarina of Time (USA)", "Super Metroid (Europe)"});
    const struct {
        const char* title;
        const char* found;
    } cases[] = {
        {"chrono trigger", "Chrono Trigger (USA)"},
        {"Chrono Trigger 2 (Disc 1)", "Chrono Trigger 2 (Japan)"},
        {"Chrono Trigger DX", "Chrono Trigger (USA)"},
        {"Zelda Legend Ocarina", "The Legend of Zelda - Ocarina of Time (USA)"},
        {"Metroid", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(findThumbName(index, c.title), c.found) << c.title;
}

// The word matcher as first written down, with a set per candidate, for the counted version
// to be held against.
std::string matchByWordsWithSets(const ThumbIndex& index, const std::string& title) {
    const std::vector<std::string> words = titleWords(title);
    if (words.size() < 2) return "";
    const std::set<std::string> mine(words.begin(), words.end());
    const std::set<std::string> digits = digitWords(words);
    std::string together;
    for (const std::string& word : words) together += word;
    std::string best;
    double bestScore = 0;
    for (const ThumbCandidate& candidate : index.candidates) {
        if (digitWords(candidate.words) != digits) continue;
        const std::set<std::string> theirs(candidate.words.begin(), candidate.words.end());
        size_t common = 0;
        for (const std::string& word : mine) common += theirs.count(word);
        std::string theirsTogether;
        for (const std::string& word : candidate.words) theirsTogether += word;
        double similarity = 1;
        if (theirsTogether != together) {
            const size_t all = mine.size() + theirs.size() - common;
            if (all == 0) continue;
            similarity = static_cast<double>(common) / static_cast<double>(all);
        }
        if (!(similarity >= 1 || (common >= 2 && similarity >= 0.6))) continue;
        const double score = similarity - 0.01 * regionRank(candidate.name);
        if (score > bestScore) {
            best = candidate.name;
            bestScore = score;
        }
    }
    return best;
}

TEST(ThumbMatching, WordMatcherAgreesWithSetsOnGeneratedNames) {
    const char* vocabulary[] = {"super", "mario", "kart", "world", "ii",   "iii",  "x",   "2",
                                "3",     "the",   "of",   "zelda", "link", "mega", "man", "1"};
    const char* tags[] = {" (USA)", " (Europe)", " (Japan)", " (World)", "", " (Beta)"};
    std::mt19937 generator(7);
    auto randomTitle = [&](int most) {
        std::string title;
        const int count = 1 + static_cast<int>(generator() % most);
        for (int i = 0; i < count; ++i) {
            title += (i ? (generator() % 3 ? " " : "") : "");
            title += vocabulary[generator() % std::size(vocabulary)];
        }
        return title;
    };
    ThumbIndex index;
    for (int i = 0; i < 400; ++i) index.addName(randomTitle(5) + tags[generator() % 6]);
    int found = 0;
    for (int i = 0; i < 400; ++i) {
        const std::string title = randomTitle(5);
        const std::string expected = matchByWordsWithSets(index, title);
        EXPECT_EQ(matchByWords(index, title), expected) << title;
        found += !expected.empty();
    }
    EXPECT_GT(found, 40);  // the generated names share enough words to exercise the matcher
}

}  // namespace
