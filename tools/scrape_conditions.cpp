#include "tools/scrape_conditions.h"

#include <bitset>

#include "platform/file_error_words.h"

namespace tools {

void ScrapeConditions::noteRequest(ThumbSource source, bool reached) {
    if (reached) {
        answered_ = true;
    } else if (!answered_) {
        unreachable_ |= 1u << static_cast<uint32_t>(source);
    }
}

void ScrapeConditions::noteRefusedWrite(int error) {
    if (refusedWrite_ == 0 && platform::isRefusedWrite(error)) refusedWrite_ = error;
}

ScrapeCut ScrapeConditions::cut() const {
    if (refusedWrite_ != 0) return ScrapeCut::refusedWrite;
    // The web service's proxy may be out of reach while GitHub serves, or the other way round:
    // only two sources out of reach, and none answering, say the device is offline.
    if (!answered_ && std::bitset<32>(unreachable_).count() >= 2) return ScrapeCut::offline;
    return ScrapeCut::none;
}

}  // namespace tools
