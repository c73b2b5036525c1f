#include "tools/offline_pause.h"

#include <atomic>
#include <chrono>
#include <limits>

namespace tools {

const int64_t offlinePauseSeconds = 1800;

namespace {

constexpr int64_t kNoPause = std::numeric_limits<int64_t>::min();
// Set by a box-art worker, read by the UI thread of a later session.
std::atomic<int64_t> pausedAt{kNoPause};

}  // namespace

int64_t steadySeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void pauseBoxArtForNewGames(int64_t now) {
    pausedAt = now;
}

int64_t boxArtForNewGamesPause(int64_t now) {
    const int64_t since = pausedAt.load();
    if (since == kNoPause || now < since) return 0;
    const int64_t left = offlinePauseSeconds - (now - since);
    return left > 0 ? left : 0;
}

void forgetBoxArtPause() {
    pausedAt = kNoPause;
}

}  // namespace tools
