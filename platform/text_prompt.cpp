/*
 * Asks for one line of text by filling a dialog configuration, running the dialog into a fixed
 * buffer and trimming the outcome. The configuration is closed before the result is examined, so
 * accept and cancel share one release. A test hook, when set, stands in for the dialog.
 */
#include "platform/text_prompt.h"

#include "platform/text_input_dialog.h"
#include "platform/text_utils.h"

namespace platform {

PromptAnswerForTest promptAnswerForTest = nullptr;

bool promptText(const std::string& header, std::string& answer, const std::string& guide,
                bool password) {
    TextInputConfig config;
    if (textInputCreate(config, 0) != 0) return false;
    if (password) {
        textInputSetPassword(config);
    } else {
        textInputSetPlain(config);
    }
    textInputSetHeader(config, header.c_str());
    textInputSetGuide(config, guide.c_str());
    char buffer[128] = {};
    const int result = promptAnswerForTest != nullptr
                           ? promptAnswerForTest(config.header, config.guide, config.password != 0,
                                                 buffer, sizeof buffer)
                           : textInputShow(config, buffer, sizeof buffer);
    textInputClose(config);
    if (result != 0) return false;
    // Reading the buffer as a C string must end inside it, even if all 128 bytes were filled.
    buffer[sizeof buffer - 1] = '\0';
    answer = trim(buffer);
    // The answer may be a password: no copy of it stays behind on the stack.
    volatile char* left = buffer;
    for (size_t i = 0; i < sizeof buffer; ++i) left[i] = '\0';
    return !answer.empty();
}

}  // namespace platform
