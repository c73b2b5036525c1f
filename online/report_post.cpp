// The one request of the reports: a JSON body posted to the report endpoint.
#include "online/reports.h"
#include "online/web_request.h"

namespace online::Reports {

const char* const reportUserAgent = "Quorvex-Reports";

bool postReport(const std::string& base, const std::string& kind, const std::string& body) {
    HttpRequest request;
    request.url = base + "/api/report/" + kind;
    request.body = &body;
    request.headers = {"Content-Type: application/json"};
    request.userAgent = reportUserAgent;
    request.connectSeconds = 8;
    request.totalSeconds = 20;
    // A report goes to the report endpoint or nowhere: a redirect counts as not accepted.
    request.followRedirects = false;
    // Only the status counts; an answer that never ends is no acceptance either.
    request.answerLimit = jsonReplyLimit;
    const HttpResult result = httpRequest(request);
    return result.end == HttpEnd::completed && result.status == 200;
}

}  // namespace online::Reports
