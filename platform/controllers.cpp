/*
 * Keeps the open SDL controllers in a fixed slot table that follows SDL's device events. Start-up
 * loads the mappings; added and removed events then fill and free slots. The two events name a
 * device differently, by device index and by instance id, so both sides compare against the
 * instance ids of the open controllers.
 */
#include "platform/controllers.h"

#include "platform/data_paths.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/whole_file.h"

namespace platform {

SDL_GameController* controllerSlots[kControllerSlotCount] = {};

namespace {

SDL_JoystickID instanceOf(SDL_GameController* controller) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
}

}  // namespace

void initControllers(int, int) {
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    const std::string lists[] = {kControllerMappingsFile, "gamecontrollerdb.txt"};
    for (const std::string& list : lists) {
        // Read here rather than by SDL, which would wait on a FIFO in its place: the community
        // list runs to a few hundred kilobytes.
        const std::string text = readFileBytes(list, 16 * 1024 * 1024);
        if (text.empty()) continue;
        // The final 1 makes SDL free the reader. The reader only points at the text, which must
        // therefore live until the call returns.
        const int added = SDL_GameControllerAddMappingsFromRW(
            SDL_RWFromConstMem(text.data(), static_cast<int>(text.size())), 1);
        if (added > 0) {
            logLine("controller list: %d controllers", added);
            return;
        }
    }
}

void controllerAdded(int deviceIndex) {
    // The added event names a device index; the open slots know their joystick instance ids.
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    int freeSlot = -1;
    // Every slot is looked at before opening, as the device may already sit behind a free one.
    // With slots 0 and 2 taken, a new device goes into slot 1.
    for (int slot = 0; slot < kControllerSlotCount; ++slot) {
        SDL_GameController* open = controllerSlots[slot];
        if (open == nullptr) {
            if (freeSlot < 0) freeSlot = slot;
        } else if (instance >= 0 && instanceOf(open) == instance) {
            return;
        }
    }
    if (freeSlot < 0) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) return;
    controllerSlots[freeSlot] = controller;
    const char* name = SDL_GameControllerName(controller);
    logLine("controller: %s", name != nullptr ? name : "unknown");
}

void controllerRemoved(SDL_JoystickID instanceId) {
    for (SDL_GameController*& slot : controllerSlots) {
        if (slot != nullptr && instanceOf(slot) == instanceId) {
            SDL_GameControllerClose(slot);
            slot = nullptr;
        }
    }
}

void clearControllerSlots() {
    for (SDL_GameController*& slot : controllerSlots) slot = nullptr;
}

}  // namespace platform
