#include "ui/session/toast.h"

#include <SDL.h>

#include "ui/session/app.h"

namespace ui {

void toast(App& app, const std::string& text) {
    toastAt(app, text, SDL_GetTicks());
}

void toastAt(App& app, const std::string& text, uint32_t now) {
    app.toastText = text;
    app.toastUntil = now + kToastMs;
}

bool toastVisible(const App& app, uint32_t now) {
    return !app.toastText.empty() && static_cast<int32_t>(app.toastUntil - now) > 0;
}

}  // namespace ui
