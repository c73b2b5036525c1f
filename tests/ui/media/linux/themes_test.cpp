// Themes from real theme.ini files in the test's data folder, and applying them with fonts.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/log.h"
#include "tests/support/test_folders.h"
#include "tests/ui/media/picture_fixtures.h"
#include "tests/ui/software_screen.h"
#include "ui/drawing/colours.h"
#include "ui/media/theme.h"

namespace {

using namespace ui;

using qxtest::writeFile;

// Writes themes as real folders below the test's data folder, reads them back with loadThemes and
// applies them to the app. Fonts sit in three slots, which applyTheme fills; the helpers ask
// SDL_ttf what really got opened, so a test can tell a theme's own face from the system font and a
// bold file from boldness added to a regular one.
class Themes : public qxtest::DrawTest {
protected:
    std::string themeFolder(const std::string& id) const {
        return data() + "/config/quorvex/themes/" + id;
    }
    void writeTheme(const std::string& id, const std::string& ini) {
        writeFile(themeFolder(id) + "/theme.ini", ini);
    }
    // Gives a pointer into the caller's vector, valid only while that vector lives, or null when
    // no theme has the id.
    const Theme* find(const std::vector<Theme>& themes, const std::string& id) {
        for (const Theme& theme : themes) {
            if (theme.id == id) return &theme;
        }
        return nullptr;
    }
    std::string family(int slot) {
        const char* name = app_.fonts[slot] ? TTF_FontFaceFamilyName(app_.fonts[slot]) : nullptr;
        return name ? name : "";
    }
    std::string faceStyle(int slot) {
        const char* name = app_.fonts[slot] ? TTF_FontFaceStyleName(app_.fonts[slot]) : nullptr;
        return name ? name : "";
    }
    // Reads the style flags SDL_ttf holds for the font, not the name of the face. It doesn't check
    // for a closed slot, so call it after applyTheme has succeeded.
    bool synthBold(int slot) { return TTF_GetFontStyle(app_.fonts[slot]) & TTF_STYLE_BOLD; }
};

TEST_F(Themes, ListIsBuiltInThenFoldersInByteOrder) {
    // Names starting with an underscore or a dot are left out, and so is the one holding a line
    // break. Alpha comes before beta as the byte of A, 0x41, is below that of b, 0x62; an empty
    // theme.ini is enough to be listed.
    for (const char* id : {"beta", "Alpha", "_old", ".git", "bad\nname"}) writeTheme(id, "");
    std::filesystem::create_directories(themeFolder("empty"));  // no theme.ini
    std::filesystem::create_directories(themeFolder("dir-ini") + "/theme.ini");
    const std::vector<Theme> themes = loadThemes();
    ASSERT_EQ(themes.size(), 3u);
    EXPECT_EQ(themes[0].id, "");
    EXPECT_EQ(themes[0].name, "Quorvex (built-in)");
    EXPECT_EQ(themes[1].id, "Alpha");
    EXPECT_EQ(themes[1].name, "Alpha");
    EXPECT_EQ(themes[1].author, "");
    EXPECT_EQ(themes[2].id, "beta");
}

TEST_F(Themes, WithoutThemesFolderOnlyTheBuiltIn) {
    EXPECT_EQ(loadThemes().size(), 1u);
}

TEST_F(Themes, EveryKeyAndItsFallbacks) {
    writeTheme("full",
               "# comment\n"
               "Name = Night Sky\nauthor = Someone\n"
               "bg_top = #102030\nbg_bottom = #40506070\ntext = #ABCDEF\ntext_dim = #12345G\n"
               "accent = #12345\nselect = 12345A\npanel = #12345a\ncard_text = #FFFFFF80\n"
               "radius = 9\ntint_with_system = TRUE\nbackground_dim = 300\nmusic_volume = 150\n"
               "background = bg.png\nfont = fonts/r.ttf\nfont_bold = b.ttf\nmusic = m.ogg\n"
               "sound_move = s/move.wav\nsound_select = select.wav\nsound_back = back.wav\n"
               "unknown = 1\n");
    writeTheme("odd", "name =\nradius = -5\ntint_with_system = yes\nbackground_dim = -1\n");
    writeTheme("word", "radius = abc\nbackground = \n");
    const std::vector<Theme> themes = loadThemes();
    const Theme builtIn = builtInTheme();

    const Theme* full = find(themes, "full");
    ASSERT_NE(full, nullptr);
    const std::string folder = "sdmc:/config/quorvex/themes/full/";
    EXPECT_EQ(full->name, "Night Sky");
    EXPECT_EQ(full->author, "Someone");
    EXPECT_EQ(full->bgTop, packedColour(0x10, 0x20, 0x30));
    EXPECT_EQ(full->bgBottom, packedColour(0x40, 0x50, 0x60, 0x70));
    EXPECT_EQ(full->text, packedColour(0xAB, 0xCD, 0xEF));
    // #12345G has the right length but its last character is no hex digit: the value read before
    // it, 0x12345, fills six digits as 012345, hence 01, 23 and 45.
    EXPECT_EQ(full->textDim, packedColour(0x01, 0x23, 0x45));
    // Five digits, or six without the leading #, aren't taken as a colour, so the built-in one
    // stays.
    EXPECT_EQ(full->accent, builtIn.accent);
    EXPECT_EQ(full->select, builtIn.select);
    EXPECT_EQ(full->panel, packedColour(0x12, 0x34, 0x5A));
    EXPECT_EQ(full->cardText, packedColour(255, 255, 255, 0x80));
    EXPECT_EQ(full->radius, 9);
    EXPECT_TRUE(full->tintWithSystem);
    EXPECT_EQ(full->backgroundDim, 255);
    EXPECT_EQ(full->musicVolume, 100);
    EXPECT_EQ(full->background, folder + "bg.png");
    EXPECT_EQ(full->font, folder + "fonts/r.ttf");
    EXPECT_EQ(full->fontBold, folder + "b.ttf");
    EXPECT_EQ(full->music, folder + "m.ogg");
    EXPECT_EQ(full->soundMove, folder + "s/move.wav");
    EXPECT_EQ(full->soundSelect, folder + "select.wav");
    EXPECT_EQ(full->soundBack, folder + "back.wav");
    EXPECT_EQ(full->defaultFont, builtIn.defaultFont);

    const Theme* odd = find(themes, "odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->name, "");
    EXPECT_EQ(odd->radius, 0);
    EXPECT_FALSE(odd->tintWithSystem);
    EXPECT_EQ(odd->backgroundDim, 0);
    EXPECT_EQ(odd->musicVolume, 45);
    const Theme* word = find(themes, "word");
    ASSERT_NE(word, nullptr);
    // A word reads as 0 and doesn't bring back the default. A key that is missing does: the dim is
    // 110 here and the music volume above is 45.
    EXPECT_EQ(word->radius, 0);
    EXPECT_EQ(word->backgroundDim, 110);
    EXPECT_EQ(word->background, "");
}

// A theme written to break the numbers: each is held to the range its use allows, and the
// home screen's selected card, which widens the radius, draws with it.
TEST_F(Themes, NumbersAreHeldToTheirRanges) {
    std::filesystem::create_directories(themeFolder("huge"));
    std::filesystem::copy_file(
        std::string(QX_SOURCE_DIR) + "/tests/ui/data/themes/huge-numbers.ini",
        themeFolder("huge") + "/theme.ini");
    // -99999999999 doesn't fit in 32 bits, so this also shows that the reading neither wraps round
    // nor throws before the value is held to 0.
    writeTheme("tiny", "radius = -2147483648\nmusic_volume = -99999999999\nbackground_dim = -1\n");
    const std::vector<Theme> themes = loadThemes();
    const Theme* huge = find(themes, "huge");
    const Theme* tiny = find(themes, "tiny");
    ASSERT_NE(huge, nullptr);
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(huge->radius, kLargestRadius);
    EXPECT_EQ(huge->musicVolume, 100);
    EXPECT_EQ(huge->backgroundDim, 255);
    EXPECT_EQ(tiny->radius, 0);
    EXPECT_EQ(tiny->musicVolume, 0);
    EXPECT_EQ(tiny->backgroundDim, 0);

    ASSERT_TRUE(app_.applyTheme(*huge));
    library::System system;
    system.name = "Console";
    system.colour = packedColour(40, 80, 200);
    app_.systems.push_back(system);
    // The card is 260 by 340 at 100, 100, so the point checked next, 230, 270, is its middle. An
    // oversized radius must not keep the card from being filled there.
    app_.drawSystemCard(100, 100, 260, 340, true, 0);
    EXPECT_TRUE(screen_.lit(230, 270));
}

TEST_F(Themes, FileNamesCannotLeaveTheThemeFolder) {
    // Each value but the last tries a way out or a wrong kind of target: steps up, an absolute
    // path, steps up behind a subfolder, then a pipe and a folder that do lie inside the theme.
    // Only the regular file is kept.
    writeTheme("evil",
               "background = ../../../../../etc/passwd\nfont = /etc/passwd\n"
               "font_bold = sub/../../other/b.ttf\nmusic = pipe\nsound_move = folder\n"
               "sound_select = ok.wav\n");
    // Opening a pipe for reading waits until something opens it for writing, so a theme that got
    // hold of one could stall the app.
    ASSERT_EQ(mkfifo((themeFolder("evil") + "/pipe").c_str(), 0600), 0);
    std::filesystem::create_directories(themeFolder("evil") + "/folder");
    writeFile(themeFolder("evil") + "/ok.wav", "RIFF");
    const std::vector<Theme> themes = loadThemes();
    const Theme* evil = find(themes, "evil");
    ASSERT_NE(evil, nullptr);
    EXPECT_EQ(evil->background, "");
    EXPECT_EQ(evil->font, "");
    EXPECT_EQ(evil->fontBold, "");
    EXPECT_EQ(evil->music, "");
    EXPECT_EQ(evil->soundMove, "");
    EXPECT_EQ(evil->soundSelect, "sdmc:/config/quorvex/themes/evil/ok.wav");

    // Only a whole path part of two dots is refused, wherever it stands, so sub/.. fails and the
    // dots within Wait... What.png don't matter. The file need not exist: F/x.png is given back
    // although nothing was written there.
    const std::map<std::string, std::string> values{
        {"a", "x.png"}, {"b", ""}, {"c", "../x"}, {"d", "Wait... What.png"}, {"e", "sub/.."}};
    EXPECT_EQ(themeFilePath(values, "F", "a"), "F/x.png");
    EXPECT_EQ(themeFilePath(values, "F", "b"), "");
    EXPECT_EQ(themeFilePath(values, "F", "c"), "");
    EXPECT_EQ(themeFilePath(values, "F", "d"), "F/Wait... What.png");
    EXPECT_EQ(themeFilePath(values, "F", "e"), "");
    EXPECT_EQ(themeFilePath(values, "F", "missing"), "");
}

// The checked-in theme.ini files of tests/ui/data/themes, which the fuzzing starts from too,
// each as a theme folder's file.
TEST_F(Themes, WellFormedDamagedAndHostileFilesReadAsTheRulesSay) {
    for (const char* kind : {"well-formed", "damaged", "hostile"}) {
        writeTheme(kind, qxtest::fixture(std::string("ui/data/themes/") + kind + ".ini"));
    }
    const std::vector<Theme> themes = loadThemes();
    const Theme builtIn = builtInTheme();

    const Theme* good = find(themes, "well-formed");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->name, "Night Sky");
    EXPECT_EQ(good->author, "The Quorvex team");
    EXPECT_EQ(good->bgTop, packedColour(0x10, 0x18, 0x28));
    EXPECT_EQ(good->accent, packedColour(0x5C, 0xFF, 0xB0));
    EXPECT_EQ(good->panel, packedColour(0x1A, 0x22, 0x33, 0xF0));
    EXPECT_EQ(good->radius, 14);
    EXPECT_TRUE(good->tintWithSystem);
    EXPECT_EQ(good->backgroundDim, 90);
    EXPECT_EQ(good->musicVolume, 30);
    EXPECT_EQ(good->background, "sdmc:/config/quorvex/themes/well-formed/background.png");

    // Colours that aren't six or eight digits keep the built-in ones; words read as 0.
    const Theme* damaged = find(themes, "damaged");
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(damaged->name, "Half");
    EXPECT_EQ(damaged->bgTop, builtIn.bgTop);
    EXPECT_EQ(damaged->radius, 0);
    EXPECT_FALSE(damaged->tintWithSystem);
    EXPECT_EQ(damaged->musicVolume, 3);
    EXPECT_EQ(damaged->background, "");

    // No file name leaves the theme's folder, and every number is held to its range.
    const Theme* hostile = find(themes, "hostile");
    ASSERT_NE(hostile, nullptr);
    EXPECT_EQ(hostile->background, "");
    EXPECT_EQ(hostile->font, "");
    EXPECT_EQ(hostile->fontBold, "");
    EXPECT_EQ(hostile->music, "");
    EXPECT_EQ(hostile->radius, kLargestRadius);
    EXPECT_EQ(hostile->backgroundDim, 0);
    EXPECT_EQ(hostile->musicVolume, 100);
    EXPECT_EQ(hostile->bgTop, builtIn.bgTop);
}

TEST_F(Themes, BuiltInThemeOpensItsOwnFonts) {
    ASSERT_TRUE(app_.applyTheme(builtInTheme()));
    EXPECT_EQ(family(0), "Space Grotesk");
    EXPECT_EQ(faceStyle(0), "Regular");
    EXPECT_EQ(family(1), "Space Grotesk");
    EXPECT_EQ(faceStyle(1), "Bold");  // the bold file, not the regular one made bold
    EXPECT_EQ(family(2), "Unbounded");
    EXPECT_EQ(app_.theme.id, "");
    EXPECT_EQ(app_.backgroundTexture, nullptr);
}

TEST_F(Themes, SystemFontSettingAndMissingFiles) {
    // This setting puts the system font in all three slots. It has a single regular face here, so
    // slots 1 and 2 get their boldness from SDL_ttf, and the sizes grow from slot to slot.
    app_.fontName = "switch";
    ASSERT_TRUE(app_.applyTheme(builtInTheme()));
    EXPECT_EQ(app_.theme.id, "");
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(family(slot), "DejaVu Sans") << slot;
    EXPECT_FALSE(synthBold(0));
    EXPECT_TRUE(synthBold(1));
    EXPECT_TRUE(synthBold(2));
    EXPECT_LT(TTF_FontHeight(app_.fonts[0]), TTF_FontHeight(app_.fonts[1]));
    EXPECT_LT(TTF_FontHeight(app_.fonts[1]), TTF_FontHeight(app_.fonts[2]));

    // A folder theme whose font is missing: the system font, never bold.
    app_.fontName.clear();
    writeTheme("lost", "font = gone.ttf\n");
    // The theme is copied here because the vector find points into is a temporary that ends with
    // this statement.
    const Theme lost = *find(loadThemes(), "lost");
    ASSERT_TRUE(app_.applyTheme(lost));
    EXPECT_EQ(app_.theme.id, "lost");
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(family(slot), "DejaVu Sans") << slot;
        EXPECT_FALSE(synthBold(slot)) << slot;
    }
}

TEST_F(Themes, FolderFontAndFontSetting) {
    // Only the regular font is named. Without a font_bold the bold slots use that same file as it
    // is, with no boldness added, unlike under a font setting.
    writeTheme("own", "font = r.ttf\n");
    std::filesystem::copy_file(fontsFolder() + "/SpaceGrotesk-Regular.ttf",
                               themeFolder("own") + "/r.ttf");
    const Theme own = *find(loadThemes(), "own");
    ASSERT_TRUE(app_.applyTheme(own));
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(faceStyle(slot), "Regular") << slot;
        EXPECT_FALSE(synthBold(slot)) << slot;
    }

    // A file name as the setting replaces the fonts of the applied theme with that file from the
    // fonts folder, and slots 1 and 2 are made bold again. The id stays that of the theme asked
    // for.
    app_.fontName = "SpaceGrotesk-Regular.ttf";
    ASSERT_TRUE(app_.applyTheme(builtInTheme()));
    EXPECT_EQ(app_.theme.id, "");
    EXPECT_EQ(app_.theme.font, "sdmc:/config/quorvex/fonts/SpaceGrotesk-Regular.ttf");
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(faceStyle(slot), "Regular") << slot;
    EXPECT_FALSE(synthBold(0));
    EXPECT_TRUE(synthBold(1));
    EXPECT_TRUE(synthBold(2));
    EXPECT_EQ(TTF_FontHeight(app_.fonts[2]) > TTF_FontHeight(app_.fonts[1]), true);

    // A folder really named custom-font keeps its id under a font setting.
    writeTheme("custom-font", "");
    ASSERT_TRUE(app_.applyTheme(*find(loadThemes(), "custom-font")));
    EXPECT_EQ(app_.theme.id, "custom-font");
}

TEST_F(Themes, TextColourOverride) {
    app_.textColour = 6;
    // Makes sure index 6 still is the colour whose numbers are expected below, should the table
    // change.
    ASSERT_STREQ(textColours[6].name, "Gold");
    writeTheme("pale", "text = #010203\ntext_dim = #040506\n");
    for (const Theme& theme : loadThemes()) {
        ASSERT_TRUE(app_.applyTheme(theme));
        EXPECT_EQ(app_.theme.text, packedColour(255, 212, 71)) << theme.id;
        // The dim text is the chosen colour at 70 percent, cut to whole numbers: 255 gives 178.5
        // and so 178, 212 gives 148.4 and so 148, 71 gives 49.7 and so 49.
        EXPECT_EQ(app_.theme.textDim, packedColour(178, 148, 49)) << theme.id;
    }
    app_.textColour = 0;
    ASSERT_TRUE(app_.applyTheme(*find(loadThemes(), "pale")));
    EXPECT_EQ(app_.theme.text, packedColour(1, 2, 3));
}

TEST_F(Themes, FailsOnlyWithoutTheSystemFont) {
    // With the system font's data gone, the setting that asks for it leaves nothing to open and
    // applyTheme reports failure.
    app_.fontData = platform::FontData{};
    app_.fontName = "switch";
    EXPECT_FALSE(app_.applyTheme(builtInTheme()));
    app_.fontName.clear();
    EXPECT_TRUE(app_.applyTheme(builtInTheme()));  // the shipped files need no fallback
}

TEST_F(Themes, BackgroundPictureIsLoaded) {
    writeTheme("pic", "background = bg.png\n");
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 16, 9, 32, SDL_PIXELFORMAT_RGBA32);
    // The green of 200 is opaque. The theme sets no dim of its own, so the default of 110 applies:
    // 200 * 145 / 255 gives 113, and the check allows 2 either way for rounding in the drawing.
    SDL_FillRect(picture, nullptr, SDL_MapRGBA(picture->format, 0, 200, 0, 255));
    ASSERT_EQ(IMG_SavePNG(picture, (themeFolder("pic") + "/bg.png").c_str()), 0);
    SDL_FreeSurface(picture);
    ASSERT_TRUE(app_.applyTheme(*find(loadThemes(), "pic")));
    ASSERT_NE(app_.backgroundTexture, nullptr);
    app_.drawBackground(app_.theme.bgTop);
    // The picture under the veil of alpha 110.
    EXPECT_NEAR(colourGreen(screen_.at(640, 360)), 200 * (255 - 110) / 255, 2);
    ASSERT_TRUE(app_.applyTheme(builtInTheme()));
    EXPECT_EQ(app_.backgroundTexture, nullptr);
}

// The process's peak resident memory in kB since the last resetPeakMemory.
int64_t peakMemoryKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The prefix is six characters long; stoll skips the blanks after it and stops at the
        // unit. A result of -1 means the line wasn't found.
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    }
    return -1;
}

void resetPeakMemory() {
    // Writing 5 sets the kernel's peak back to the present resident size, so an earlier test's
    // peak can't hide a new one. The stream is a temporary, so the write is flushed and closed by
    // the end of the statement.
    std::ofstream("/proc/self/clear_refs") << "5";
}

TEST_F(Themes, BackgroundRefusedByItsHeaderLeavesTheThemeWithoutOne) {
    // Each of these took gigabytes to decode, or crashed the start, as a theme's background.
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"huge.svg", qxtest::fixture("ui/media/data/huge.svg")},
        {"huge.gif", qxtest::fixture("ui/media/data/huge.gif")},
        {"huge.png", qxtest::blackPng(20000, 20000)},
    };
    std::filesystem::create_directories(data() + "/logs");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTheme("hostile", "background = " + std::string(c.name) + "\n");
        writeFile(themeFolder("hostile") + "/" + c.name, c.bytes);
        const std::vector<Theme> themes = loadThemes();
        const Theme* theme = find(themes, "hostile");
        ASSERT_NE(theme, nullptr);
        platform::openLog(data() + "/logs");
        resetPeakMemory();
        // The peak is taken right after the reset so that the difference covers applyTheme alone.
        // The PNG, 20000 by 20000, would take 1.6 GB at four bytes a pixel; a tenth is 160 MB,
        // well above the 64 MB allowed.
        const int64_t before = peakMemoryKb();
        ASSERT_TRUE(app_.applyTheme(*theme));
        const int64_t peak = peakMemoryKb();
        // Closing writes out what is still buffered, so the file can be read below; clearing the
        // pointer keeps later code from using a closed stream.
        std::fclose(platform::logFile);
        platform::logFile = nullptr;
        EXPECT_EQ(app_.backgroundTexture, nullptr);
        // Nothing was decoded: the peak stays far below a decode of even a tenth of the picture.
        EXPECT_LT(peak - before, 64 * 1024) << before << " kB before, " << peak << " kB at most";
        const std::string log = qxtest::readFile(data() + "/logs/halvorn.log");
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("theme background "), std::string::npos) << log;
        EXPECT_NE(log.find("/themes/hostile/" + std::string(c.name)), std::string::npos) << log;
        // The gradient is drawn in its place.
        app_.drawBackground(app_.theme.bgTop);
    }
}

}  // namespace
