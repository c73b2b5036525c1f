#pragma once
// Internet address conversions on Windows: Winsock.
#include <sys/socket.h>
