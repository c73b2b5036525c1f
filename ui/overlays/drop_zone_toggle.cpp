/*
 * Starts the drop zone with one target per system, labelled with the last step of its ROM folder
 * ("roms/snes" gives "snes"); a failed start shows its error as a toast.
 */
#include <string>
#include <vector>

#include "platform/drop_zone.h"
#include "ui/session/app.h"
#include "ui/session/toast.h"

namespace ui {

void App::toggleDropZone() {
    std::vector<platform::DropTarget> targets;
    for (const library::System& system : systems) {
        const size_t slash = system.romFolder.find_last_of('/');
        const std::string folder =
            slash == std::string::npos ? system.romFolder : system.romFolder.substr(slash + 1);
        targets.push_back({folder, system.name, system.romFolder});
    }
    std::string error;
    if (!dropZone.start(targets, error)) toast(*this, "Drop zone: " + error);
}

}  // namespace ui
