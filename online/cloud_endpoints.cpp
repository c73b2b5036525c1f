/*
 * Holds the process-wide addresses and the OAuth client that the cloud requests use, and sends
 * those requests. An enum value picks the slot of a host's base, while the client id and secret
 * sit under one mutex and are copied out. cloudRequest only fills an HttpRequest and waits for its
 * result, so callers join base and path themselves.
 */
#include "online/cloud_endpoints.h"

#include <mutex>

#include "online/https_base.h"

namespace online {

const char* const driveAppDataScope = "https://www.googleapis.com/auth/drive.appdata";
const char* const accountDriveClientId = "quorvex-account";

namespace {

// In the order of CloudHost, whose value is the index: googleApi is 3 and takes the fourth
// address. A new host needs an entry here and in `bases`.
const char* const defaultBases[] = {
    "https://api.dropboxapi.com", "https://content.dropboxapi.com", "https://oauth2.googleapis.com",
    "https://www.googleapis.com", "https://www.google.com",
};
const size_t hostCount = sizeof defaultBases / sizeof defaultBases[0];

// The worker reads these while the UI thread (or a test) may set them.
std::mutex settingsMutex;
HttpsBase bases[hostCount] = {HttpsBase(defaultBases[0]), HttpsBase(defaultBases[1]),
                              HttpsBase(defaultBases[2]), HttpsBase(defaultBases[3]),
                              HttpsBase(defaultBases[4])};
std::string clientId;
std::string clientSecret;

size_t indexOf(CloudHost host) {
    return static_cast<size_t>(host);
}

}  // namespace

std::string cloudBase(CloudHost host) {
    return bases[indexOf(host)].get();
}

bool setCloudBase(CloudHost host, const std::string& base) {
    return bases[indexOf(host)].set(base);
}

std::string cloudClientId() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return clientId;
}

std::string cloudClientSecret() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return clientSecret;
}

// The Dropbox link and the account's Drive link pass an empty secret, which wipes one left by an
// earlier Google link.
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
                        const std::string* body, long seconds, const char* method,
                        const std::atomic<bool>* stop) {
    HttpRequest request;
    request.url = url;
    request.method = method;
    request.body = body;
    request.headers = std::move(headers);
    request.totalSeconds = seconds;
    request.answerLimit = jsonReplyLimit;
    request.stop = stop;
    return httpRequest(request);
}

}  // namespace online
