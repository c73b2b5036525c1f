/*
 * Turns the way a request ended into words for the user. The form taking an HttpResult words a
 * known size bound itself, hands other ends to the form taking an HttpEnd, and falls back on the
 * result's own error when that gives nothing.
 */
#include "online/request_failure_words.h"

#include "platform/data_paths.h"
#include "platform/file_shims.h"

namespace online {

namespace {

const char* const largerThan = "the server's answer was larger than ";

// A bound as people read one: 4 MB, 64 KB, 1 GB (units of 1,024), rounded to the nearest.
std::string sizeWords(int64_t bytes) {
    const char* const units[] = {" bytes", " KB", " MB", " GB"};
    int unit = 0;
    int64_t scale = 1;
    // The unit grows only at a full 1,024, before rounding: 1,536 bytes give (1536 + 512) / 1024,
    // "2 KB", while 1,048,575 bytes stay in KB and read "1024 KB". GB is the last unit.
    while (unit < 3 && bytes >= scale * 1024) {
        scale *= 1024;
        ++unit;
    }
    return std::to_string((bytes + scale / 2) / scale) + units[unit];
}

}  // namespace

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
        case HttpEnd::tooLarge:
            return largerThan + std::string("Quorvex accepts");
        default:
            return "";
    }
}

std::string requestFailureWords(const HttpResult& result) {
    // A negative limit means no bound was set, so the general wording is used instead.
    if (result.end == HttpEnd::tooLarge && result.answerLimit >= 0) {
        return largerThan + sizeWords(result.answerLimit);
    }
    const std::string words = requestFailureWords(result.end);
    return words.empty() ? result.error : words;
}

}  // namespace online
