#pragma once
// The second press that the settings' sign-outs and deletion wait for. The armed action is kept
// with its deadline, so a press on another row arms that row's action instead of carrying out
// the first one.
#include <cstdint>
#include <string>

#include "ui/session/screen_states.h"

namespace ui {

class App;

// A second press of the action: armed by an earlier press of the same action whose window has
// not run out (compared by difference, so a wrap of the tick counter does no harm).
bool confirmRunning(const App& app, ConfirmAction action, uint32_t now);
// Arms the action for `windowMs` with its warning as the toast.
void armConfirm(App& app, ConfirmAction action, uint32_t now, uint32_t windowMs,
                const std::string& warning);
void disarmConfirm(App& app);

}  // namespace ui
