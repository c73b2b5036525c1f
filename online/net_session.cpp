#include "online/net_session.h"

#include <curl/curl.h>

#include "platform/console_services.h"

void netInit() {
    platform::socketsStart();
    curl_global_init(CURL_GLOBAL_ALL);
}

void netShutdown() {
    curl_global_cleanup();
    platform::socketsStop();
}
