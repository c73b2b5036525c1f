#include "platform/start_failure_message.h"

#include <SDL2/SDL.h>

#include "platform/path_mapping.h"

namespace platform {

namespace {

// Works without SDL_Init, which matters here: the UI session has already shut SDL down.
void sdlWarningBox(const std::string& caption, const std::string& text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, caption.c_str(), text.c_str(), nullptr);
}

}  // namespace

WarningBoxFunction showWarningBox = sdlWarningBox;

void showStartFailure(const std::string& program) {
    showWarningBox("Quorvex Halvorn", "Couldn't start:\n" + shownPath(program));
}

}  // namespace platform
