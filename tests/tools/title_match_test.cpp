/*
 * Checks how a game title becomes words, a key, tags and a rank, and how an index of picture names
 * is searched with them. Names go in through addName; each byKey entry's holder is a position in
 * listed, where the name lies with its words. findThumbName tries the key, then matchBySubstring,
 * then matchByWords, so the tables first pin each step alone and then the chain. At the end two
 * plain scans serve as a reference, and the indexed matchers must agree with them on generated
 * titles.
 */
#include "tools/title_match.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace tools;

namespace {

// The comma keeps word boundaries visible: X-Men gives "x,men", where its key gives "xmen". A test
// that compared only the key could not tell a wrong split from a right one.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : ",") + word;
    return text;
}

// In each row the key is the words run together. A Roman numeral becomes a number only after the
// first word, so "Mega Man X" ends in 10 while "X-Men" keeps its x. Bracket groups are dropped,
// and one left open runs to the end of the title.
TEST(TitleWords, TitlesBecomeWordsAndKeys) {
    const struct {
        const char* title;
        const char* words;
        // With no separator, titles split differently can share a key: "Mega Man X" and "MegaMan
        // 10" both come to megaman10.
        const char* key;
    } cases[] = {
        {"01 - Super Mario Bros. (USA)", "01,super,mario,bros", "01supermariobros"},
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
        {"1. AB", "1,ab", "1ab"},
        {"007: NightFire", "007,nightfire", "007nightfire"},
        {"007 - NightFire (USA, Europe)", "007,nightfire", "007nightfire"},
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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joined(tools::titleWords(c.title)), c.words) << c.title;
        EXPECT_EQ(tools::titleKey(c.title), c.key) << c.title;
    }
}

// The matchers compare these sets for equality, so neither the order of the numbers in a title nor
// a repeat counts. A digit anywhere in the word is enough: x2 and d33 are in, man and the empty
// word are not.
TEST(TitleWords, DigitWordsAreTheWordsWithADigitAsASet) {
    EXPECT_EQ(tools::digitWords({"a", "3", "01", "3", "x2", "d33", "man", ""}),
              (std::set<std::string>{"01", "3", "d33", "x2"}));
    EXPECT_TRUE(tools::digitWords({}).empty());
}

// Groups are split at commas, then trimmed and lower-cased, and empty parts vanish, so "( , )"
// yields nothing. The expected lists are vectors, so the sorted order is checked too: "!" comes
// before the letters.
TEST(TitleWords, TagsAreTheTrimmedPartsOfTheBracketGroups) {
    const struct {
        const char* title;
        std::vector<std::string> tags;
    } cases[] = {
        {"Game (USA, Europe) (Rev 1)", {"europe", "rev 1", "usa"}},
        {"Game (Europe) (En,Fr,De) [!]", {"!", "de", "en", "europe", "fr"}},
        {"Game (Disc 1", {"disc 1"}},
        {"Game () ( , )", {}},
        {"Game", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(tools::thumbTags(c.title), c.tags) << c.title;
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
    for (const auto& c : cases) EXPECT_EQ(tools::regionRank(c.name), c.rank) << c.name;
}

// The better rank keeps the key whichever name came first. On equal ranks the earlier name stays:
// "(USA)" and "(USA, Europe)" are both 0, so the one added first is kept.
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
        tools::ThumbIndex index;
        for (const char* name : c.added) index.addName(name);
        // Brackets do not reach the key, so all names of a case fall under "game".
        ASSERT_EQ(index.byKey.size(), 1u);
        EXPECT_EQ(index.nameOfKey("game"), c.kept);
    }

    tools::ThumbIndex index;
    index.addName("Game (Beta)");
    // A name that is only a bracket group has no words and must not be listed. Otherwise it would
    // take position 1, where the checks below expect "Other Game (Europe)".
    index.addName("(USA)");  // empty key
    index.addName("Other Game (Europe)");
    EXPECT_EQ(index.byKey.size(), 2u);
    ASSERT_EQ(index.listed.size(), 2u);
    EXPECT_EQ(index.listed[1].name, "Other Game (Europe)");
    EXPECT_EQ(joined(index.listed[1].words), "other,game");
    EXPECT_EQ(index.nameOfKey("nothing"), "");
}

// Names are added in the given order, which decides ties between equally ranked names.
ThumbIndex indexOf(const std::vector<std::string>& names) {
    ThumbIndex index;
    for (const std::string& name : names) index.addName(name);
    return index;
}

// The shorter key must exceed 3 bytes, make up at least 0.6 of the longer and begin and end on
// word boundaries there, and the digit words must agree. "Castlevania Aria" has 15 bytes of 23,
// about 0.65, and passes; "Mario" has 5 of 14 and fails. "Targa" has 5 of 8 in "stargate", enough
// by share, but starts inside a word. On a tie the key that sorts first wins, not the name added
// first.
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
         {"Castlevania - Aria of Sorrow (USA)"},
         "Castlevania Aria",
         "Castlevania - Aria of Sorrow (USA)"},
        {"title key inside name key, split otherwise",
         {"Spiderman - Mysterio Menace (USA)"},
         "Spider-Man Mysterio",
         "Spiderman - Mysterio Menace (USA)"},
        {"part of a word of the name",
         {"Chrono Trigger Deluxe (Japan)"},
         "Chrono Trigger Delu",
         ""},
        {"inside a word", {"Stargate (USA)"}, "Targa (Europe)", ""},
        {"a word longer", {"Soul Blader (USA)"}, "Soul Blade", ""},
        {"name key of 3 bytes", {"One (USA)"}, "EQ One", ""},
        {"a letter-and-digit word", {"Mega Man X2 (USA)"}, "Mega Man", ""},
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
        EXPECT_EQ(tools::matchBySubstring(index, tools::titleKey(c.title), c.title), c.found)
            << c.label;
    }
}

// The score is shared words over distinct words of both sides. "Zelda Legend Ocarina" shares 3 of
// 5, exactly the 0.6 needed, as the second "of" is not counted again; with "Mask" it is 2 of 6.
// Titles whose words run together to the same text count as 1 even if just one word is shared.
// Ties go to the name listed first, unlike the substring matcher, which goes by key order.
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
        {"letter-and-digit words differ",
         {"Super Ultra D3 Racing Team (USA)"},
         "Super Ultra D33 Racing Team",
         ""},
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
        EXPECT_EQ(tools::matchByWords(indexOf(c.names), c.title), c.found) << c.label;
    }
}

// Each row is settled at a different step. "Chrono Trigger DX" has no key of its own but holds 13
// of its 15 bytes in common with "Chrono Trigger". "Metroid" fails them all: 7 bytes of 12 is
// under 0.6, and one word is too few for the word matcher.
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
    for (const auto& c : cases) EXPECT_EQ(tools::findThumbName(index, c.title), c.found) << c.title;
}

// Files named as No-Intro names them, and as users rename them, against a list shaped like a
// thumbnail repository's (sorted as its listing is).
TEST(ThumbMatching, RealShapeTitlesFindTheirOwnPicture) {
    // The order matters: three of the Super Mario Advance 4 names have rank 0, and the plain
    // "(USA)" one is kept for the key because it is added before "(Rev 1)" and "(Virtual
    // Console)".
    const ThumbIndex index = indexOf({
        "007 - NightFire (USA, Europe) (En,Fr,De)",
        "Castlevania - Aria of Sorrow (USA)",
        "Chrono Trigger (USA)",
        "Legend of Zelda, The - The Minish Cap (USA)",
        "Mega Man X (USA)",
        "Mega Man X2 (USA)",
        "Mega Man X3 (USA)",
        "Metroid Fusion (Europe) (En,Fr,De,Es,It)",
        "Metroid Fusion (Japan)",
        "Metroid Fusion (USA)",
        "Mother 3 (Japan)",
        "Mother 3 (USA) (Unl)",
        "One (USA)",
        "Soul Blader (Japan)",
        "Stargate (USA)",
        "Super Mario Advance 4 - Super Mario Bros. 3 (Europe) (En,Fr,De,Es,It)",
        "Super Mario Advance 4 - Super Mario Bros. 3 (Japan)",
        "Super Mario Advance 4 - Super Mario Bros. 3 (USA)",
        "Super Mario Advance 4 - Super Mario Bros. 3 (USA) (Rev 1)",
        "Super Mario Advance 4 - Super Mario Bros. 3 (USA) (Virtual Console)",
        "Tetris Worlds (Europe)",
        "Tetris Worlds (USA) (Beta)",
    });
    const std::string smb3 = "Super Mario Advance 4 - Super Mario Bros. 3";
    const struct {
        // Owned strings, since many rows are built with smb3 + "..."; a const char* would point
        // into a temporary that is gone before the loop runs.
        std::string title;
        std::string found;
    } cases[] = {
        // The file's own name wins over a better-ranked name with the same key.
        {"Mother 3 (Japan)", "Mother 3 (Japan)"},
        {smb3 + " (Europe) (En,Fr,De,Es,It)", smb3 + " (Europe) (En,Fr,De,Es,It)"},
        {smb3 + " (USA) (Rev 1)", smb3 + " (USA) (Rev 1)"},
        {"Tetris Worlds (USA) (Beta)", "Tetris Worlds (USA) (Beta)"},
        // Otherwise the name sharing most of the file's tags, in any case.
        {"super mario advance 4 - super mario bros. 3 (europe)",
         smb3 + " (Europe) (En,Fr,De,Es,It)"},
        {"Super Mario Advance 4 - Super Mario Bros 3 (USA) (Rev 1) [!]", smb3 + " (USA) (Rev 1)"},
        {smb3 + " (Japan) (Rev 2)", smb3 + " (Japan)"},
        {"Metroid Fusion (En)", "Metroid Fusion (Europe) (En,Fr,De,Es,It)"},
        // Equal shares go to the better rank, no shares and no tags to the name byKey keeps.
        {"Metroid Fusion (Japan, USA)", "Metroid Fusion (USA)"},
        {smb3 + " (Germany)", smb3 + " (USA)"},
        {smb3, smb3 + " (USA)"},
        // A tagged name only for a tagged file.
        {"tetris worlds (usa)", "Tetris Worlds (Europe)"},
        {"Tetris Worlds (USA) (Beta 2)", "Tetris Worlds (USA) (Beta)"},
        // A leading number is a word.
        {"007: NightFire", "007 - NightFire (USA, Europe) (En,Fr,De)"},
        {"007 NightFire", "007 - NightFire (USA, Europe) (En,Fr,De)"},
        // Substrings of whole words only, with letter-and-digit words as numbers.
        {"Castlevania Aria (USA)", "Castlevania - Aria of Sorrow (USA)"},
        {"Targa (Europe)", ""},
        {"Soul Blade (USA)", ""},
        {"EQ One", ""},
        {"Mega Man", ""},
        {"Mega Man X2 (Europe)", "Mega Man X2 (USA)"},
        // Shared words.
        {"Minish Cap - Legend of Zelda", "Legend of Zelda, The - The Minish Cap (USA)"},
    };
    for (const auto& c : cases) EXPECT_EQ(tools::findThumbName(index, c.title), c.found) << c.title;
}

// Builds the key from the words without calling titleKey, so the scans below do not lean on it.
std::string joinedOf(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += word;
    return text;
}

// The matchers as first written down, walking every name with sets made per comparison, for
// the indexed ones to be held against.
std::string matchBySubstringByScan(const ThumbIndex& index, const std::string& title) {
    const std::vector<std::string> words = tools::titleWords(title);
    const std::string key = joinedOf(words);
    // Keys this short turn up by chance: "one" is 3 of the 5 bytes of "eqone", enough by share
    // alone.
    if (key.size() <= 3) return "";
    const std::set<std::string> digits = tools::digitWords(words);
    // Sorted by key, so that with the strict comparison below a tie falls to the smallest key,
    // whatever order byKey is walked in.
    std::map<std::string, std::string> inKeyOrder;
    for (const auto& [entryKey, names] : index.byKey) {
        inKeyOrder[std::string(entryKey)] = index.listed[names.holder].name;
    }
    std::string best;
    double bestScore = 0;
    for (const auto& [entryKey, name] : inKeyOrder) {
        // Keys of equal length make the title's key the shorter one. Equal keys are then found at
        // 0, end on the last boundary and get a share of 1.
        const bool entryShorter = entryKey.size() < key.size();
        const std::string& shorter = entryShorter ? entryKey : key;
        const std::string& longer = entryShorter ? key : entryKey;
        // The 0.6 share in whole numbers, so the limit itself is exact: 6 bytes of 10 gives 60 <
        // 60 and goes on, 5 of 14 gives 50 < 84 and is skipped.
        if (shorter.size() <= 3 || 10 * shorter.size() < 6 * longer.size()) continue;
        // Byte offsets in the longer key where its words begin and end. For "Spiderman Mysterio
        // Menace" the starts are 0, 9, 17 and the ends 9, 17, 23, so the 17 bytes of
        // "spidermanmysterio" fit from 0 to 17 although the title splits "spider" and "man".
        std::set<size_t> starts;
        std::set<size_t> ends;
        size_t at = 0;
        for (const std::string& word : entryShorter ? words : tools::titleWords(name)) {
            starts.insert(at);
            at += word.size();
            ends.insert(at);
        }
        bool inside = false;
        // Steps by one byte, because two occurrences must overlap when the shorter key is over
        // half of the longer: "oneone" lies in "oneoneone" at 0 and at 3. An occurrence that cuts
        // a word must not hide a later one that fits.
        for (size_t p = longer.find(shorter); p != std::string::npos;
             p = longer.find(shorter, p + 1)) {
            inside = inside || (starts.count(p) && ends.count(p + shorter.size()));
        }
        // Keeps sequels apart: "Mega Man" has no digit word and "Mega Man X2" has x2, so they
        // never match, however much text they share.
        if (!inside || tools::digitWords(tools::titleWords(name)) != digits) continue;
        // Rank costs at most 0.1, so it settles only close shares: 8 bytes of 10 scores 0.8 for a
        // USA name and 0.77 for a Japanese one. A name of rank 10 is not shut out here, and its
        // score is still at least 0.5, above the starting 0.
        const double score =
            static_cast<double>(shorter.size()) / static_cast<double>(longer.size()) -
            0.01 * tools::regionRank(name);
        if (score > bestScore) {
            best = name;
            bestScore = score;
        }
    }
    return best;
}

// Goes through listed in order and scores the names that pass the rank and digit filters. Where
// the substring scan needs one unbroken run of text, this one ignores word order.
std::string matchByWordsWithSets(const ThumbIndex& index, const std::string& title) {
    const std::vector<std::string> words = tools::titleWords(title);
    if (words.size() < 2) return "";
    const std::set<std::string> mine(words.begin(), words.end());
    const std::set<std::string> digits = tools::digitWords(words);
    const std::string together = joinedOf(words);
    std::string best;
    double bestScore = 0;
    for (const ListedThumbName& candidate : index.listed) {
        // Unlike the substring scan, where rank 10 only lowers the score, such names are passed
        // over here entirely.
        if (regionRank(candidate.name) == 10) continue;
        if (digitWords(candidate.words) != digits) continue;
        const std::set<std::string> theirs(candidate.words.begin(), candidate.words.end());
        size_t common = 0;
        for (const std::string& word : mine) common += theirs.count(word);
        double similarity = 1;
        // Same text split at other places counts as equal: "megaman 10" and "mega man 10" share
        // only the word 10, which by sets would be 1 of 4.
        if (joinedOf(candidate.words) != together) {
            // Shared words are in both sets, so they are taken off once: 3 + 5 - 3 = 5 for "Zelda
            // Legend Ocarina".
            const size_t all = mine.size() + theirs.size() - common;
            if (all == 0) continue;
            similarity = static_cast<double>(common) / static_cast<double>(all);
        }
        // Full similarity passes with any number of shared words; below it two are needed.
        if (!(similarity >= 1 || (common >= 2 && similarity >= 0.6))) continue;
        const double score = similarity - 0.01 * regionRank(candidate.name);
        if (score > bestScore) {
            best = candidate.name;
            bestScore = score;
        }
    }
    return best;
}

TEST(ThumbMatching, IndexedMatchersAgreeWithScansOnGeneratedNames) {
    // Chosen to collide: "star wars" and "starw ars" have one key but different boundaries, "ii"
    // may turn into 2, and "d3" against "d33" differ only as digit words.
    const char* vocabulary[] = {"super", "mario", "kart", "world", "ii",   "iii",  "x",   "2",
                                "3",     "the",   "of",   "zelda", "link", "mega", "man", "1",
                                "x2",    "star",  "wars", "starw", "ars",  "d3",   "d33", "one"};
    const char* tags[] = {" (USA)", " (Europe)", " (Japan)", " (World)", "", " (Beta)"};
    // A fixed seed, so a title that fails comes up again on the next run.
    std::mt19937 generator(7);
    auto randomTitle = [&](int most) {
        std::string title;
        const int count = 1 + static_cast<int>(generator() % most);
        for (int i = 0; i < count; ++i) {
            // About a third of the words are glued to the one before, which yields words and
            // boundaries the vocabulary lacks. The first word gets no separator.
            title += (i ? (generator() % 3 ? " " : "") : "");
            title += vocabulary[generator() % std::size(vocabulary)];
        }
        return title;
    };
    tools::ThumbIndex index;
    for (int i = 0; i < 600; ++i) index.addName(randomTitle(5) + tags[generator() % 6]);
    // Counts of titles that found something. Without them, matchers that return an empty name for
    // every title would agree perfectly and pass.
    int byWords = 0;
    int bySubstring = 0;
    for (int i = 0; i < 600; ++i) {
        const std::string title = randomTitle(5);
        const std::string words = matchByWordsWithSets(index, title);
        EXPECT_EQ(tools::matchByWords(index, title), words) << title;
        byWords += !words.empty();
        const std::string substring = matchBySubstringByScan(index, title);
        EXPECT_EQ(tools::matchBySubstring(index, tools::titleKey(title), title), substring)
            << title;
        bySubstring += !substring.empty();
    }
    // The generated names share enough words to exercise both matchers.
    EXPECT_GT(byWords, 40);
    EXPECT_GT(bySubstring, 40);
}

}  // namespace
