/*
 * Refuses each start with a fixed text, so stop has nothing to undo.
 */
#include "platform/drop_zone.h"

namespace platform {

bool DropZone::start(const std::vector<DropTarget>&, std::string& error) {
    error = "The Wi-Fi drop zone is a Switch feature";
    return false;
}

void DropZone::stop() {}

}  // namespace platform
