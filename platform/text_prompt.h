#pragma once
// One line of text asked of the user through the text-input dialog.
#include <string>

namespace platform {

// True when the user accepted a non-empty answer; answer then holds it trimmed. A cancel leaves
// answer as it was; an accepted blank entry empties it and gives false. The entry field always
// starts empty.
bool promptText(const std::string& header, std::string& answer, const std::string& guide,
                bool password);

// Test-only: answers in place of the dialog, with textInputShow's result (0 = accepted) and the
// answer buffer and its size.
using PromptAnswerForTest = int (*)(const char* header, const char* guide, bool password,
                                    char* buffer, size_t size);
extern PromptAnswerForTest promptAnswerForTest;

}  // namespace platform
