/*
 * Answers the console's mode, start-up and shut-down calls with constants, keeping no state.
 */
#include "platform/console_services.h"

namespace platform {

int operationMode() {
    return 1;
}

int initConsoleServices() {
    return 0;
}

int initExtraServices(int) {
    return 0;
}

void exitConsoleServices() {}

void exitExtraServices() {}

}  // namespace platform
