#include <SDL.h>

#include <string>

#include "library/collections.h"
#include "library/install_hints.h"
#include "library/resume_states.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/draw_shapes.h"
#include "ui/screens/home_parts.h"
#include "ui/session/app.h"
#include "ui/session/shelf_entry.h"

namespace ui {

namespace {

std::string gameCount(size_t n) {
    return std::to_string(n) + (n == 1 ? " game" : " games");
}

}  // namespace

void App::drawSystemCard(int x, int y, int w, int h, bool selected, int32_t entry) {
    const library::System* card = shelfEntry(*this, entry);
    if (card == nullptr) return;
    const int r = theme.radius;
    uint32_t body = card->colour;
    if (selected) {
        fillRoundRectI(*this, x - 6, y - 6, w + 12, h + 12, r + 4, theme.select);
    } else {
        body = scaleColour(card->colour, 0.6f);
    }
    fillRoundRectI(*this, x, y, w, h, r, body);
    fillRoundRectOnBody(*this, x, y, w, h / 3, r, packedColour(255, 255, 255, selected ? 28 : 14),
                        body, h);
    const uint32_t tc = withAlpha(theme.cardText, selected ? 255 : 190);
    const int middle = x + w / 2;

    if (entry == library::collectionId(library::kContinueCollection) && !card->games.empty()) {
        const library::Game& first = card->games.front();
        SDL_Texture* picture = stateThumbnail(library::resumeStatePath(systems, library, first));
        if (picture != nullptr) {
            drawTextureFill(picture, static_cast<float>(x + 10), static_cast<float>(y + 10),
                            static_cast<float>(w - 20), static_cast<float>(h - 130));
        }
        drawText(selected ? 2 : 1, "Continue", middle, y + h - 116, tc, 1);
        drawTextBox(0, first.title, x + 15, y + h - 62, w - 30, 0, tc, 1);
        return;
    }

    if (card->isCollection) {
        drawSparkle(renderer, static_cast<float>(x + 40), static_cast<float>(y + 44), 16, tc);
    }
    const bool fan = drawCoverFan(entry, x + 10, y + 100, w - 20, h - 170, selected ? 255 : 200);
    // The name ends above the covers, or above the line under it; in the title font only when
    // each of its words fits a line, so that no word is broken that the medium font would keep.
    // The line of a system that can't launch takes a second line for a long core's name,
    // which then moves it and the name's bottom up.
    const std::string missing = card->installed ? "" : library::notInstalledLabel(*card);
    const int extraLines =
        missing.empty() ? 0 : static_cast<int>(textLines(0, missing, w - 30, 2).size()) - 1;
    const int missingTop = y + h - 90 - extraLines * lineHeight(0);
    const int nameTop = fan ? y + 28 : y + h / 2 - 50;
    const int nameBottom = fan ? y + 100 : card->installed ? y + h - 60 : missingTop - 4;
    const int nameFont = selected && wordsFit(2, card->name, w - 30) ? 2 : 1;
    drawTextBox(nameFont, card->name, x + 15, nameTop, w - 30, nameBottom - nameTop, tc, 1);
    drawTextBox(0, gameCount(card->games.size()), x + 15, y + h - 56, w - 30, 0, tc, 1);
    if (!card->installed) {
        fillRoundRectI(*this, x, y, w, h, r, packedColour(0, 0, 0, 120));
        // Inside the card, clear of the next one; a core's name too long for its line ends
        // with an ellipsis.
        drawTextBox(0, missing, x + 15, missingTop, w - 30, (extraLines + 1) * lineHeight(0),
                    packedColour(255, 180, 160), 1);
    }
}

}  // namespace ui
