/*
 * Draws the shelf as one row of cards that slides under a fixed centre at x 640. Each frame the
 * scroll kept in App eases toward the selected card, and a card's distance from that scroll sets
 * its size and place, so cards grow and shrink smoothly while the row moves. The time since the
 * screen changed drives the entrance, which either glides the cards in or hands each one to the
 * switch transform. The text line about the selected entry is drawn after the cards.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "library/collections.h"
#include "library/install_hints.h"
#include "platform/text_utils.h"
#include "ui/drawing/colours.h"
#include "ui/screens/card_metrics.h"
#include "ui/screens/home_parts.h"
#include "ui/session/app.h"
#include "ui/session/frame_pacing.h"
#include "ui/session/shelf_entry.h"
#include "ui/settings/display_options.h"

namespace ui {

namespace {

// The tests run from the general to the special: a plain system gets its launch line, an empty
// collection nothing, Continue its game count, and other collections their last game. An empty
// result still reaches drawHomeInfoLine, which can show the data folder's message in its place.
std::string carouselInfoLine(const App& app, int32_t id) {
    const library::System* entry = shelfEntry(app, id);
    if (entry == nullptr) return "";
    if (!entry->isCollection) {
        return library::launchesWithLine(*entry, library::shippedInstallPackages());
    }
    if (entry->games.empty()) return "";
    if (id == library::collectionId(library::kContinueCollection)) {
        const size_t n = entry->games.size();
        return "Pick up right where you stopped  \xC2\xB7  " + std::to_string(n) +
               (n == 1 ? " game" : " games");
    }
    // The game the collection played last; none of them played, no line.
    if (entry->lastPlayedGame < 0 ||
        static_cast<size_t>(entry->lastPlayedGame) >= entry->games.size()) {
        return "";
    }
    const library::Game& last = entry->games[static_cast<size_t>(entry->lastPlayedGame)];
    std::string line = "Last: " + last.title + "  \xC2\xB7  ";
    if (last.system >= 0 && static_cast<size_t>(last.system) < app.systems.size()) {
        line += app.systems[last.system].name;
    }
    return line;
}

}  // namespace

// With a card width of 200 this gives 640 - 110 - 6 = 524.
int homeCarouselSelectedLeft() {
    // At 1.1 times the card width, with its 6 px ring.
    return 640 - static_cast<int>(cardMetrics.carouselCardWidth * 1.1f) / 2 - 6;
}

void drawHomeCarousel(App& app, uint32_t ticks) {
    const int w = cardMetrics.carouselCardWidth;
    const int h = cardMetrics.carouselCardHeight;
    const float pitch = static_cast<float>(w + cardMetrics.carouselGap);
    const int sel = app.shelfSelection;
    const bool full = displayOptions.animations == Animations::Full;
    const float t = ticks / 1000.0f;

    const float target = pitch * sel;
    if (displayOptions.animations == Animations::Off) {
        app.homeScroll = target;
    } else {
        // The scroll is in pixels here. Capping the factor at 1 lets a slow frame land on the
        // target at most, never beyond it.
        app.homeScroll += (target - app.homeScroll) * std::min(0.18f * app.animationScale, 1.0f);
    }

    // Half the height of the selected card at its full 1.1 scale; the glow line and the info line
    // both hang from it, so they follow the card size.
    const int lift = static_cast<int>(h * 1.1) / 2;
    app.drawGlowLine(406 + lift, t, colourRed(app.theme.accent), colourGreen(app.theme.accent),
                     colourBlue(app.theme.accent), full ? app.entranceProgress(0) : 1.0f);

    const uint32_t sinceChange = ticks - app.screenChangedAt;
    for (size_t index = 0; index < app.shelf.size(); ++index) {
        const int i = static_cast<int>(index);
        const float base = pitch * i;
        // Distance from the centre in cards. Halfway between two cards, rel is 0.5, near is 0.5
        // and the scale is 1.0; from one card away on, the scale stays at 0.9.
        const float rel = (base - app.homeScroll) / pitch;
        const float near = std::max(0.0f, 1.0f - std::fabs(rel));
        const float s = 0.9f + 0.2f * near;
        const int cw = static_cast<int>(w * s);
        const int ch = static_cast<int>(h * s);

        float o = 1;
        float u = 0;
        if (full) {
            // Cards enter one after another, 50 ms apart, outward from the selected card.
            const float e = std::clamp(
                (static_cast<float>(sinceChange) - std::abs(i - sel) * 50.0f) / 420.0f, 0.0f, 1.0f);
            o = 1 - (1 - e) * (1 - e) * (1 - e);
            u = 1 - o;
        }
        // Only the glide uses u for an offset here; for the other entrances g is 0 and o and u go
        // to cardSwitchOf instead.
        const float g = displayOptions.homeAnimation == HomeAnimation::Glide ? u : 0;
        const float bob = (i == sel && full) ? 5 * std::sin(2.2f * t) : 0;
        const float side = rel < 0 ? -1.0f : 1.0f;
        // At the start of a glide, a card two places to the right stands 200 + 2 * 80 = 360 px
        // beyond its resting place, and the offset shrinks to 0 as u does.
        const int x = static_cast<int>((std::fabs(rel) * 80 + 200) * g * side +
                                       (base + 640 - app.homeScroll) - cw / 2);
        const int y = static_cast<int>(380 - ch / 2 + (1 - near) * 18 + bob + 50 * g);
        const bool visible = x <= 1280 && x + cw >= 0;

        if (displayOptions.homeAnimation == HomeAnimation::Glide) {
            if (visible) app.drawSystemCard(x, y, cw, ch, i == sel, app.shelf[index]);
            continue;
        }
        // A spiral or barrel-roll entrance may bring a card in from off the screen.
        if (!visible && o >= 1) continue;
        const CardSwitch change = cardSwitchOf(app, i, sel, x, y, cw, ch, o, u, ticks);
        drawSwitchedCard(app, change, x, y, cw, ch, i == sel, app.shelf[index]);
    }

    if (sel >= 0 && static_cast<size_t>(sel) < app.shelf.size()) {
        drawHomeInfoLine(app, carouselInfoLine(app, app.shelf[sel]), 420 + lift);
    }
}

}  // namespace ui
