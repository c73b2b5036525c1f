#pragma once
// The warning the user sees when the chosen program could not be started.
#include <string>

namespace platform {

// Shows a warning box with the caption and text; blocks until the user closes it.
// Tests replace it to record the message instead.
using WarningBoxFunction = void (*)(const std::string& caption, const std::string& text);
extern WarningBoxFunction showWarningBox;

// "Couldn't start:\n" + the program, as a warning captioned "Quorvex Halvorn".
void showStartFailure(const std::string& program);

}  // namespace platform
