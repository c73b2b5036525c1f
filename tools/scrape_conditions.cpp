#include "tools/scrape_conditions.h"

#include <bitset>

#include "platform/file_error_words.h"

namespace tools {

void ScrapeConditions::noteRequest(ThumbSource source, ServerReach reach) {
    const uint32_t bit = 1u << static_cast<uint32_t>(source);
    if (reach == ServerReach::answered) {
        answered_ = true;
    } else if (!answered_) {
        (reach == ServerReach::unreachable ? unreachable_ : untrusted_) |= bit;
    }
}

void ScrapeConditions::noteRefusedWrite(int error) {
    if (refusedWrite_ == 0 && platform::isRefusedWrite(error)) refusedWrite_ = error;
}

ScrapeCut ScrapeConditions::cut() const {
    if (refusedWrite_ != 0) return ScrapeCut::refusedWrite;
    // The web service's proxy may be out of reach while GitHub serves, or the other way round:
    // only two sources without an answer, and none answering, say the device is offline, or
    // that no server can be verified when one of them was reached and refused.
    if (answered_ || std::bitset<32>(unreachable_ | untrusted_).count() < 2) return ScrapeCut::none;
    return untrusted_ != 0 ? ScrapeCut::untrusted : ScrapeCut::offline;
}

}  // namespace tools
