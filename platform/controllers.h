#pragma once
// Up to eight game controllers, opened as SDL reports them and closed when they go.
#include <SDL.h>

namespace platform {

inline constexpr int kControllerSlotCount = 8;

// Open controllers of the current UI session; null = free slot.
extern SDL_GameController* controllerSlots[kControllerSlotCount];

// Starts SDL's game-controller subsystem and adds the first controller list that yields a
// mapping: the data folder's config/quorvex/gamecontrollerdb.txt, then the working folder's.
// Both arguments are ignored.
void initControllers(int a, int b);
// A device (by device index) was added: opens it into the lowest free slot, unless it is
// already open or all slots are taken.
void controllerAdded(int deviceIndex);
// A joystick (by instance id) went away: closes it and frees its slot.
void controllerRemoved(SDL_JoystickID instanceId);
// Forgets the slots without closing them (SDL_Quit has closed them).
void clearControllerSlots();

}  // namespace platform
