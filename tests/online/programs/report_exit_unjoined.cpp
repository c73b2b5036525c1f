// Starts a report and returns from main without online::Reports::join: the process must still end
// normally. Arguments: app folder, data folder, report base address.
#include <curl/curl.h>

#include "online/reports.h"
#include "online/web_service.h"
#include "platform/path_mapping.h"

using namespace online;

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    platform::platformSetFoldersForTest(argv[1], argv[2]);
    if (!online::setSiteBase(argv[3])) return 3;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    online::Reports::sendDue(true, false, 198, "0.20.3");
    return 0;
}
