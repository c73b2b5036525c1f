#include "online/certificate_bundle.h"

#include "platform/text_utils.h"

namespace online {

namespace {

constexpr std::string_view beginMarker = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view endMarker = "-----END CERTIFICATE-----";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view withoutBlanks(std::string_view line) {
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
    return line;
}

// The line without what may follow a marker; a byte-order mark before the first line goes too.
std::string_view markerText(std::string_view line) {
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
    return line;
}

}  // namespace

std::string certificateBlocks(std::string_view bundle) {
    std::string blocks;
    std::string block;
    bool inside = false;
    platform::forEachLine(bundle, [&](std::string_view line) {
        const std::string_view marker = markerText(line);
        if (marker == beginMarker) {
            // A BEGIN inside a block that never ended starts the block again.
            block.assign(beginMarker);
            block += '\n';
            inside = true;
        } else if (inside && marker == endMarker) {
            blocks += block;
            blocks += endMarker;
            blocks += '\n';
            inside = false;
        } else if (inside) {
            const std::string_view text = withoutBlanks(line);
            if (!text.empty()) {
                block += text;
                block += '\n';
            }
        }
    });
    return blocks;
}

}  // namespace online
