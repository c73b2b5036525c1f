// The configuration of the text input panel, the same on every system; each system shows the
// panel in its own text_input_dialog.cpp.
#include "platform/text_input_dialog.h"

#include <cstring>

namespace platform {

std::function<void(int frame, SDL_Renderer* renderer)> textInputFrameHookForTest;

namespace {

void copyCut(char* field, size_t size, const char* text) {
    const size_t length = text != nullptr ? strnlen(text, size - 1) : 0;
    if (length > 0) std::memcpy(field, text, length);
    field[length] = '\0';
}

}  // namespace

int textInputCreate(TextInputConfig& config, int) {
    std::memset(&config, 0, sizeof config);
    return 0;
}

void textInputSetPlain(TextInputConfig& config) {
    config.password = 0;
}
void textInputSetPassword(TextInputConfig& config) {
    config.password = 1;
}

void textInputSetHeader(TextInputConfig& config, const char* text) {
    copyCut(config.header, sizeof config.header, text);
}

void textInputSetGuide(TextInputConfig& config, const char* text) {
    copyCut(config.guide, sizeof config.guide, text);
}

void textInputSetInitial(TextInputConfig& config, const char* text) {
    copyCut(config.initial, sizeof config.initial, text);
}

void textInputSetMaxLength(TextInputConfig&, int) {}

void textInputClose(TextInputConfig&) {}

}  // namespace platform
