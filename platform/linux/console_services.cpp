/*
 * Ignores SIGPIPE so that writing to a closed socket returns EPIPE.
 */
#include "platform/console_services.h"

#include <csignal>

namespace platform {

int socketsStart() {
    signal(SIGPIPE, SIG_IGN);
    return 0;
}

int socketsStop() {
    return 0;
}

}  // namespace platform
