#pragma once
// Where the cloud saves talk to Dropbox and Google, and the OAuth client that the linked
// provider gave: process-wide settings that outlive a UI session. Every base is scheme and host
// without a trailing slash (tests point them at 127.0.0.1); only https addresses are taken.
// Safe to read from the cloud worker while the UI thread sets them.
#include <atomic>
#include <string>
#include <vector>

#include "online/web_request.h"

namespace online {

enum class CloudHost {
    dropboxApi,      // "https://api.dropboxapi.com": OAuth token, listing, account, revoke
    dropboxContent,  // "https://content.dropboxapi.com": upload and download
    googleOAuth,     // "https://oauth2.googleapis.com": token, device code, revoke
    googleApi,       // "https://www.googleapis.com": Drive v3 and its uploads
    googleWeb,       // "https://www.google.com": the standard device page "/device"
};

// The base in force for a host; its default until set.
std::string cloudBase(CloudHost host);
// Replaces a host's base; an empty text restores the default. An address that does not begin
// with "https://" is refused (false) and the base in force stays.
bool setCloudBase(CloudHost host, const std::string& base);

// Google Drive's application-data scope: a name, not an address, so never redirected.
extern const char* const driveAppDataScope;

// The OAuth client of the linked provider: Dropbox's client id comes from the link relay,
// Google's id and secret from the web service's cloud configuration, and both come back from
// cloud.ini. Empty at program start; nothing clears them. The id "quorvex-account" marks a
// Drive link handed over by the Quorvex account.
std::string cloudClientId();
std::string cloudClientSecret();
void setCloudClient(const std::string& id, const std::string& secret);
void setCloudClientId(const std::string& id);
void setCloudClientSecret(const std::string& secret);

extern const char* const accountDriveClientId;  // "quorvex-account"

// One request of the cloud saves, answered into memory: GET without a body, else POST (or
// `method`) with exactly these bytes; `seconds` bounds the whole request, `stop` (the job's
// cancel flag) cuts it short, and an answer beyond jsonReplyLimit ends it as tooLarge.
HttpResult cloudRequest(const std::string& url, std::vector<std::string> headers,
                        const std::string* body, long seconds, const char* method = "",
                        const std::atomic<bool>* stop = nullptr);

}  // namespace online
