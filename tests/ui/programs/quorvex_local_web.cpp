// The program as main builds it, with the web addresses (the Quorvex web service, the GitHub
// API and GitHub's raw file host) all at QX_TEST_WEB_BASE: end-to-end tests point the running
// launcher at their own HTTPS server on 127.0.0.1.
#include <cstdlib>

#include "online/github_bases.h"
#include "online/web_service.h"
#include "platform/program_entry.h"
#include "ui/session/ui_session.h"

int main(int argc, char** argv) {
    const char* base = std::getenv("QX_TEST_WEB_BASE");
    if (base == nullptr || !setSiteBase(base) || !setGithubApiBase(base)) return 2;
    setGithubRawBase(base);
    return platform::programEntry(argc, argv, ui::programSessionCalls());
}
