#include "ui/session/progress_lines.h"

#include <SDL.h>

#include <algorithm>

#include "ui/overlays/game_options.h"
#include "ui/screens/games_parts.h"
#include "ui/screens/home_parts.h"
#include "ui/session/app.h"
#include "ui/session/box_art.h"
#include "ui/session/overlays.h"
#include "ui/session/self_update.h"
#include "ui/session/shelf_entry.h"
#include "ui/session/toast.h"
#include "ui/settings/display_options.h"

namespace ui {

namespace {

constexpr int kPanelHeight = 46;
// From one line's top to the next one's.
constexpr int kLinePitch = 56;
// The widest a line is, as above the hint row.
constexpr int kPanelWidth = 600;
// Between the panel's edge and its text.
constexpr int kTextInset = 18;
// The header's line: centred on the header's two text lines, and ending where the header's
// texts must end to leave the clock and the battery their room.
constexpr int kHeaderLineTop = 24;
constexpr int kHeaderLineRight = 980;
// The lines after it: at the top left, below the header's rule line.
constexpr int kCornerLeft = 40;
constexpr int kCornerTop = 100;
// Between a line and what it stands beside.
constexpr int kGap = 24;
constexpr int kSelectedCardGap = 16;
// Inside the game options' panel, as far from its sides as the toast there.
constexpr int kOptionsBandWidth = kOptionsPanelWidth - 32;

// One line's panel at (x, y), as wide as its text up to `maxWidth`, with its left edge at x or,
// alignRight, its right edge.
void drawLinePanel(App& app, int x, int y, int maxWidth, const ProgressLine& line,
                   bool alignRight) {
    const int width = std::min(maxWidth, app.textWidth(0, line.text) + 2 * kTextInset);
    if (width <= 2 * kTextInset) return;
    app.drawProgressPanelAt(alignRight ? x - width : x, y, width, line.text, line.fill);
}

// The header's line, then the others at the top left, beside the selected card.
void drawAtTheTop(App& app, const std::vector<ProgressLine>& lines) {
    const int headerRoom = kHeaderLineRight - (app.headerTextRight + kGap);
    drawLinePanel(app, kHeaderLineRight, kHeaderLineTop, std::min(kPanelWidth, headerRoom),
                  lines.front(), true);
    const int cardLeft =
        app.screen == Screen::Home ? homeCarouselSelectedLeft() : vexaSelectedCardLeft(app);
    const int cornerRoom = std::min(kPanelWidth, cardLeft - kSelectedCardGap - kCornerLeft);
    for (size_t i = 1; i < lines.size(); ++i) {
        const int top = kCornerTop + kLinePitch * static_cast<int>(i - 1);
        drawLinePanel(app, kCornerLeft, top, cornerRoom, lines[i], false);
    }
}

}  // namespace

std::vector<ProgressLine> progressLines(App& app) {
    std::vector<ProgressLine> lines;
    if (app.scraper.running) lines.push_back({boxArtProgressLine(app), boxArtProgressFill(app)});
    if (const auto names = nameCheckProgress(app)) lines.push_back(*names);
    if (const auto renames = renameProgress(app)) lines.push_back(*renames);
    if (app.store.busy.load() && !app.store.quiet.load()) {
        lines.push_back({app.store.status(), app.store.progress.load()});
    }
    if (const auto backup = backupProgress(app)) lines.push_back(*backup);
    if (updaterShowsProgress(app)) {
        lines.push_back({app.updater.message(), app.updater.progress.load()});
    }
    if (const auto check = libraryCheckProgress(app)) lines.push_back(*check);
    return lines;
}

ProgressPlace progressPlace(const App& app) {
    const Overlay overlay = topOverlay(app);
    if (overlay == Overlay::GameOptions) return ProgressPlace::OptionsBand;
    if (overlay != Overlay::None) return ProgressPlace::AboveHints;
    if (app.screen == Screen::Home) {
        return displayOptions.homeLayout == HomeLayout::Carousel && !app.shelf.empty()
                   ? ProgressPlace::Header
                   : ProgressPlace::AboveHints;
    }
    if (app.screen == Screen::Games && app.gamesView == GamesView::Vexa &&
        displayOptions.gameDetails == GameDetails::UnderTheCards) {
        const library::System* entry = selectedShelfEntry(app);
        if (entry != nullptr && !entry->games.empty()) return ProgressPlace::Header;
    }
    return ProgressPlace::AboveHints;
}

int progressBottomLine(App& app) {
    if (progressPlace(app) != ProgressPlace::AboveHints) return kFirstProgressLine;
    return kFirstProgressLine - kLinePitch * static_cast<int>(progressLines(app).size());
}

void drawProgressLines(App& app) {
    const std::vector<ProgressLine> lines = progressLines(app);
    if (lines.empty()) return;
    switch (progressPlace(app)) {
        case ProgressPlace::Header:
            drawAtTheTop(app, lines);
            return;
        case ProgressPlace::OptionsBand: {
            if (toastVisible(app, SDL_GetTicks())) return;
            const int bandTop = kOptionsRowsBottom;
            const int bandBottom = kOptionsPanelTop + kOptionsPanelHeight;
            const int width =
                std::min(kOptionsBandWidth, app.textWidth(0, lines.front().text) + 2 * kTextInset);
            drawLinePanel(app, 640 - width / 2, bandTop + (bandBottom - bandTop - kPanelHeight) / 2,
                          width, lines.front(), false);
            return;
        }
        case ProgressPlace::AboveHints: {
            int line = kFirstProgressLine;
            for (const ProgressLine& each : lines)
                app.drawProgressPanel(line, each.text, each.fill);
            return;
        }
    }
}

}  // namespace ui
