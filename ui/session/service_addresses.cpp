/*
 * Reads the QUORVEX_ environment variables and passes each value that isn't empty to the setter of
 * the service it belongs to. Unset and empty look the same here, and neither reaches a setter.
 * Single values go straight through, the cloud hosts through a table, and the download locations
 * as a split list.
 */
#include "ui/session/service_addresses.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "online/cloud_endpoints.h"
#include "online/github_bases.h"
#include "online/retro_achievements_login.h"
#include "online/web_service.h"
#include "store/store_endpoints.h"
#include "store/updater.h"

namespace ui {

namespace {

// getenv returns null for an unset variable, and a std::string must not be built from null, so
// that case becomes an empty string.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Splits at spaces and drops empty pieces: in "a  b" the second space is found at start itself, so
// end equals start and nothing is pushed. After "b", end is the size 4 and start becomes 5, which
// ends the loop.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> all;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) all.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return all;
}

}  // namespace

void takeServiceAddressesFromEnvironment() {
    // The setters refuse what isn't https and keep the address in force.
    if (const std::string site = variable("QUORVEX_SITE"); !site.empty()) online::setSiteBase(site);
    if (const std::string api = variable("QUORVEX_GITHUB_API"); !api.empty())
        online::setGithubApiBase(api);
    if (const std::string raw = variable("QUORVEX_GITHUB_RAW"); !raw.empty())
        online::setGithubRawBase(raw);
    if (const std::string ra = variable("QUORVEX_RETROACHIEVEMENTS"); !ra.empty())
        online::setRetroAchievementsBase(ra);
    if (const std::string bot = variable("QUORVEX_BUILDBOT"); !bot.empty())
        store::setBuildbotBase(bot);
    const std::pair<const char*, online::CloudHost> cloudHosts[] = {
        {"QUORVEX_DROPBOX_API", online::CloudHost::dropboxApi},
        {"QUORVEX_DROPBOX_CONTENT", online::CloudHost::dropboxContent},
        {"QUORVEX_GOOGLE_OAUTH", online::CloudHost::googleOAuth},
        {"QUORVEX_GOOGLE_API", online::CloudHost::googleApi},
        {"QUORVEX_GOOGLE_WEB", online::CloudHost::googleWeb},
    };
    for (const auto& [name, host] : cloudHosts) {
        if (const std::string base = variable(name); !base.empty())
            online::setCloudBase(host, base);
    }
    // A value of nothing but spaces gives no words, so it leaves the prefixes alone just as an
    // unset variable does.
    const std::vector<std::string> downloads = words(variable("QUORVEX_STORE_DOWNLOADS"));
    if (!downloads.empty()) store::setAllowedDownloadPrefixes(downloads);
    if (const std::string key = variable("QUORVEX_UPDATE_KEY"); !key.empty()) {
        store::setUpdatePublicKey(key);
    }
    if (const std::string site = variable("QUORVEX_7ZIP_SITE"); !site.empty())
        store::setSevenZipSiteBase(site);
    if (const std::string hash = variable("QUORVEX_7ZIP_SHA256"); !hash.empty())
        store::setSevenZipExtractorSha256(hash);
}

}  // namespace ui
