// The home screen drawn by SDL's software renderer into a 1280 x 720 surface.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/collections.h"
#include "platform/buttons.h"
#include "platform/system_font.h"
#include "tests/support/test_folders.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/draw_caches.h"
#include "ui/media/picture_cache.h"
#include "ui/screens/card_metrics.h"
#include "ui/screens/home_parts.h"
#include "ui/session/app.h"
#include "ui/session/collections.h"
#include "ui/session/frame_input.h"
#include "ui/settings/display_options.h"

namespace {

using namespace ui;

// A colour without its alpha, so that a pixel read from the surface can be compared with a packed
// theme or system colour.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// GoogleTest prints compared values through this operator, so a failed check shows the three
// channels instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb rgbOf(uint32_t packed) {
    return {colourRed(packed), colourGreen(packed), colourBlue(packed)};
}

// Counts differing bytes, plus the difference in length, so 0 means the frames are identical. A
// pixel can add up to four, so more than 1000 bytes apart means at least 251 pixels changed. The
// larger size comes first in the subtraction because size_t can't go below zero.
size_t bytesApart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t apart = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) apart += a[i] != b[i];
    return apart;
}

// One colour for each of the five systems, all different, so a single pixel of a card's body tells
// whose card it is.
const uint32_t kColours[] = {packedColour(200, 40, 40), packedColour(40, 160, 60),
                             packedColour(40, 80, 200), packedColour(220, 180, 30),
                             packedColour(150, 60, 170)};

// Runs a real App whose software renderer draws into a surface in memory, so tests can read back
// exact pixels without a window. Tests change the app or the global display options, draw, then
// look at pixels or at the text cache.
class HomeDrawingTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        // The options are global. They are copied before the first change so that TearDown can
        // restore them for other tests.
        savedOptions_ = displayOptions;
        displayOptions.cardSize = CardSize::Medium;
        displayOptions.animations = Animations::Off;
        displayOptions.homeLayout = HomeLayout::Carousel;
        displayOptions.homeAnimation = HomeAnimation::Glide;
        displayOptions.statusBar = false;
        // Has to follow the choice of card size above: the pixel positions in these tests hold for
        // medium handheld cards only.
        applyCardSize(false);
        // If an assertion fails here the test body is skipped but TearDown still runs, which is
        // why TearDown checks the renderer and surface for null.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        // RGBA32 puts the bytes in memory as red, green, blue, alpha on every machine, and pixel()
        // relies on that order.
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface_, nullptr);
        app.renderer = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(app.renderer, nullptr) << SDL_GetError();
        ASSERT_EQ(platform::systemFont(app.fontData, 0), 0);
        ASSERT_TRUE(app.applyTheme(builtInTheme()));
        for (int i = 0; i < 5; ++i) {
            library::System system;
            system.name = "System " + std::to_string(i);
            system.romFolder = "sdmc:/roms/s" + std::to_string(i);
            system.emulator = "sdmc:/emulators/emu" + std::to_string(i) + ".exe";
            system.colour = kColours[i];
            system.installed = true;
            // The last field is the index of the game's system. A collection holds games from
            // several systems and finds each one's name and covers through it.
            system.games.push_back({"g.bin", "Game " + std::to_string(i), i});
            app.systems.push_back(system);
        }
        // Builds the shelf from the systems just added. A test that changes the systems or
        // collections in a way that adds or removes entries must call it again.
        rebuildShelf(app);
    }

    void TearDown() override {
        // Textures belong to the renderer, and destroying it frees them too. The caches and the
        // switch texture are therefore released first, while their pointers are still valid.
        app.clearPictureCache();
        app.clearTextCaches();
        app.closeFonts();
        if (app.homeSwitchTexture) SDL_DestroyTexture(app.homeSwitchTexture);
        app.homeSwitchTexture = nullptr;
        if (app.renderer) SDL_DestroyRenderer(app.renderer);
        app.renderer = nullptr;
        forgetRendererCaches();
        // The renderer draws into this surface, so the surface may go only after it.
        if (surface_) SDL_FreeSurface(surface_);
        TTF_Quit();
        SDL_Quit();
        displayOptions = savedOptions_;
        FoldersTest::TearDown();
    }

    void clear(uint8_t r = 0, uint8_t g = 0, uint8_t b = 0) {
        SDL_SetRenderDrawColor(app.renderer, r, g, b, 255);
        SDL_RenderClear(app.renderer);
    }

    Rgb pixel(int x, int y) {
        // SDL may hold drawing commands back in a batch. Until they are flushed, the surface can
        // still show an earlier state.
        SDL_RenderFlush(app.renderer);
        // Rows are pitch bytes apart, which may be more than 1280 x 4, so the row is found by
        // pitch and only the column by pixel size.
        const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
        const uint8_t* p = row + x * 4;
        return {p[0], p[1], p[2]};
    }

    std::vector<uint8_t> pixels() {
        SDL_RenderFlush(app.renderer);
        const auto* start = static_cast<const uint8_t*>(surface_->pixels);
        // Returns a copy, so a frame kept for comparison isn't changed when the next one is drawn.
        return std::vector<uint8_t>(start, start + surface_->pitch * surface_->h);
    }

    // The carousel after `entrance` ms of the screen and `switched` ms of the selection.
    std::vector<uint8_t> carouselFrame(uint32_t ticks, uint32_t entrance, uint32_t switched) {
        // These are unsigned, so an entrance longer than the clock has run simply wraps. With
        // ticks 500 and entrance 100000, subtracting the stored value from 500 still gives 100000.
        app.screenChangedAt = ticks - entrance;
        app.homeSwitchAt = ticks - switched;
        // Puts the scroll where it rests for the selected card, one card and one gap per entry, so
        // that only the entrance and switch times can make frames differ.
        app.homeScroll = static_cast<float>(
            (cardMetrics.carouselCardWidth + cardMetrics.carouselGap) * app.shelfSelection);
        clear();
        drawHomeCarousel(app, ticks);
        return pixels();
    }

    // The texture is a copy of the surface, which can be freed at once. The caller owns the
    // texture, and the tests hand it on to giveCover.
    SDL_Texture* solidTexture(int w, int h, Rgb c) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, 255));
        SDL_Texture* t = SDL_CreateTextureFromSurface(app.renderer, s);
        SDL_FreeSurface(s);
        return t;
    }

    // Stores the texture under the key that the drawing code looks up, so no picture file is
    // needed. The cache then holds it until TearDown clears the cache.
    void giveCover(const library::System& system, const library::Game& game, SDL_Texture* t) {
        app.pictureCache[gamePictureKey(system.romFolder, "covers", game.title)] = {t, 0};
    }

    // The picture goes to the build folder under a fixed name, so each run replaces the one
    // before.
    void savePng(const std::string& name) {
        const std::string folder = std::string(QX_BUILD_DIR) + "/test-output/home_screen";
        std::filesystem::create_directories(folder);
        SDL_RenderFlush(app.renderer);
        EXPECT_EQ(IMG_SavePNG(surface_, (folder + "/" + name).c_str()), 0) << IMG_GetError();
    }

    bool shows(Rgb colour, const SDL_Rect& box);

    App app;
    SDL_Surface* surface_ = nullptr;

private:
    DisplayOptions savedOptions_;
};

// Medium handheld cards: the selected carousel card is 286 x 374 at (497, 193), its ring
// starts 6 px further out; the grid has 4 columns of 295 px with 273 x 185 cards from y 120.
constexpr int kRingX = 493, kRingY = 380;
// x 505 is 8 px inside the card's left edge at 497, and y 450 lies between its top at 193 and its
// bottom at 567. The selected card is always centred, so the same point serves for every
// selection.
constexpr int kBodyX = 505, kBodyY = 450;

TEST_F(HomeDrawingTest, CarouselShowsTheSelectedCardCentredAndFollowsTheSelection) {
    clear();
    app.drawHome();
    EXPECT_EQ(pixel(kRingX, kRingY), rgbOf(app.theme.select));
    EXPECT_EQ(pixel(kBodyX, kBodyY), rgbOf(kColours[0]));
    // The next card sits to the right, smaller, lower and dimmed.
    EXPECT_EQ(pixel(835, 500), rgbOf(scaleColour(kColours[1], 0.6f)));

    // The four flags are up, down, left and right, so this is one step to the right.
    homeInput(app, FrameInput{0, {false, false, false, true}});
    ASSERT_EQ(app.shelfSelection, 1);
    clear();
    app.drawHome();
    EXPECT_EQ(pixel(kRingX, kRingY), rgbOf(app.theme.select));
    EXPECT_EQ(pixel(kBodyX, kBodyY), rgbOf(kColours[1]));
    // The previous card mirrors the next one: 445 is 195 px left of the middle at 640, as 835 is
    // 195 px right of it.
    EXPECT_EQ(pixel(445, 500), rgbOf(scaleColour(kColours[0], 0.6f)));

    // The first step goes from entry 1 to 0, and the second wraps round to the last entry, 4.
    homeInput(app, FrameInput{0, {false, false, true, false}});
    homeInput(app, FrameInput{0, {false, false, true, false}});
    ASSERT_EQ(app.shelfSelection, 4);
    clear();
    app.drawHome();
    EXPECT_EQ(pixel(kBodyX, kBodyY), rgbOf(kColours[4]));
}

TEST_F(HomeDrawingTest, GridRingsTheSelectedCardAndShowsTheSameSystems) {
    displayOptions.homeLayout = HomeLayout::Grid;
    clear();
    app.drawHome();
    // The first card starts at x 63, so its ring starts at 57. x 70 is inside that card, and 365,
    // one column of 295 further, is the same place in the second card.
    EXPECT_EQ(pixel(57, 200), rgbOf(app.theme.select));
    EXPECT_EQ(pixel(70, 280), rgbOf(kColours[0]));
    EXPECT_EQ(pixel(365, 280), rgbOf(scaleColour(kColours[1], 0.6f)));
    // The fifth system starts the second row.
    EXPECT_EQ(pixel(70, 400), rgbOf(scaleColour(kColours[4], 0.6f)));

    // With four columns, down from entry 0 leads to entry 4, straight below it. The ring and the
    // full colour move there, and the first card is dimmed.
    homeInput(app, FrameInput{0, {false, true, false, false}});
    ASSERT_EQ(app.shelfSelection, 4);
    clear();
    app.drawHome();
    EXPECT_NE(pixel(57, 200), rgbOf(app.theme.select));
    EXPECT_EQ(pixel(70, 280), rgbOf(scaleColour(kColours[0], 0.6f)));
    EXPECT_EQ(pixel(70, 400), rgbOf(kColours[4]));
}

TEST_F(HomeDrawingTest, MissingEmulatorVeilsTheCardInBothLayouts) {
    app.systems[0].installed = false;
    for (HomeLayout layout : {HomeLayout::Carousel, HomeLayout::Grid}) {
        SCOPED_TRACE(static_cast<int>(layout));
        displayOptions.homeLayout = layout;
        clear();
        app.drawHome();
        // Entry 0 is selected in both layouts, so its card would have its full colour if it
        // weren't veiled. Only the place to sample differs.
        const Rgb veiled = layout == HomeLayout::Carousel ? pixel(kBodyX, kBodyY) : pixel(70, 280);
        const Rgb body = rgbOf(kColours[0]);
        // Unselected cards are dimmed to 0.6, and the veil must be darker still. For the colour
        // (200, 40, 40) that means red below 120, and green and blue at most 24.
        EXPECT_LT(veiled.r, body.r * 6 / 10);
        EXPECT_LE(veiled.g, body.g * 6 / 10);
        EXPECT_LE(veiled.b, body.b * 6 / 10);
    }
}

TEST_F(HomeDrawingTest, EmptyShelfDrawsOnlyTheHeaderAndItsText) {
    app.systems.clear();
    rebuildShelf(app);
    clear();
    app.drawHome();
    // Nothing where the cards and the hint row would be.
    EXPECT_EQ(pixel(kBodyX, kBodyY), (Rgb{0, 0, 0}));
    // The frame was cleared to black, so any red above 0 in this box would be part of a button
    // hint.
    bool hints = false;
    for (int y = 670; y < 705 && !hints; ++y) {
        for (int x = 900; x < 1240 && !hints; ++x) hints = pixel(x, y).r != 0;
    }
    EXPECT_FALSE(hints);
    bool text = false;
    // One row of pixels through the middle of the empty screen's text is enough, whatever the
    // glyphs look like.
    for (int x = 300; x < 980 && !text; ++x) text = pixel(x, 375).r != 0;
    EXPECT_TRUE(text);
}

TEST_F(HomeDrawingTest, SwitchAnimationsDifferMidwayAndEndOnTheRestingFrame) {
    displayOptions.animations = Animations::Full;
    app.shelfSelection = 2;
    // The glow line's entrance reads SDL's own clock, so the frames' ticks must be now.
    const uint32_t ticks = SDL_GetTicks();
    for (HomeAnimation animation :
         {HomeAnimation::Glide, HomeAnimation::Spiral, HomeAnimation::BarrelRoll}) {
        SCOPED_TRACE(static_cast<int>(animation));
        displayOptions.homeAnimation = animation;
        // After 100 seconds every movement is over, which gives the frame that the others are
        // measured against.
        const std::vector<uint8_t> resting = carouselFrame(ticks, 100000, 100000);
        EXPECT_GT(bytesApart(carouselFrame(ticks, 150, 100000), resting), 1000u)
            << "entrance midway";
        if (animation != HomeAnimation::Glide) {
            // 325 ms is half of the 650 ms switch, and the entrance is long finished, so any
            // difference comes from the switch alone.
            EXPECT_GT(bytesApart(carouselFrame(ticks, 100000, 325), resting), 1000u)
                << "switch midway";
            ASSERT_NE(app.homeSwitchTexture, nullptr);
        }
        // Every card has entered 420 ms after its 100 ms stagger; the switch takes 650 ms.
        EXPECT_EQ(bytesApart(carouselFrame(ticks, 520, 650), resting), 0u) << "end";
    }
}

TEST_F(HomeDrawingTest, CalmAnimationsNeedNoSwitchTexture) {
    displayOptions.animations = Animations::Calm;
    for (HomeAnimation animation : {HomeAnimation::Spiral, HomeAnimation::BarrelRoll}) {
        displayOptions.homeAnimation = animation;
        // 100 ms is in the middle of both the entrance and the switch, when a full animation would
        // need the texture. The returned copy isn't used, as the last frame stays on the surface
        // for the pixel check below.
        carouselFrame(SDL_GetTicks(), 100, 100);
    }
    EXPECT_EQ(app.homeSwitchTexture, nullptr);
    EXPECT_EQ(pixel(kBodyX, kBodyY), rgbOf(kColours[0]));
}

TEST_F(HomeDrawingTest, CoverFanDrawsOneCoverCentredWithItsShadow) {
    const Rgb green{30, 200, 90};
    giveCover(app.systems[0], app.systems[0].games[0], solidTexture(100, 150, green));
    // A white ground, because a shadow wouldn't show on black.
    clear(255, 255, 255);
    ASSERT_TRUE(app.drawCoverFan(0, 100, 100, 300, 300, 255));
    // f = min(0.62 x 300 / 100, 300 / 150): 186 x 279 at (157, 111), the shadow 4 and 6 px on.
    EXPECT_EQ(pixel(250, 250), green);
    EXPECT_EQ(pixel(157, 111), green);
    EXPECT_EQ(pixel(156, 250), (Rgb{255, 255, 255}));
    // The cover ends at x 343 and its shadow at 347, so x 345 shows the shadow alone. Equal red
    // and blue mean it is grey and not tinted by the green cover.
    const Rgb shadow = pixel(345, 300);
    EXPECT_LT(shadow.r, 200);
    EXPECT_EQ(shadow.r, shadow.b);
    // The shadow starts at y 117, 6 px below the cover's top, so at y 114 the strip beside the
    // cover is still white.
    EXPECT_EQ(pixel(345, 114), (Rgb{255, 255, 255}));
}

TEST_F(HomeDrawingTest, CoverFanStacksThreeCoversWithTheFirstOnTop) {
    const Rgb colours[] = {{250, 0, 0}, {0, 250, 0}, {0, 0, 250}};
    library::System& system = app.systems[0];
    system.games.clear();
    // There are four games but only the first three get covers, so the fan takes its pictures from
    // those.
    for (int k = 0; k < 4; ++k) system.games.push_back({"g", "Game " + std::to_string(k), 0});
    for (int k = 0; k < 3; ++k)
        giveCover(system, system.games[k], solidTexture(100, 150, colours[k]));
    clear(255, 255, 255);
    ASSERT_TRUE(app.drawCoverFan(0, 100, 100, 300, 300, 255));
    // From left to right the row at y 250 shows the first, the third and the second cover. x 400
    // is just past the 300 px box that starts at 100, so the fan may reach beyond it.
    EXPECT_EQ(pixel(178, 250), colours[0]);
    EXPECT_EQ(pixel(300, 250), colours[2]);
    EXPECT_EQ(pixel(400, 250), colours[1]);
}

TEST_F(HomeDrawingTest, CoverFanLooksAtTheFirstFortyGamesOnly) {
    library::System& system = app.systems[0];
    system.games.clear();
    for (int k = 0; k < 41; ++k) system.games.push_back({"g", "Game " + std::to_string(k), 0});
    // Index 40 is the forty-first game, the first one the fan doesn't look at. With no cover
    // found, drawCoverFan returns false and leaves the ground untouched.
    giveCover(system, system.games[40], solidTexture(10, 10, {0, 0, 250}));
    clear(255, 255, 255);
    EXPECT_FALSE(app.drawCoverFan(0, 100, 100, 300, 300, 255));
    EXPECT_EQ(pixel(250, 250), (Rgb{255, 255, 255}));
}

TEST_F(HomeDrawingTest, CollectionFanTakesEachGamesOwnSystemsCovers) {
    library::System& favourites = app.collections[library::kFavouritesCollection];
    // The game keeps its system index, 3, and its cover is stored under that system's folder. The
    // fan finds it only by going through the game's own system, not the collection.
    favourites.games = {app.systems[3].games[0]};
    giveCover(app.systems[3], app.systems[3].games[0], solidTexture(100, 150, {0, 250, 0}));
    clear(255, 255, 255);
    EXPECT_TRUE(app.drawCoverFan(library::collectionId(library::kFavouritesCollection), 100, 100,
                                 300, 300, 255));
    EXPECT_EQ(pixel(250, 250), (Rgb{0, 250, 0}));
}

// Every text drawn goes through the text cache, whose keys end with the text itself.
bool drewText(const App& app, const std::string& text) {
    // The separator before the text makes the match a whole one: a longer line that merely ends in
    // the same words doesn't count. Entries stay in the cache after a frame, so callers clear it
    // before drawing what they want to check.
    for (const auto& [key, entry] : app.textCache) {
        if (key.size() >= text.size() &&
            key.compare(key.size() - text.size(), text.size(), text) == 0 &&
            key[key.size() - text.size() - 1] == '|') {
            return true;
        }
    }
    return false;
}

TEST_F(HomeDrawingTest, HeaderAndInfoLinesNameTheSelectedEntry) {
    library::System& continued = app.collections[library::kContinueCollection];
    continued.games = {app.systems[1].games[0], app.systems[2].games[0]};
    library::System& recent = app.collections[library::kRecentlyPlayedCollection];
    recent.games = {app.systems[1].games[0]};
    // An index into the collection's own games. It is what the "Last:" line of this entry is made
    // from.
    recent.lastPlayedGame = 0;
    app.systems[3].installed = false;
    app.showAll = true;
    rebuildShelf(app);
    // Collections have negative ids and come before the systems. Selection 2 in the cases below is
    // therefore system 0, and selection 5 is system 3, the one without an emulator.
    ASSERT_EQ(app.shelf, (std::vector<int32_t>{-5, -2, 0, 1, 2, 3, 4}));
    const struct {
        int layout;
        int selection;
        const char* line;
    } cases[] = {
        {0, 0, "Pick up right where you stopped  \xC2\xB7  2 games"},
        {0, 0, "Continue"},
        {0, 1, "Last: Game 1  \xC2\xB7  System 1"},
        {0, 2, "Launches with emu0.exe"},
        // The carousel's line agrees with the card's: the Store installs into sdmc:/emulators.
        {0, 5, "Emulator not installed  \xC2\xB7  get it from the Store (X)"},
        {0, 5, "Emulator not installed"},
        {1, 1, "Recently played"},
        {1, 2, "Launches with emu0.exe"},
        {1, 5, "Emulator not installed  \xC2\xB7  get it from the Store (X)"},
        {1, 5, "(Y)"},
        {1, 5, "Hide empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        displayOptions.homeLayout = static_cast<HomeLayout>(c.layout);
        app.shelfSelection = c.selection;
        // Empties the cache for each case, so a line drawn for an earlier one can't satisfy this
        // check.
        app.clearTextCaches();
        clear();
        app.drawHome();
        EXPECT_TRUE(drewText(app, "5 systems (showing all)"));
        EXPECT_TRUE(drewText(app, c.line));
    }
    // One game left, to check the singular. The entry is still on the shelf, so the shelf needn't
    // be rebuilt.
    continued.games.resize(1);
    app.shelfSelection = 0;
    displayOptions.homeLayout = HomeLayout::Carousel;
    app.clearTextCaches();
    app.drawHome();
    EXPECT_TRUE(drewText(app, "Pick up right where you stopped  \xC2\xB7  1 game"));
}

// A collection's line names the game it played last, on this device or another, wherever it
// stands in the list; with none of its games played it has no line.
TEST_F(HomeDrawingTest, ACollectionsLineNamesTheGameItPlayedLastOrNone) {
    const auto record = [&](int system) -> library::LibraryEntry& {
        // The entry is made on first use. Its key joins the system's folder with the file name,
        // which is "g.bin" for every system here.
        return app.library.entries[library::gameKey(app.systems[system].romFolder, "g.bin")];
    };
    for (int i = 0; i < 4; ++i) record(i).fav = true;  // Favourites: Game 0 to Game 3
    record(1).last_played = 1700000000;
    // 500 seconds later than Game 1's time, so Game 2 is the last played although it is third in
    // the list and was played elsewhere. Game 3 comes last in the list but has the oldest time.
    record(2).other_last = 1700000500;  // later, on another device
    record(3).last_played = 1600000000;
    record(4).owned = true;  // My collection: never played
    // The order matters: the collections are filled from the library records, and the shelf then
    // lists the collections that result.
    rebuildCollections(app);
    rebuildShelf(app);
    const auto drewALastLine = [&] {
        for (const auto& [key, entry] : app.textCache)
            if (key.find("|Last: ") != std::string::npos) return true;
        return false;
    };
    for (const int id : {library::collectionId(library::kFavouritesCollection),
                         library::collectionId(library::kMyCollection)}) {
        SCOPED_TRACE(id);
        selectShelfEntry(app, id);
        // Confirms that the entry was found and selected. If it weren't, the checks below would
        // read the line of some other entry.
        ASSERT_EQ(app.shelf[static_cast<size_t>(app.shelfSelection)], id);
        app.clearTextCaches();
        clear();
        app.drawHome();
        if (id == library::collectionId(library::kFavouritesCollection)) {
            EXPECT_TRUE(drewText(app, "Last: Game 2  \xC2\xB7  System 2"));
        } else {
            EXPECT_FALSE(drewALastLine());
        }
    }
}

#ifndef _WIN32
// A system whose emulator is there but none of its cores: the veil and the line under the cards
// both name the core; on the card, whose width the whole line passes, on a line of its own.
TEST_F(HomeDrawingTest, AMissingCoreIsNamedByTheVeilAndTheInfoLine) {
    app.systems[0].installed = false;
    // With a core named here, the same not-installed state is described by that core and not by
    // the general emulator message.
    app.systems[0].missingCore = "mednafen_psx";
    const std::string named = "Core missing: mednafen_psx";
    for (HomeLayout layout : {HomeLayout::Carousel, HomeLayout::Grid}) {
        SCOPED_TRACE(static_cast<int>(layout));
        displayOptions.homeLayout = layout;
        app.clearTextCaches();
        clear();
        app.drawHome();
        // Only the carousel's card is checked for the two separate lines. The full line under the
        // cards is expected in both layouts.
        if (layout == HomeLayout::Carousel) {
            EXPECT_TRUE(drewText(app, "Core missing:"));
            EXPECT_TRUE(drewText(app, "mednafen_psx"));
        }
        EXPECT_TRUE(drewText(app, named + "  \xC2\xB7  get it from the Store (X)"));
        EXPECT_FALSE(drewText(app, "Emulator not installed"));
    }
}
#endif

// Whether any pixel of the box has exactly the colour.
bool HomeDrawingTest::shows(Rgb colour, const SDL_Rect& box) {
    // The right and bottom edges are outside the box, as usual for an SDL_Rect, so a box of 1280 x
    // 720 at 0, 0 stays within the surface. The search ends at the first match.
    for (int y = box.y; y < box.y + box.h; ++y) {
        for (int x = box.x; x < box.x + box.w; ++x) {
            if (pixel(x, y) == colour) return true;
        }
    }
    return false;
}

// A full home screen in both layouts, also kept as pictures a person can look at: the selected
// system shows its cover, the status bar its battery, and the system without an emulator
// stays on the shelf, veiled.
TEST_F(HomeDrawingTest, FullHomeScreenShowsCoversTheStatusBarAndVeilsTheMissingEmulator) {
    const Rgb coverColours[] = {{230, 230, 240}, {250, 200, 60}, {90, 200, 250}};
    for (int i = 0; i < 5; ++i) {
        library::System& system = app.systems[i];
        for (int k = 1; k < 3; ++k) system.games.push_back({"g", "Extra " + std::to_string(k), i});
        // The systems get 1, 2, 3, 1 and 2 covers, so the pictures show fans of every size. Each
        // system has three games by now, enough for the largest.
        for (int k = 0; k < 1 + i % 3; ++k) {
            giveCover(system, system.games[k], solidTexture(120, 170, coverColours[k]));
        }
    }
    app.systems[4].installed = false;
    app.collections[library::kRecentlyPlayedCollection].games = {app.systems[1].games[0]};
    rebuildShelf(app);
    ASSERT_EQ(app.shelf, (std::vector<int32_t>{-2, 0, 1, 2, 3, 4}));
    displayOptions.statusBar = true;
    // Setting the lowest bit keeps the stored time from being 0, even if the clock still reads 0.
    app.headerBattery = HeaderBattery{100, 1, SDL_GetTicks() | 1};
    // Recently played comes first on the shelf, so entry 1 is system 0, whose only cover has the
    // first cover colour.
    app.shelfSelection = 1;
    const SDL_Rect screen{0, 0, 1280, 720};
    for (HomeLayout layout : {HomeLayout::Carousel, HomeLayout::Grid}) {
        SCOPED_TRACE(static_cast<int>(layout));
        displayOptions.homeLayout = layout;
        // The selection was set directly and not through homeInput, so the scroll has to be put in
        // place by hand.
        app.homeScroll = static_cast<float>(
            (cardMetrics.carouselCardWidth + cardMetrics.carouselGap) * app.shelfSelection);
        app.drawBackground(app.theme.bgTop);
        app.drawHome();
        // In the grid the selected entry is in the second column, 295 px right of the first card's
        // x 63, which gives 358.
        const SDL_Rect selected = layout == HomeLayout::Carousel ? SDL_Rect{497, 193, 286, 374}
                                                                 : SDL_Rect{358, 120, 273, 185};
        EXPECT_TRUE(shows(coverColours[0], selected));
        EXPECT_EQ(pixel(1186, 40), rgbOf(app.theme.text)) << "the battery's outline";
        // The system without an emulator is never drawn in its own colour; the grid shows its
        // card veiled, second in the second row.
        const Rgb dimmed = rgbOf(scaleColour(kColours[4], 0.6f));
        // Searches the whole screen, so the colour may not show up anywhere, neither at full
        // strength nor with the usual dimming.
        EXPECT_FALSE(shows(rgbOf(kColours[4]), screen));
        EXPECT_FALSE(shows(dimmed, screen));
        if (layout == HomeLayout::Grid) {
            // System 4 is shelf entry 5, in the second row and second column. The sum above 0
            // shows that a card was drawn there, and the two limits show that it is darker than a
            // merely unselected one.
            const Rgb veiled = pixel(370, 490);
            EXPECT_GT(veiled.r + veiled.b, 0);
            EXPECT_LT(veiled.r, dimmed.r);
            EXPECT_LT(veiled.b, dimmed.b);
        }
        savePng(layout == HomeLayout::Carousel ? "carousel.png" : "grid.png");
    }
}

}  // namespace
