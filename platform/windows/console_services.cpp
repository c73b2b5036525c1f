#include "platform/console_services.h"

#include <winsock2.h>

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

// Windows sockets need their library started once per process (version 2.2).
int socketsStart() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0 ? 0 : -1;
}

int socketsStop() {
    WSACleanup();
    return 0;
}

}  // namespace platform
