#pragma once
// Asks the user for one line of text: a modal panel drawn inside the program's window with a
// label, an edit line and OK and Cancel. Main thread only; the frame loop pauses meanwhile.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

struct TextInputConfig {
    uint32_t password;  // 0 = plain, 1 = the edit line hides what is typed
    char header[160];   // the panel's title, UTF-8
    char guide[160];    // the label above the edit line, UTF-8
    char initial[512];  // the text the edit line starts with, UTF-8
};

// Zeroes every field (flags is ignored); returns 0.
int textInputCreate(TextInputConfig& config, int flags);
void textInputSetPlain(TextInputConfig& config);
void textInputSetPassword(TextInputConfig& config);
// Copy the text (null counts as empty), cut to 159, 159 and 511 bytes.
void textInputSetHeader(TextInputConfig& config, const char* text);
void textInputSetGuide(TextInputConfig& config, const char* text);
void textInputSetInitial(TextInputConfig& config, const char* text);
// Accepted and ignored: the answer buffer sets the edit line's limit.
void textInputSetMaxLength(TextInputConfig& config, int length);
// 0 when the user confirmed (answer holds the text, NUL-terminated); 1 when the user cancelled,
// closed the panel or quit, or the panel could not be shown (answer untouched).
int textInputShow(const TextInputConfig& config, char* answer, size_t answerSize);
// Nothing to release.
void textInputClose(TextInputConfig& config);

// Test-only: called once per drawn frame, before it is presented, with the frame's number.
extern std::function<void(int frame, SDL_Renderer* renderer)> textInputFrameHookForTest;

}  // namespace platform
