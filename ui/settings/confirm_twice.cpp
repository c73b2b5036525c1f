/*
 * Keeps one armed action and its deadline in the App; confirmRunning has to be asked before
 * armConfirm, which would itself make it true.
 */
#include "ui/settings/confirm_twice.h"

#include "ui/session/app.h"
#include "ui/session/toast.h"

namespace ui {

bool confirmRunning(const App& app, ConfirmAction action, uint32_t now) {
    // With a deadline of 5000, a press at 5000 still counts and one at 5001 doesn't.
    return app.confirmAction == action && app.confirmDeadline != 0 &&
           static_cast<int32_t>(app.confirmDeadline - now) >= 0;
}

void armConfirm(App& app, ConfirmAction action, uint32_t now, uint32_t windowMs,
                const std::string& warning) {
    app.confirmAction = action;
    app.confirmDeadline = now + windowMs;
    toast(app, warning);
}

void disarmConfirm(App& app) {
    app.confirmAction = ConfirmAction::None;
    app.confirmDeadline = 0;
}

}  // namespace ui
