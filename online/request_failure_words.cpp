#include "online/request_failure_words.h"

#include "platform/data_paths.h"
#include "platform/file_shims.h"

namespace online {

std::string requestFailureWords(HttpEnd end) {
    switch (end) {
        case HttpEnd::unreachable:
            return "the server couldn't be reached (check the internet connection)";
        case HttpEnd::untrusted: {
            // The transport checks against the bundle whenever it is there.
            platform::FileStat status;
            const bool bundle = platform::statPath(platform::kCaCertFile, &status) == 0;
            return bundle ? "the server's certificate isn't trusted by cacert.pem"
                          : "the server's certificate isn't trusted";
        }
        case HttpEnd::failed:
            return "the connection to the server failed";
        default:
            return "";
    }
}

std::string requestFailureWords(const HttpResult& result) {
    const std::string words = requestFailureWords(result.end);
    return words.empty() ? result.error : words;
}

}  // namespace online
