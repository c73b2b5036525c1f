#include "platform/console_services.h"

#include <winsock2.h>

namespace platform {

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
