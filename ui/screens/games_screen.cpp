/*
 * Draws the games screen around whichever view is active and holds the helpers the views share.
 * drawGamesAt looks up the selected entry, brings its selection into range, draws the header, then
 * either the empty-entry guidance or one view, and last the hint row. The views call back into
 * gamePicture, which picks between a resume-state picture and a cover. A game's system index is
 * checked against app.systems before it is used.
 */
#include <SDL.h>

#include <algorithm>

#include "library/collections.h"
#include "library/play_records.h"
#include "library/resume_states.h"
#include "platform/path_mapping.h"
#include "platform/text_utils.h"
#include "ui/screens/games_parts.h"
#include "ui/screens/play_time_text.h"
#include "ui/session/app.h"
#include "ui/session/shelf_entry.h"

namespace ui {

namespace {

const char* const kDot = "  \xC2\xB7  ";
// The product web site's host, as in the store catalog's address.
const char* const kWebSiteHost = "quorvex.app";

// The small label normally counts the games, as in "1 game" or "12 games"; in a collection it
// names the selected game's system instead.
void drawGamesHeader(App& app, const library::System& entry) {
    const int n = static_cast<int>(entry.games.size());
    std::string label = entry.name + kDot + std::to_string(n) + (n == 1 ? " game" : " games");
    std::string title = entry.name;
    if (n == 0) {
        title = "No games yet";
    } else {
        const library::Game& game = entry.games[std::clamp(entry.selected, 0, n - 1)];
        if (entry.isCollection && game.system >= 0 &&
            game.system < static_cast<int>(app.systems.size())) {
            label = entry.name + kDot + app.systems[game.system].name;
        }
        // The Vexa view keeps the entry's name as the title; the other views put the selected
        // game's title there.
        if (app.gamesView != GamesView::Vexa) title = game.title;
    }
    app.drawHeader(label, title, false);
}

}  // namespace

// Compares addresses, not contents: the entry must be the element of app.collections itself, since
// a copy would never match.
bool isContinueEntry(const App& app, const library::System& entry) {
    return &entry == &app.collections[library::kContinueCollection];
}

SDL_Texture* gamePicture(App& app, const library::System& entry, const library::Game& game,
                         bool& fromState) {
    // Cleared before any return, so the caller's flag is right for a null picture and for a cover
    // too.
    fromState = false;
    if (game.system < 0 || game.system >= static_cast<int>(app.systems.size())) return nullptr;
    if (isContinueEntry(app, entry)) {
        SDL_Texture* state =
            app.stateThumbnail(library::resumeStatePath(app.systems, app.library, game));
        // Without a state picture, a Continue game falls through to its cover like any other.
        if (state) {
            fromState = true;
            return state;
        }
    }
    return app.gameImage(app.systems[game.system], game, "covers");
}

SDL_FRect fittedBox(SDL_Texture* texture, float x, float y, float w, float h) {
    int tw = 0, th = 0;
    // A texture that is missing or has no size gives the whole box back, which also avoids
    // dividing by zero below.
    if (SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0) {
        return SDL_FRect{x, y, w, h};
    }
    // The smaller ratio makes both sides fit. A 600x800 texture in a 190x260 box scales by about
    // 0.317 to 190x253.3 and sits 3.3 px below the box's top.
    const float scale = std::min(w / tw, h / th);
    const float fw = std::max(1.0f, tw * scale), fh = std::max(1.0f, th * scale);
    return SDL_FRect{x + (w - fw) / 2, y + (h - fh) / 2, fw, fh};
}

std::string gameDetailsText(App& app, const library::Game& game) {
    std::string text;
    // A game with an invalid system index gets an empty text, since both its name and its record
    // are found through the system.
    if (game.system >= 0 && game.system < static_cast<int>(app.systems.size())) {
        const library::System& system = app.systems[game.system];
        text = system.name;
        const library::LibraryEntry& record =
            app.library.entries[library::gameKey(system.romFolder, game.file)];
        if (record.owned) text += std::string(kDot) + "Owned";
        // Both counters of play time are added together; when the time text comes back empty, the
        // "Played" part is left out.
        const std::string played = playTimeText(record.play_seconds + record.other_seconds);
        if (!played.empty()) text += std::string(kDot) + "Played " + played;
    }
    return text;
}

// The ZL hint names the view that comes next, in the cycle Vexa, Grid, Shelf.
std::vector<ButtonHint> gamesHints(GamesView view, bool fromContinue, bool boxArtRunning) {
    const std::string play = fromContinue ? "Resume" : "Play";
    const ButtonHint boxArt = buttonHint(kGlyphX, boxArtRunning ? "Stop" : "Box art");
    if (view == GamesView::CollectorsShelf) {
        return {buttonHint(kGlyphZL, "Vexa view"), buttonHint(kGlyphY, "Options"), boxArt,
                buttonHint(kGlyphB, "Back"), buttonHint(kGlyphA, "Play")};
    }
    return {buttonHint(kGlyphL, ""),
            buttonHint(kGlyphR, view == GamesView::Vexa ? "Jump" : "Page"),
            buttonHint(kGlyphY, "Options"),
            boxArt,
            buttonHint(kGlyphZL, view == GamesView::Vexa ? "Grid view" : "Shelf view"),
            buttonHint(kGlyphB, "Back"),
            buttonHint(kGlyphA, play)};
}

void drawGamesEmpty(App& app, const library::System& entry) {
    // The folder is first made a native path, and the shown form is derived from that for both
    // lines.
    const std::string folder = platform::nativePath(entry.romFolder);
    // Each line centred on the screen and cut at its margins: a long data folder stays on it.
    app.drawTextBox(1, "Put games in " + platform::shownPath(folder), 40, 330, 1200, 0,
                    app.theme.text, 1);
    app.drawTextBox(0, "Box art goes in " + platform::shownPath(folder + "/covers/"), 40, 375, 1200,
                    0, app.theme.textDim, 1);
    app.drawTextBox(0,
                    std::string("Which files work, and BIOS help: ") + kWebSiteHost +
                        "/guides (or Settings > Guides & help)",
                    40, 440, 1200, 0, app.theme.textDim, 1);
}

void drawGamesAt(App& app, uint32_t ticks) {
    library::System* entry = selectedShelfEntry(app);
    // Nothing is drawn without an entry; gamesInput leaves for the home screen in that case.
    if (!entry) return;
    const int n = static_cast<int>(entry->games.size());
    // Written back to the entry, because the views read entry.selected and index the games with it
    // unchecked.
    if (n > 0) entry->selected = std::clamp(entry->selected, 0, n - 1);
    drawGamesHeader(app, *entry);
    const bool fromContinue = isContinueEntry(app, *entry);
    // The views must not run on an empty list: the shelf, for one, reads the selected game without
    // checking that there is one.
    if (n == 0) {
        drawGamesEmpty(app, *entry);
        app.drawButtonHints(gamesHints(GamesView::Grid, fromContinue, app.scraper.running));
        return;
    }
    switch (app.gamesView) {
        case GamesView::Grid:
            drawGamesGrid(app, *entry, ticks);
            break;
        case GamesView::CollectorsShelf:
            drawGamesShelf(app, *entry, ticks);
            break;
        // A view value outside the known ones is drawn as Vexa.
        default:
            drawGamesVexa(app, *entry, ticks);
            break;
    }
    // Follows the same fallback as the switch, so the hints match the view that was drawn.
    const bool known =
        app.gamesView == GamesView::Grid || app.gamesView == GamesView::CollectorsShelf;
    app.drawButtonHints(
        gamesHints(known ? app.gamesView : GamesView::Vexa, fromContinue, app.scraper.running));
}

void App::drawGames() {
    drawGamesAt(*this, SDL_GetTicks());
}

}  // namespace ui
