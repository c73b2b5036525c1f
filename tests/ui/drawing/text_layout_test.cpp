// Lines and ellipses of texts fitted to a width, measured as 10 px a character.
#include <gtest/gtest.h>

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
