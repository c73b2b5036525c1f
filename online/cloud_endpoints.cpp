#include "online/cloud_endpoints.h"

#include <mutex>

#include "platform/text_utils.h"

namespace online {

const char* const driveAppDataScope = "https://www.googleapis.com/auth/drive.appdata";
const char* const accountDriveClientId = "quorvex-account";

namespace {

const char* const defaultBases[] = {
    "https://api.dropboxapi.com", "https://content.dropboxapi.com", "https://oauth2.googleapis.com",
    "https://www.googleapis.com", "https://www.google.com",
};
const size_t hostCount = sizeof defaultBases / sizeof defaultBases[0];

// The worker reads these while the UI thread (or a test) may set them.
std::mutex settingsMutex;
std::string bases[hostCount] = {defaultBases[0], defaultBases[1], defaultBases[2], defaultBases[3],
                                defaultBases[4]};
std::string clientId;
std::string clientSecret;

size_t indexOf(CloudHost host) {
    return static_cast<size_t>(host);
}

}  // namespace

std::string cloudBase(CloudHost host) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return bases[indexOf(host)];
}

bool setCloudBase(CloudHost host, const std::string& base) {
    if (!base.empty() &&
        (base.size() <= 8 || platform::lowerCased(base.substr(0, 8)) != "https://")) {
        return false;
    }
    std::lock_guard<std::mutex> lock(settingsMutex);
    bases[indexOf(host)] = base.empty() ? defaultBases[indexOf(host)] : base;
    return true;
}

std::string cloudClientId() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return clientId;
}

std::string cloudClientSecret() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return clientSecret;
}

void setCloudClient(const std::string& id, const std::string& secret) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    clientId = id;
    clientSecret = secret;
}

void setCloudClientId(const std::string& id) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    clientId = id;
}

void setCloudClientSecret(const std::string& secret) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    clientSecret = secret;
}

HttpResult cloudRequest(const std::string& url, std::vector<std::string> headers,
                        const std::string* body, long seconds, const char* method) {
    HttpRequest request;
    request.url = url;
    request.method = method;
    request.body = body;
    request.headers = std::move(headers);
    request.totalSeconds = seconds;
    return httpRequest(request);
}

}  // namespace online
