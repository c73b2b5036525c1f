#pragma once
// Reports: what the last run of the runner left behind, the launch counts kept for the weekly
// usage report, and the sending of crash reports and usage statistics on one process-wide report
// thread. There are no instances.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace online::Reports {

// Decides on the calling thread what is due and starts the report thread for it; returns at once
// unless an earlier report thread is still running, which it joins first. With crash reports off
// a pending runner crash is dismissed here for good. Due are: a pending runner crash and a Dolphin
// log newer than the one last sent (crash reports on); the launch counts when the last accepted
// usage report is more than 604,800 s old and at least one launch is counted (usage on). The
// report endpoint is siteBase() + "/api/report/crash" or "/usage", read here.
void sendDue(bool crashReports, bool usageStats, int32_t build, const std::string& versionText);
// Marks a pending runner crash as dismissed for good: lastGameCrashed is false from then on, and
// turning crash reports on later never sends it.
void dismissPendingCrash();
// Waits for the report thread when there is one; does nothing otherwise.
void join();
// Test-only entry: called by sendDue on its caller's thread just before it waits for an earlier
// report thread, so a test knows the call has reached that wait; empty to remove.
void setJoinHookForTest(std::function<void()> hook);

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
// empty when the file can't be opened or isn't a regular file.
std::string readFileCapped(const std::string& path);
// cache/usage.tsv as name -> count; repeated names add up, reading stops at the first pair
// that is not a name and an integer.
std::map<std::string, int32_t> loadUsage();

// The rules behind the report thread.
// POST of a JSON body to base (siteBase()'s value) + "/api/report/" + kind over verified HTTPS,
// redirects not followed, the reply dropped; true only for a completed transfer with status 200.
bool postReport(const std::string& base, const std::string& kind, const std::string& body);
// Every folder path in the log cut down to its last component, line by line (every line ends in
// LF afterwards): a path begins at "sdmc:/", at the native data folder or at the home folder and
// runs to the next double quote or the end of its line.
std::string stripFolders(const std::string& log);
// stripFolders with the native folders given (empty ones are ignored).
std::string stripFolders(const std::string& log, const std::vector<std::string>& nativeFolders);
// The inside of a JSON string: '"' and '\' escaped, LF as \n, TAB as \t, CR dropped, other
// control bytes as \u00xx, valid UTF-8 copied as it is, every byte of an invalid sequence as
// \ufffd (so a log cut inside a character still makes valid JSON).
std::string jsonEscape(const std::string& bytes);
// The last maxBytes bytes of the file (all of it when shorter); empty when it can't be opened or
// isn't a regular file.
std::string readFileTail(const std::string& path, int64_t maxBytes);
// The newest file whose name is longer than 4 bytes and ends in ".log", in folder and down to
// depth folder levels below it; a file replaces bestPath and bestTime when bestPath is empty or
// the file is strictly newer (so equal times keep the earlier find).
void findNewestLog(const std::string& folder, int depth, std::string& bestPath, int64_t& bestTime);
// Takes the counts of an accepted usage report out of usage.tsv (under the same lock as
// countLaunch), so launches counted while the report was on its way stay for the next one.
// False when the file could not be written.
bool removeSentUsage(const std::map<std::string, int32_t>& sent);

extern const char* const reportUserAgent;  // "Quorvex-Reports"

}  // namespace online::Reports
