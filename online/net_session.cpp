#include "online/net_session.h"

#include <curl/curl.h>

#include "platform/console_services.h"

namespace online {

namespace {

// The UI thread alone starts and ends the libraries.
bool started = false;
int starts = 0;

}  // namespace

void netInit() {
    if (started) return;
    platform::socketsStart();
    curl_global_init(CURL_GLOBAL_ALL);
    started = true;
    ++starts;
}

void netShutdown() {
    if (!started) return;
    curl_global_cleanup();
    platform::socketsStop();
    started = false;
}

bool netStarted() {
    return started;
}

int netStarts() {
    return starts;
}

}  // namespace online
