#pragma once
// The pieces of the games screen that its files share: whether the entry it shows (the
// selected home entry) is Continue, the picture and the details of a game, and the three views
// drawn at a given tick (drawGames passes SDL's ticks; tests pass their own).
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/system.h"
#include "ui/drawing/button_hint.h"
#include "ui/session/screen_states.h"

namespace ui {

class App;

bool isContinueEntry(const App& app, const library::System& entry);

// A game's picture: for Continue its resume-state picture first (fromState is then set), else
// its cover; null while not loaded or when there is none.
SDL_Texture* gamePicture(App& app, const library::System& entry, const library::Game& game,
                         bool& fromState);
// The largest box of the texture's aspect ratio inside (x, y, w, h), centred in it; each
// side at least 1 px.
SDL_FRect fittedBox(SDL_Texture* texture, float x, float y, float w, float h);
// The game's own system name, "  ·  Owned", "  ·  Played <time>".
std::string gameDetailsText(App& app, const library::Game& game);
// Between a card's mark (the Owned badge, the favourite's) and a text beside it on its line.
inline constexpr int kMarkGap = 6;
// A card's "Owned" badge with its top left corner at (x, y), and where a text on its line may
// begin right of it.
void drawOwnedBadge(App& app, int x, int y);
int rightOfOwnedBadge(App& app, int x);

void drawGamesVexa(App& app, library::System& entry, uint32_t ticks);
// The top of the Vexa view's big title when its details are drawn below the cards.
int vexaTitleTop(const App& app);
// The left edge of the Vexa view's selected card with its glow, at its largest.
int vexaSelectedCardLeft(const App& app);
void drawGamesGrid(App& app, library::System& entry, uint32_t ticks);
void drawGamesShelf(App& app, library::System& entry, uint32_t ticks);
// The guidance of an entry without games.
void drawGamesEmpty(App& app, const library::System& entry);
// The whole screen at the given tick.
void drawGamesAt(App& app, uint32_t ticks);

// The hint row of a view; X reads "Stop" while a box-art download runs.
std::vector<ButtonHint> gamesHints(GamesView view, bool fromContinue, bool boxArtRunning);

}  // namespace ui
