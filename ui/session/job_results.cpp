#include "ui/session/job_results.h"

#include "platform/buttons.h"
#include "ui/session/app.h"

namespace ui {

bool collectJobResults([[maybe_unused]] App& app, uint64_t pressed) {
    return (pressed & platform::kButtonPlus) == 0;
}

}  // namespace ui
