// Texts drawn through the caches, on the software renderer with the shipped fonts.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "platform/window_buttons.h"
#include "tests/ui/software_screen.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/header_battery.h"
#include "ui/drawing/text_caches.h"
#include "ui/settings/display_options.h"

namespace {

using namespace ui;

class TextDraw : public qxtest::DrawTest {
protected:
    void SetUp() override {
        qxtest::DrawTest::SetUp();
        ASSERT_TRUE(app_.applyTheme(builtInTheme()));
    }
    void TearDown() override {
        displayOptions = DisplayOptions{};
        qxtest::DrawTest::TearDown();
    }
    // The lit columns' span in rows y0..y1: {first, last}, or {-1, -1}.
    std::pair<int, int> litColumns(int y0, int y1) {
        int first = INT_MAX, last = -1;
        for (int y = y0; y <= y1; ++y) {
            for (int x = 0; x < 1280; ++x) {
                if (screen_.lit(x, y)) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        return last < 0 ? std::pair{-1, -1} : std::pair{first, last};
    }
    bool anyLit(int y0, int y1) { return litColumns(y0, y1).second >= 0; }
    // Every pixel of rows y0..y1.
    std::vector<uint32_t> pixels(int y0, int y1) {
        screen_.invalidate();
        std::vector<uint32_t> all;
        for (int y = y0; y <= y1; ++y) {
            for (int x = 0; x < 1280; ++x) all.push_back(screen_.at(x, y));
        }
        return all;
    }
    static constexpr uint32_t kWhite = packedColour(255, 255, 255);
};

TEST_F(TextDraw, LeftCentreAndRightLandWhereTheyShould) {
    const std::string text = "Hyperdrive";
    const int w = app_.drawText(0, text, 500, 300, kWhite, 0, 0);
    ASSERT_GT(w, 0);
    SDL_Texture* texture = app_.textTexture(app_.fonts[0], 0, text, kWhite, 0);
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    EXPECT_EQ(w, tw);
    const auto left = litColumns(300, 300 + th);
    EXPECT_GE(left.first, 500);
    EXPECT_LT(left.second, 500 + w);
    EXPECT_FALSE(anyLit(0, 299));
    EXPECT_FALSE(anyLit(300 + th, 719));

    // The centred text starts at x - w / 2, the right-aligned one at x - w: the same pixels
    // as the left-aligned one at those positions.
    for (const auto& [align, x] : {std::pair{1, 500 + w / 2}, {2, 500 + w}}) {
        screen_.clear();
        EXPECT_EQ(app_.drawText(0, text, x, 300, kWhite, align, 0), w);
        EXPECT_EQ(litColumns(300, 300 + th), left) << align;
    }
    // An odd width centres at x - (w - 1) / 2.
    std::string odd = text;
    int ow = 0;
    for (const char* candidate : {"Hyperdrive", "Hyperdrivex", "Hyperdrivexi", "Hyperdrivexil"}) {
        odd = candidate;
        ow = app_.textWidth(0, odd);
        if (ow % 2 == 1) break;
    }
    ASSERT_EQ(ow % 2, 1);
    screen_.clear();
    app_.drawText(0, odd, 700, 300, kWhite, 0, 0);
    const auto oddLeft = litColumns(300, 300 + th);
    screen_.clear();
    app_.drawText(0, odd, 700 + (ow - 1) / 2, 300, kWhite, 1, 0);
    EXPECT_EQ(litColumns(300, 300 + th), oddLeft);
}

TEST_F(TextDraw, WrappedTextBreaksIntoLinesWithinItsWidth) {
    const std::string text = "one two three four five six seven eight";
    const int lineSkip = TTF_FontLineSkip(app_.fonts[0]);
    const int w = app_.drawText(0, text, 100, 100, kWhite, 0, 160);
    EXPECT_LE(w, 160);
    const auto span = litColumns(100, 719);
    EXPECT_GE(span.first, 100);
    EXPECT_LE(span.second, 260);
    EXPECT_TRUE(anyLit(100 + 2 * lineSkip, 100 + 3 * lineSkip));  // a third line
    EXPECT_EQ(app_.textCache.count(textCacheKey(0, kWhite, 160, text)), 1u);
}

// The pixels of the box (x, y, w, h) after drawing only `text` at (x, y).
std::vector<uint32_t> drawnAlone(ui::App& app, qxtest::SoftwareScreen& screen, int font,
                                 const std::string& text) {
    screen.clear();
    app.drawText(font, text, 100, 100, packedColour(255, 255, 255));
    std::vector<uint32_t> pixels;
    for (int y = 100; y < 170; ++y) {
        for (int x = 100; x < 170; ++x) pixels.push_back(screen.at(x, y));
    }
    return pixels;
}

TEST_F(TextDraw, AJapaneseTitleShowsItsGlyphsNotTheMissingGlyphBox) {
    // U+10FFFD is in no font: what it draws is the font's box for a missing glyph.
    const std::string missing = "\xF4\x8F\xBF\xBD";
    const std::string title =
        "\xE3\x83\x89\xE3\x83\xA9\xE3\x82\xB4\xE3\x83\xB3\xE5\x86\x92\xE9\x99\xBA";
    for (int font = 0; font < 3; ++font) {
        const std::vector<uint32_t> box = drawnAlone(app_, screen_, font, missing);
        size_t at = 0;
        while (at < title.size()) {
            const size_t begin = at;
            platform::readCodePoint(title, at);
            const std::string glyph = title.substr(begin, at - begin);
            const std::vector<uint32_t> drawn = drawnAlone(app_, screen_, font, glyph);
            EXPECT_NE(drawn, box) << "font " << font << ", " << glyph;
            EXPECT_NE(drawn, std::vector<uint32_t>(drawn.size(), packedColour(0, 0, 0)));
        }
        // Measured with the fonts it is drawn with.
        EXPECT_EQ(app_.textWidth(font, "Dragon " + title),
                  app_.drawText(font, "Dragon " + title, 100, 400, kWhite));
    }
}

TEST_F(TextDraw, ATextBoxHoldsTheLinesItsHeightHasRoomForAndSaysHowTallItIs) {
    const std::string text = "one two three four five six seven eight nine ten eleven twelve";
    const int skip = app_.lineHeight(0), height = TTF_FontHeight(app_.fonts[0]);
    // Room for two lines and most of a third: two lines, the second ending with the ellipsis.
    const int box = skip + height + skip / 2;
    EXPECT_EQ(app_.linesIn(0, box), 2);
    const int drawn = app_.drawTextBox(0, text, 100, 100, 160, box, kWhite, 1);
    EXPECT_EQ(drawn, skip + height);
    EXPECT_EQ(drawn, app_.textBoxHeight(0, text, 160, 2));
    const auto span = litColumns(100, 719);
    EXPECT_GE(span.first, 100);
    EXPECT_LT(span.second, 260);
    EXPECT_FALSE(anyLit(100 + drawn, 719));
    const std::vector<std::string>& lines = app_.textLines(0, text, 160, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 3), "\xE2\x80\xA6");
    // No height: one line, cut to the width.
    screen_.clear();
    EXPECT_EQ(app_.drawTextBox(0, text, 100, 100, 160, 0, kWhite), height);
    EXPECT_EQ(app_.fitText(0, text, 160), app_.textLines(0, text, 160, 1)[0]);
    EXPECT_LE(app_.textWidth(0, app_.fitText(0, text, 160)), 160);
    EXPECT_EQ(app_.drawTextBox(0, "", 100, 100, 160, 0, kWhite), 0);
}

// With the font's own measure, kerning and all, a long word breaks where its next character
// would no longer fit, and a box's last line ends with the ellipsis within the width.
TEST_F(TextDraw, ALongWordBreaksAtTheLastCharacterTheFontFitsOnALine) {
    std::string word;
    for (int i = 0; i < 40; ++i) word += "AVAWAYToTeLTffyVo\xC3\xA9\xC3\x98";
    const std::vector<std::string> lines = app_.textLines(0, word, 452, 0);
    ASSERT_GT(lines.size(), 10u);
    size_t at = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(word.compare(at, lines[i].size(), lines[i]), 0) << i;
        at += lines[i].size();
        EXPECT_LE(app_.textWidth(0, lines[i]), 452) << lines[i];
        if (at == word.size()) break;
        size_t next = at;
        platform::readCodePoint(word, next);
        EXPECT_GT(app_.textWidth(0, lines[i] + word.substr(at, next - at)), 452) << lines[i];
    }
    EXPECT_EQ(at, word.size());
    const std::vector<std::string>& box = app_.textLines(0, word, 452, 3);
    ASSERT_EQ(box.size(), 3u);
    EXPECT_EQ(box[0], lines[0]);
    EXPECT_EQ(box[1], lines[1]);
    EXPECT_EQ(box[2].rfind(lines[2].substr(0, lines[2].size() / 2), 0), 0u) << box[2];
    EXPECT_EQ(box[2].substr(box[2].size() - 3), "\xE2\x80\xA6");
    EXPECT_LE(app_.textWidth(0, box[2]), 452);
}

TEST_F(TextDraw, NothingForEmptyTextOrClearColour) {
    EXPECT_EQ(app_.drawText(0, "", 100, 100, kWhite), 0);
    EXPECT_EQ(app_.drawText(0, "Hidden", 100, 100, withAlpha(kWhite, 0)), 0);
    EXPECT_TRUE(app_.textCache.empty());
    EXPECT_FALSE(anyLit(0, 719));
}

TEST_F(TextDraw, CacheKeysColoursAndFontsButNotAlpha) {
    const uint32_t gold = packedColour(255, 212, 71);
    app_.drawText(0, "Star", 100, 100, gold);
    SDL_Texture* first = app_.textCache.begin()->second.texture;
    app_.drawText(0, "Star", 100, 200, withAlpha(gold, 100));
    EXPECT_EQ(app_.textCache.size(), 1u);
    EXPECT_EQ(app_.textCache.begin()->second.texture, first);
    EXPECT_EQ(app_.textCache.begin()->first, "0|ffd447ff|0|Star");
    app_.drawText(0, "Star", 100, 300, kWhite);
    app_.drawText(1, "Star", 100, 400, gold);
    EXPECT_EQ(app_.textCache.size(), 3u);
    // The faded copy is drawn dimmer from the same opaque texture.
    screen_.invalidate();
    int full = 0, faded = 0;
    for (int y = 100; y < 140; ++y) {
        for (int x = 100; x < 200; ++x) full = std::max<int>(full, colourRed(screen_.at(x, y)));
    }
    for (int y = 200; y < 240; ++y) {
        for (int x = 100; x < 200; ++x) faded = std::max<int>(faded, colourRed(screen_.at(x, y)));
    }
    EXPECT_EQ(full, 255);
    EXPECT_NEAR(faded, 100, 2);
}

TEST_F(TextDraw, CachesClearAtTheirLimits) {
    app_.textWidth(0, "kept until the text cache clears");
    // Texts of a missing font are cached as null textures: cheap to fill the cache with.
    for (size_t i = 0; i <= kTextCacheLimit; ++i) {
        app_.textTexture(nullptr, 5, std::to_string(i), kWhite, 0);
    }
    EXPECT_EQ(app_.textCache.size(), kTextCacheLimit + 1);  // the 4001st still goes in
    EXPECT_EQ(app_.widthCache.size(), 1u);
    app_.textTexture(nullptr, 5, "0", kWhite, 0);  // a hit clears nothing
    EXPECT_EQ(app_.textCache.size(), kTextCacheLimit + 1);
    app_.textTexture(nullptr, 5, "one more", kWhite, 0);
    EXPECT_EQ(app_.textCache.size(), 1u);
    EXPECT_TRUE(app_.widthCache.empty());

    for (size_t i = 0; i <= kWidthCacheLimit; ++i) app_.textWidth(5, std::to_string(i));
    EXPECT_EQ(app_.widthCache.size(), kWidthCacheLimit + 1);
    app_.textWidth(5, "0");
    EXPECT_EQ(app_.widthCache.size(), kWidthCacheLimit + 1);
    app_.textWidth(0, "next");
    EXPECT_EQ(app_.widthCache.size(), 1u);
    EXPECT_EQ(app_.textCache.size(), 1u);  // measuring leaves the texts alone
    EXPECT_GT(app_.textWidth(0, "next"), 0);
}

TEST_F(TextDraw, TrimEvictsOnlyStaleEntriesSixtyFourAtATime) {
    const auto fill = [&](int count) {
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%04d", i);
            app_.textTexture(nullptr, 5, name, kWhite, 0);
        }
    };
    fill(399);
    app_.frameCounter = 10000;
    app_.trimTextCache();
    EXPECT_EQ(app_.textCache.size(), 399u);  // below 400 nothing is trimmed

    app_.clearTextCaches();
    app_.frameCounter = 0;
    fill(600);
    const auto key = [&](const char* name) { return textCacheKey(5, kWhite, 0, name); };
    app_.frameCounter = 180;
    app_.trimTextCache();
    EXPECT_EQ(app_.textCache.size(), 600u);  // drawn 180 frames ago: kept
    EXPECT_EQ(app_.textEvictionCursor, key("0064"));
    app_.frameCounter = 181;
    app_.trimTextCache();
    EXPECT_EQ(app_.textCache.size(), 536u);
    EXPECT_EQ(app_.textCache.count(key("0064")), 0u);
    EXPECT_EQ(app_.textCache.count(key("0063")), 1u);
    EXPECT_EQ(app_.textEvictionCursor, key("0128"));

    // A fresh entry on the way is visited but stays.
    app_.textTexture(nullptr, 5, "0150", kWhite, 0);
    app_.trimTextCache();
    EXPECT_EQ(app_.textCache.size(), 473u);
    EXPECT_EQ(app_.textCache.count(key("0150")), 1u);
    EXPECT_EQ(app_.textEvictionCursor, key("0192"));

    // The pass wraps at the end of the map; a cursor whose entry is gone starts after it.
    app_.textEvictionCursor = key("0579x");
    app_.trimTextCache();
    EXPECT_EQ(app_.textCache.size(), 409u);
    EXPECT_EQ(app_.textCache.count(key("0579")), 1u);
    EXPECT_EQ(app_.textCache.begin()->first, key("0044"));
    EXPECT_EQ(app_.textEvictionCursor, key("0044"));
}

TEST_F(TextDraw, HintRowWithoutGlyphsEndsAt1240) {
    const std::vector<ButtonHint> hints{buttonHint(kGlyphB, "Close"),
                                        buttonHint(kGlyphA, "Select")};
    app_.drawButtonHints(hints);
    const auto drawn = litColumns(660, 719);
    EXPECT_LE(drawn.second, 1240);
    EXPECT_GE(drawn.second, 1230);

    screen_.clear();
    int x = 1240 - app_.textWidth(0, "Select");
    app_.drawTextAt(0, "Select", x, 676, app_.theme.textDim);
    x -= app_.textWidth(0, "(A)") + 8;
    app_.drawTextAt(0, "(A)", x, 676, app_.theme.textDim);
    x -= 34 + app_.textWidth(0, "Close");
    app_.drawTextAt(0, "Close", x, 676, app_.theme.textDim);
    x -= app_.textWidth(0, "(B)") + 8;
    app_.drawTextAt(0, "(B)", x, 676, app_.theme.textDim);
    EXPECT_EQ(litColumns(660, 719), drawn);
}

TEST_F(TextDraw, AHintWithoutALabelStillShowsItsButton) {
    // The games views' L before R "Page": both page, so L's button is shown with no label.
    app_.drawButtonHints(
        {buttonHint(kGlyphB, "Back"), buttonHint(kGlyphL, ""), buttonHint(kGlyphR, "Page")});
    const std::vector<uint32_t> drawn = pixels(660, 719);

    // 8 px between a button and its label, 34 px between hints; the empty label and its gap
    // take no room.
    screen_.clear();
    int x = 1240 - app_.textWidth(0, "Page");
    app_.drawTextAt(0, "Page", x, 676, app_.theme.textDim);
    x -= app_.textWidth(0, "(R)") + 8;
    app_.drawTextAt(0, "(R)", x, 676, app_.theme.textDim);
    x -= 34 + app_.textWidth(0, "(L)");
    app_.drawTextAt(0, "(L)", x, 676, app_.theme.textDim);
    x -= 34 + app_.textWidth(0, "Back");
    app_.drawTextAt(0, "Back", x, 676, app_.theme.textDim);
    x -= app_.textWidth(0, "(B)") + 8;
    app_.drawTextAt(0, "(B)", x, 676, app_.theme.textDim);
    EXPECT_EQ(pixels(660, 719), drawn);
}

TEST_F(TextDraw, TheWindowButtonsCoverNothingOfTheHeader) {
    app_.headerBattery = HeaderBattery{100, 1, SDL_GetTicks() | 1};
    app_.drawHeader("12 systems", "Quorvex", true);
    for (const platform::WindowButton& button :
         {platform::kFullScreenButton, platform::kCloseButton}) {
        for (int y = button.y; y < button.y + button.h; ++y) {
            for (int x = button.x; x < button.x + button.w; ++x) {
                ASSERT_FALSE(screen_.lit(x, y)) << x << ", " << y;
            }
        }
    }
}

TEST_F(TextDraw, HeaderBatteryAndRuleLine) {
    const struct {
        int percent;
        uint32_t fill;
        int width;
    } rows[] = {{15, packedColour(230, 80, 70), 5}, {16, packedColour(120, 220, 140), 6}};
    for (const auto& row : rows) {
        screen_.clear();
        app_.headerBattery = HeaderBattery{row.percent, 0, SDL_GetTicks() | 1};
        app_.drawHeader("Library", "Systems", true);
        EXPECT_EQ(screen_.at(1189 + 2, 41), row.fill) << row.percent;
        EXPECT_EQ(screen_.at(1189 + row.width - 1, 41), row.fill) << row.percent;
        EXPECT_FALSE(screen_.lit(1189 + row.width, 41)) << row.percent;
        EXPECT_TRUE(screen_.lit(640, 92));
        EXPECT_TRUE(screen_.lit(1186, 40));  // the outline
        EXPECT_TRUE(anyLit(18, 40));         // label, and the logo beside it
    }
    displayOptions.statusBar = false;
    screen_.clear();
    app_.drawHeader("Library", "Systems", false);
    EXPECT_FALSE(screen_.lit(640, 92));
    EXPECT_FALSE(anyLit(0, 719) && litColumns(0, 719).second > 1000);
    EXPECT_GE(litColumns(0, 719).first, 50);
}

// No battery, no battery mark: the clock stands at the right end, where the rule line ends.
TEST_F(TextDraw, WithoutABatteryTheHeaderShowsOnlyTheClock) {
    app_.headerBattery = HeaderBattery{100, 1, SDL_GetTicks() | 1, 0};
    app_.drawHeader("Library", "Systems", true);
    for (int x = 1186; x < 1234; ++x) EXPECT_FALSE(screen_.lit(x, 30)) << x;  // no outline
    const int last = litColumns(25, 60).second;
    EXPECT_GE(last, 1230);
    EXPECT_LE(last, 1240);
    EXPECT_TRUE(screen_.lit(640, 92));
}

TEST_F(TextDraw, ProgressPanelsStackUpward) {
    int bottom = 700;
    app_.drawProgressPanel(bottom, "Downloading box art", 0.5f);
    EXPECT_EQ(bottom, 644);
    app_.drawProgressPanel(bottom, "Checking the library", -1);
    EXPECT_EQ(bottom, 588);
    const uint32_t accent = app_.theme.accent;
    EXPECT_EQ(screen_.at(48 + 100, 681), accent);
    EXPECT_NE(screen_.at(48 + 300, 681), accent);
    EXPECT_TRUE(screen_.lit(48 + 300, 681));       // the panel
    EXPECT_NE(screen_.at(48 + 100, 625), accent);  // no bar on the second
}

}  // namespace
