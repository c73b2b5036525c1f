#pragma once
// BSD sockets on Windows: Winsock, with close() closing a socket as well as a file.
#include <io.h>
#include <winsock2.h>
#include <ws2tcpip.h>

inline int qxCloseSocketOrFile(int descriptor) {
    if (closesocket(static_cast<SOCKET>(descriptor)) == 0) return 0;
    return _close(descriptor);
}
#define close qxCloseSocketOrFile
#ifndef SHUT_RDWR
#define SHUT_RDWR SD_BOTH
#endif
