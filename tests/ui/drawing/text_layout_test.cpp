// Lines and ellipses of texts fitted to a width, measured as 10 px a character or as a font
// with kerning measures.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "ui/drawing/text_layout.h"

namespace {

using ui::fitLine;
using ui::wrapText;
using Lines = std::vector<std::string>;

int tenPerCharacter(const std::string& text) {
    return 10 * static_cast<int>(platform::decodeUtf8(text).size());
}

Lines wrap(const std::string& text, int width, int maxLines = 0) {
    return wrapText(text, width, maxLines, tenPerCharacter);
}

const std::string kEllipsis = ui::kEllipsis;

// A text laid out at a width on at most maxLines lines (0: as many as it needs).
struct LaidOut {
    std::string text;
    int width;
    int maxLines;
    Lines lines;
};

// Uneven widths, a few pairs kerned closer and an overhang after 'f' and 'y', as a font measures:
// a text is not the sum of its characters, though a longer one is never narrower.
int kerned(const std::string& text) {
    static const char32_t pairs[][2] = {{'A', 'V'}, {'V', 'A'}, {'T', 'o'},
                                        {'Y', 'o'}, {'f', 'f'}, {'L', 'T'}};
    const std::vector<char32_t> codes = platform::decodeUtf8(text);
    int width = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        width += codes[i] == ' ' ? 4 : 6 + static_cast<int>(codes[i] % 7);
        for (const auto& pair : pairs) {
            if (i > 0 && codes[i - 1] == pair[0] && codes[i] == pair[1]) width -= 3;
        }
    }
    if (!codes.empty() && (codes.back() == 'f' || codes.back() == 'y')) width += 2;
    return width;
}

// A measure that adds up the bytes it was asked to measure.
struct CountingMeasure {
    size_t bytes = 0;
    ui::TextMeasure measure() {
        return [this](const std::string& text) {
            bytes += text.size();
            return tenPerCharacter(text);
        };
    }
};

TEST(TextLayout, LinesBreakBetweenWordsAndOnlyAWordTooLongForALineBreaks) {
    struct Case {
        std::string text;
        int width;
        Lines lines;
    };
    const Case cases[] = {
        {"", 100, {}},
        {"Tetris", 100, {"Tetris"}},
        // "Nintendo Entertainment System" on lines of 13 characters: no word is cut.
        {"Nintendo Entertainment System", 130, {"Nintendo", "Entertainment", "System"}},
        {"Game Boy Advance", 100, {"Game Boy", "Advance"}},
        // Blanks at a break are dropped, and so are those at the start and the end.
        {"  one   two  ", 50, {"one", "two"}},
        // Only a word wider than the line breaks, at the last character that fits.
        {"Entertainment System", 100, {"Entertainm", "ent System"}},
        {"a\nb c\n\nd", 100, {"a", "b c", "", "d"}},
        // Japanese has no blanks: it breaks between any two of its characters.
        {"\xE3\x83\x89\xE3\x83\xA9\xE3\x82\xB4\xE3\x83\xB3 II",
         30,
         {"\xE3\x83\x89\xE3\x83\xA9\xE3\x82\xB4", "\xE3\x83\xB3", "II"}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrap(c.text, c.width), c.lines) << c.text;
}

TEST(TextLayout, TheLastLineThatFitsEndsWithAnEllipsis) {
    const std::string title = "Blazing Adventure - Rise of the Machines (Japan) (En)";
    const Lines all = wrap(title, 200);
    ASSERT_EQ(all, (Lines{"Blazing Adventure -", "Rise of the Machines", "(Japan) (En)"}));
    EXPECT_EQ(wrap(title, 200, 3), all);
    // Two lines: the second holds what fits of the rest, then the ellipsis.
    EXPECT_EQ(wrap(title, 200, 2),
              (Lines{"Blazing Adventure -", "Rise of the Machine" + kEllipsis}));
    const Lines one = wrap(title, 200, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], "Blazing Adventure -" + kEllipsis);
    for (const Lines& lines : {one, wrap(title, 200, 2)}) {
        for (const std::string& line : lines) EXPECT_LE(tenPerCharacter(line), 200) << line;
    }
}

// Where lines break and where the ellipsis goes, with kerning: the lines of these texts are the
// ones they have always had.
TEST(TextLayout, RepresentativeTextsKeepTheirLineBreaks) {
    std::string word;
    for (int i = 0; i < 8; ++i) word += "AVToffy\xC3\xA9\xC3\x9F\xC3\x98";  // ...éßØ
    const std::string mixed =
        "The Legend of Zelda: A Link to the Past \xE2\x80\x94 Supercalifragilisticexpialidocious "
        "AVAVAVAVAVAVAV\nffff yyyy  Tokyo\n\nend";
    // "Pokémon Ørsted Straße ファイナルファンタジーVI 한국어 🎮🎮🎮🎮🎮🎮"
    const std::string multiByte =
        "Pok\xC3\xA9mon \xC3\x98rsted Stra\xC3\x9F"
        "e \xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\x8A\xE3\x83\xAB\xE3\x83\x95\xE3\x82\xA1"
        "\xE3\x83\xB3\xE3\x82\xBF\xE3\x82\xB8\xE3\x83\xBCVI \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 "
        "\xF0\x9F\x8E\xAE\xF0\x9F\x8E\xAE\xF0\x9F\x8E\xAE\xF0\x9F\x8E\xAE\xF0\x9F\x8E\xAE\xF0\x9F"
        "\x8E\xAE";
    const std::string blankRest = "one two three\n\n   four five six seven eight nine ten";
    const LaidOut cases[] = {
        // A long word breaks at the last character that fits, kerned pairs included.
        {word,
         97,
         0,
         {"AVToffy\xC3\xA9\xC3\x9F\xC3\x98"
          "A",
          "VToffy\xC3\xA9\xC3\x9F\xC3\x98"
          "AV",
          "Toffy\xC3\xA9\xC3\x9F\xC3\x98"
          "AVT",
          "offy\xC3\xA9\xC3\x9F\xC3\x98"
          "AVTo",
          "ffy\xC3\xA9\xC3\x9F\xC3\x98"
          "AVTof",
          "fy\xC3\xA9\xC3\x9F\xC3\x98"
          "AVToff",
          "y\xC3\xA9\xC3\x9F\xC3\x98"
          "AVToffy",
          "\xC3\xA9\xC3\x9F\xC3\x98"}},
        {word,
         97,
         2,
         {"AVToffy\xC3\xA9\xC3\x9F\xC3\x98"
          "A",
          "VToffy\xC3\xA9\xC3\x9F\xC3\x98" + kEllipsis}},
        // Narrower than any character: one character a line, and no room for the ellipsis.
        {word, 5, 3, {"A", "V", ""}},
        {"Tetris DX", 5, 1, {""}},
        {mixed,
         120,
         0,
         {"The Legend of", "Zelda: A Link", "to the Past \xE2\x80\x94", "Supercalifra",
          "gilisticexpiali", "docious", "AVAVAVAVAVAVAV", "ffff yyyy  Tokyo", "", "end"}},
        {mixed, 120, 2, {"The Legend of", "Zelda: A Lin" + kEllipsis}},
        {mixed, 120, 3, {"The Legend of", "Zelda: A Link", "to the Past" + kEllipsis}},
        {multiByte,
         90,
         0,
         {"Pok\xC3\xA9mon", "\xC3\x98rsted",
          "Stra\xC3\x9F"
          "e \xE3\x83\x95\xE3\x82\xA1",
          "\xE3\x82\xA4\xE3\x83\x8A\xE3\x83\xAB\xE3\x83\x95\xE3\x82\xA1\xE3\x83\xB3\xE3\x82\xBF\xE3"
          "\x82"
          "\xB8\xE3\x83\xBC",
          "VI \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 "
          "\xF0\x9F\x8E\xAE\xF0\x9F\x8E\xAE\xF0\x9F\x8E\xAE\xF0\x9F\x8E\xAE\xF0\x9F\x8E\xAE\xF0\x9F"
          "\x8E\xAE"}},
        {multiByte, 90, 2, {"Pok\xC3\xA9mon", "\xC3\x98rsted S" + kEllipsis}},
        // The last line runs on over the line feeds, shown as blanks; the blanks before the
        // ellipsis go.
        {blankRest, 100, 1, {"one two t" + kEllipsis}},
        {blankRest, 100, 2, {"one two", "three     f" + kEllipsis}},
    };
    for (const LaidOut& c : cases) {
        EXPECT_EQ(wrapText(c.text, c.width, c.maxLines, kerned), c.lines)
            << c.text << " at " << c.width << ", " << c.maxLines << " lines";
        EXPECT_EQ(ui::layOutText(c.text, c.width, c.maxLines, kerned).lines, c.lines) << c.text;
    }
}

// A box measures the lines it shows, the one after them and the last line's ellipsis: a text
// ten times longer costs it nothing more, be it one word or many.
TEST(TextLayout, ABoxMeasuresNoMoreOfATextThanItShows) {
    const auto measuredIn = [](const std::string& text, int maxLines) {
        CountingMeasure counting;
        const Lines lines = ui::layOutText(text, 100, maxLines, counting.measure()).lines;
        EXPECT_EQ(lines.size(), static_cast<size_t>(maxLines));
        EXPECT_EQ(lines.back(), lines.back().substr(0, 9) + kEllipsis);
        return counting.bytes;
    };
    const auto cutLine = [](const std::string& text) {
        CountingMeasure counting;
        EXPECT_EQ(fitLine(text, 100, counting.measure()), text.substr(0, 9) + kEllipsis);
        return counting.bytes;
    };
    std::string words;
    for (int i = 0; i < 4000; ++i) words += "word ";
    for (const std::string& text : {std::string(2000, 'x'), words.substr(0, 2000)}) {
        std::string longer;
        for (int i = 0; i < 10; ++i) longer += text;
        EXPECT_EQ(measuredIn(longer, 3), measuredIn(text, 3)) << text.substr(0, 10);
        EXPECT_EQ(cutLine(longer), cutLine(text)) << text.substr(0, 10);
    }
}

// All the lines of a long word cost in proportion to its length.
TEST(TextLayout, BreakingAWordIntoAllItsLinesMeasuresInProportionToItsLength) {
    const auto measured = [](size_t length) {
        CountingMeasure counting;
        const Lines lines = wrapText(std::string(length, 'x'), 100, 0, counting.measure());
        EXPECT_EQ(lines.size(), length / 10);
        return counting.bytes;
    };
    EXPECT_LE(measured(20000), 11 * measured(2000));
}

TEST(TextLayout, OneLineIsCutWithAnEllipsisOnlyWhenItIsTooWide) {
    EXPECT_EQ(fitLine("Tetris", 60, tenPerCharacter), "Tetris");
    EXPECT_EQ(fitLine("Tetris DX", 60, tenPerCharacter), "Tetri" + kEllipsis);
    // A blank before the ellipsis goes.
    EXPECT_EQ(fitLine("Tetris DX", 80, tenPerCharacter), "Tetris" + kEllipsis);
    EXPECT_EQ(fitLine("Tetris", 10, tenPerCharacter), kEllipsis);
    EXPECT_EQ(fitLine("Tetris", 5, tenPerCharacter), "");
    // Multi-byte characters are never split.
    EXPECT_EQ(fitLine("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 30, tenPerCharacter),
              "\xC3\xA9\xC3\xA9" + kEllipsis);
}

// A name too long for its lines keeps its end, where its tags are, and gives way in its middle:
// the end takes at most half of the last line after the ellipsis, the beginning the rest.
TEST(TextLayout, ANameCutInItsMiddleKeepsItsEnd) {
    const LaidOut cases[] = {
        // Names that differ only in their tags stay told apart; the blanks beside the ellipsis
        // go.
        {"Super Long Game Name - The Quest (Germany).gba",
         300,
         1,
         {"Super Long Game" + kEllipsis + "(Germany).gba"}},
        {"Super Long Game Name - The Quest (Japan).gba",
         300,
         1,
         {"Super Long Game" + kEllipsis + "st (Japan).gba"}},
        {"Super Long Game Name - The Quest (USA).gba",
         300,
         1,
         {"Super Long Game" + kEllipsis + "uest (USA).gba"}},
        // The lines above the last break as ever; the last keeps the end of what is left.
        {"Blazing Adventure - Rise of the Machines - The Complete Collector's Edition (Japan) "
         "(En).sfc",
         400,
         2,
         {"Blazing Adventure - Rise of the Machines",
          "- The Complete Colle" + kEllipsis + "on (Japan) (En).sfc"}},
        // What fits is left as it is.
        {"Tetris (World).gb", 300, 1, {"Tetris (World).gb"}},
        {"Tetris DX (World).gbc", 110, 2, {"Tetris DX", "(World).gbc"}},
        // Characters are never split, on either side of the ellipsis.
        {"\xC3\x89\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 "
         "(\xC3\x89spa\xC3\xB1"
         "a).gba",
         170,
         1,
         {"\xC3\x89\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" + kEllipsis +
          "a\xC3\xB1"
          "a).gba"}},
        // No room for even the ellipsis: nothing.
        {"Super Long Game Name (Germany).gba", 5, 1, {""}},
    };
    for (const LaidOut& c : cases) {
        const Lines lines = ui::wrapKeepingEnd(c.text, c.width, c.maxLines, tenPerCharacter);
        EXPECT_EQ(lines, c.lines) << c.text;
        for (const std::string& line : lines) EXPECT_LE(tenPerCharacter(line), c.width) << line;
    }
}

// A layout names the widths that give its very lines: every one of them lays the text out the
// same, and a box that grows or shrinks by a few pixels inside them needs no new layout.
TEST(TextLayout, ALayoutHoldsExactlyForTheWidthsThatGiveTheSameLines) {
    // Characters of different widths, so that the measured parts fall between the tens.
    const auto uneven = [](const std::string& text) {
        int width = 0;
        for (const char32_t code : platform::decodeUtf8(text))
            width += code == ' ' ? 4 : 7 + code % 5;
        return width;
    };
    const std::string texts[] = {"Super Mario Bros. 3 (USA) (Rev 1)",
                                 "The Legend of Zelda: A Link to the Past", "Tetris",
                                 "Antidisestablishmentarianism", "ファイナルファンタジー VI"};
    for (const std::string& text : texts) {
        for (const int maxLines : {1, 2, 3}) {
            for (int width = 20; width <= 260; width += 3) {
                const ui::TextLayout layout = ui::layOutText(text, width, maxLines, uneven);
                ASSERT_TRUE(layout.holdsFor(width)) << text << " at " << width;
                for (int other = 1; other <= 300; ++other) {
                    if (layout.holdsFor(other)) {
                        ASSERT_EQ(wrapText(text, other, maxLines, uneven), layout.lines)
                            << text << " laid out at " << width << ", asked at " << other;
                    }
                }
            }
        }
    }
    // A card's title whose box widens from 150 to 156 px on its way to the selection.
    const ui::TextLayout title =
        ui::layOutText("Super Mario Bros. 3 (USA) (Rev 1)", 150, 2, tenPerCharacter);
    EXPECT_TRUE(title.holdsFor(156));
}

}  // namespace
