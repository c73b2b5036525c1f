#pragma once
// Box art for new games after a run that found its picture servers out of reach: the launcher
// starts a new UI session after every game, and each would start the same vain run, so such a
// run holds them off for a while. Process-wide, as the process outlives its sessions.
#include <cstdint>

namespace tools {

extern const int64_t offlinePauseSeconds;  // 1,800: 30 minutes

// Seconds of a clock that only moves forward (not the wall clock, which the user may set).
int64_t steadySeconds();
// A run ended offline at `now`.
void pauseBoxArtForNewGames(int64_t now);
// The seconds the pause still lasts at `now`; 0 when none does.
int64_t boxArtForNewGamesPause(int64_t now);
// Ends any pause; for tests, which run many sessions in one process.
void forgetBoxArtPause();

}  // namespace tools
