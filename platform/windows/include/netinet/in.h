#pragma once
// Internet addresses on Windows: Winsock.
#include <sys/socket.h>
