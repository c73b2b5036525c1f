/*
 * Puts the home screen together: the header, then either a message for an empty shelf or the
 * chosen layout, then the button hints. Both layouts come back here for their info line, which
 * gives way to a message about the data folder or to a toast.
 */
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/data_paths.h"
#include "platform/file_error_words.h"
#include "platform/path_mapping.h"
#include "ui/drawing/button_hint.h"
#include "ui/screens/home_parts.h"
#include "ui/session/app.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/toast.h"
#include "ui/settings/display_options.h"

namespace ui {

namespace {

// The info line's box, centred on the screen.
constexpr int kInfoWidth = 1200;

}  // namespace

// The data folder is asked about first, since a systems.ini inside it could not be read either
// while it is away.
std::string noSystemsText(const App& app) {
    const std::string away = dataFolderAwayText(app);
    if (!away.empty()) return away;
    if (app.systemsReadError != 0) {
        return "systems.ini can't be read: " +
               platform::fileErrorWords(app.systemsReadError, "systems.ini");
    }
    return "No systems found in " + platform::shownPath(platform::kSystemsFile);
}

void drawHomeInfoLine(App& app, const std::string& info, int y) {
    // The systems stay while the data folder is away; the line says where they went.
    const std::string away = dataFolderAwayText(app);
    // A reference to whichever string applies; both outlive the function's use of it.
    const std::string& text = away.empty() ? info : away;
    // Measured with the text's wrapped height, so a text of two lines gives way to a lower toast
    // than one line would.
    if (toastVisible(app, SDL_GetTicks()) &&
        baseScreenToastTop(app) < y + app.textBoxHeight(0, text, kInfoWidth, 1)) {
        return;
    }
    app.drawTextBox(0, text, 640 - kInfoWidth / 2, y, kInfoWidth, 0,
                    away.empty() ? app.theme.textDim : app.theme.text, 1);
}

void App::drawHome() {
    // Counts all systems, also those the shelf leaves out for having no games.
    const std::string label =
        std::to_string(systems.size()) + " systems" + (showAll ? " (showing all)" : "");
    drawHeader(label, "Quorvex", true);
    if (shelf.empty()) {
        drawTextBox(1, noSystemsText(*this), 40, 360, 1200, 0, theme.text, 1);
        return;
    }
    // Read once, so that all cards of a frame are placed for the same moment.
    const uint32_t ticks = SDL_GetTicks();
    if (displayOptions.homeLayout == HomeLayout::Grid) {
        drawHomeGrid(*this, ticks);
    } else {
        drawHomeCarousel(*this, ticks);
    }
    const std::vector<ButtonHint> hints = {
        buttonHint(kGlyphMinus, "Settings"),
        buttonHint(kGlyphX, "Store"),
        buttonHint(kGlyphZR, "Search"),
        buttonHint(kGlyphY, showAll ? "Hide empty" : "Show all"),
        buttonHint(kGlyphA, "Open"),
        buttonHint(kGlyphPlus, "Exit"),
    };
    drawButtonHints(hints);
}

}  // namespace ui
