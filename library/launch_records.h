#pragma once
// The hand-over files around a launch and the booking of the game that ran last.
// Library::recordLaunch and Library::takeLastSession (play_records.h) are built here.
#include <cstdint>
#include <string>

#include "library/play_records.h"

namespace library {

// last-launch.txt: "<launch time>\t<key>\n", written at each launch; "<launch time> <end
// time>\t<key>\n" the moment its program has ended (recordLaunchEnd). Once its session is
// booked it says "<launch time> <end time> <n>\t<key>\n" (n: 1 when library.tsv doesn't hold the
// launch either), so that a booking no save held is booked again as long as it was; removed by
// the save that holds the booking.
// last-session.txt: "<seconds played>\t<key>", left by the runner; read only, and it wins over
// last-launch.txt.

constexpr uint32_t quickExitSeconds = 60;          // a launch that ended sooner is a quick exit
constexpr uint32_t longestCountedSession = 43200;  // 12 h: longer sessions add no play time

// The first step of the crash-loop rule, for a key that takeLastSession returned with
// quickExit set: the runner's verdict (online::Reports::runnerClosedRecently) enters here and only
// here. When the runner closed cleanly the quick exit counts as a normal close: the game's
// quick_exits := 0, the records are saved, and true tells the caller that the rest of the
// rule does nothing.
bool excuseQuickExit(Library& library, const std::string& key, bool runnerClosedRecently);

// Writes the end of the game that last-launch.txt tells of into it, as now: called the moment its
// program has ended, before anything else of the return, so that a kill before the next session
// books leaves the session as long as it was, not as long as until a later start. Nothing for a
// file that already tells an end. When the file can't be read or rewritten (its data folder
// taken away during the game), the end is kept in memory for this run's next booking of it.
void recordLaunchEnd();
// An end that recordLaunchEnd kept in memory waits for its booking.
bool launchEndWaits();

}  // namespace library
