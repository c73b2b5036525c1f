/*
 * Keeps the command chosen for launch and the display rectangle as process-wide state, with text
 * helpers for quoting and substitution.
 */
#include "platform/process_launch.h"

namespace platform {

LaunchCommand pendingLaunch;
DisplayRect displayRect;

std::string LaunchCommand::quotedText() const {
    std::string text;
    for (const std::string& element : argv) {
        if (!text.empty()) text += ' ';
        text += '"' + element + '"';
    }
    return text;
}

int setPendingLaunch(const LaunchCommand& command) {
    pendingLaunch = command;
    return 0;
}

// Games are not started yet.
void runPendingLaunch() {}
void closeCurtain() {}
bool runHidden(const std::string&, const std::string&, int) { return false; }

std::string replaceAll(std::string text, const std::string& pattern, const std::string& replacement) {
    size_t at = 0;
    while ((at = text.find(pattern, at)) != std::string::npos) {
        text.replace(at, pattern.size(), replacement);
        // Continuing after the inserted text lets a replacement contain the pattern: "a" to "aa"
        // turns "aba" into "aabaa".
        at += replacement.size();
    }
    return text;
}

}  // namespace platform
