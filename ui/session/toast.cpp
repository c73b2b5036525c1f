#include "ui/session/toast.h"

#include <SDL.h>

#include <algorithm>

#include "ui/session/app.h"

namespace ui {

void toast(App& app, const std::string& text) {
    toastAt(app, text, SDL_GetTicks());
}

void toastAt(App& app, const std::string& text, uint32_t now) {
    app.toastText = text;
    app.toastUntil = now + kToastMs;
}

void drawToast(App& app, int bottomLine) {
    const int w = std::min(app.textWidth(0, app.toastText) + 48, 1200);
    app.fillRoundRect(static_cast<float>(640 - w / 2), static_cast<float>(bottomLine - 62),
                      static_cast<float>(w), 46, 23, app.theme.panel);
    app.drawTextBox(0, app.toastText, 640 - w / 2 + 24, bottomLine - 52, w - 48, 0,
                    app.theme.accent, 1);
}

bool toastVisible(const App& app, uint32_t now) {
    return !app.toastText.empty() && static_cast<int32_t>(app.toastUntil - now) > 0;
}

}  // namespace ui
