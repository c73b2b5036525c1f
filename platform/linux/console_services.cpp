#include "platform/console_services.h"

#include <csignal>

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

int socketsStart() {
    signal(SIGPIPE, SIG_IGN);
    return 0;
}

int socketsStop() {
    return 0;
}

}  // namespace platform
