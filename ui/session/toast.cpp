#include "ui/session/toast.h"

#include <SDL.h>

#include <algorithm>

#include "ui/session/app.h"
#include "ui/session/overlays.h"

namespace ui {

namespace {

constexpr int kToastPadding = 24;
constexpr int kToastMaxWidth = 1200;
constexpr int kToastMaxLines = 2;
constexpr int kToastOneLineHeight = 46;
// The toast's bottom line when it lies over the hint row: its panel ends 8 px above the
// screen's bottom edge.
constexpr int kStoreToastLine = 728;

}  // namespace

void toast(App& app, const std::string& text) {
    toastAt(app, text, SDL_GetTicks());
}

void toastAt(App& app, const std::string& text, uint32_t now) {
    app.toastText = text;
    app.toastUntil = now + kToastMs;
}

void drawToast(App& app, int bottomLine) {
    const int w = std::min(app.textWidth(0, app.toastText) + 2 * kToastPadding, kToastMaxWidth);
    // Two lines at most, so that a long message is read to its end rather than cut at the
    // panel's edge; the panel grows upward from its bottom edge.
    const int textHeight =
        app.textBoxHeight(0, app.toastText, w - 2 * kToastPadding, kToastMaxLines);
    const int h = textHeight + kToastOneLineHeight - app.lineHeight(0);
    const int bottom = bottomLine - 16;
    app.fillRoundRect(static_cast<float>(640 - w / 2), static_cast<float>(bottom - h),
                      static_cast<float>(w), static_cast<float>(h), 23, app.theme.panel);
    app.drawTextBox(0, app.toastText, 640 - w / 2 + kToastPadding, bottom - h + 10,
                    w - 2 * kToastPadding, textHeight, app.theme.accent, 1);
}

void drawFrameToast(App& app, int line, int firstLine) {
    if (app.screen != Screen::Store || line != firstLine || topOverlay(app) != Overlay::None) {
        drawToast(app, line);
        return;
    }
    app.coverButtonHints();
    drawToast(app, kStoreToastLine);
}

bool toastVisible(const App& app, uint32_t now) {
    return !app.toastText.empty() && static_cast<int32_t>(app.toastUntil - now) > 0;
}

}  // namespace ui
