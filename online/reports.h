#pragma once
// Reports: what the last run of the runner left behind, and the launch counts kept for the
// weekly usage report. Process-wide; there are no instances.
#include <cstdint>
#include <map>
#include <string>

namespace Reports {

// The runner's last run ended in a crash that was neither reported nor dismissed.
bool lastGameCrashed();
// The runner closed cleanly (its log has a line starting "closed", no crash pending) and its log
// was written at most 600 s before now (the second form takes now in Unix seconds).
bool runnerClosedRecently();
bool runnerClosedRecently(int64_t now);
// Adds one launch of the emulator file `name` to cache/usage.tsv, whatever the settings say.
// Blanks, tabs and line ends in the name become '_'; a file that can't be written loses the count.
void countLaunch(const std::string& name);

// The rules behind lastGameCrashed, read from the runner log and crash-reported.txt.
bool runnerCrashPending();
// The file's first blocks of 4096 bytes, stopping once more than 2,097,151 bytes are held;
// empty when the file can't be opened.
std::string readFileCapped(const std::string& path);
// cache/usage.tsv as name -> count; repeated names add up, reading stops at the first pair
// that is not a name and an integer.
std::map<std::string, int32_t> loadUsage();

extern const char* const runnerLogPath;    // sdmc:/config/quorvex-pellion/last-run.log
extern const char* const crashMarkerPath;  // sdmc:/config/quorvex/cache/crash-reported.txt
extern const char* const usagePath;        // sdmc:/config/quorvex/cache/usage.tsv

}  // namespace Reports
