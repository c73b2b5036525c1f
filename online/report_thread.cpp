// What is due to be reported, and the process-wide report thread that sends it.
#include <dirent.h>

#include <ctime>
#include <functional>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "online/reports.h"
#include "online/web_service.h"
#include "platform/data_folder.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/path_mapping.h"

namespace online::Reports {

namespace {

const char* const dolphinFolder = "sdmc:/switch/dolphin";
const char* const dolphinRootLog = "sdmc:/dolphin-nx.log";
const int dolphinDepth = 4;
const int64_t usageIntervalSeconds = 604800;
const int64_t runnerExcerptBytes = 40000;
const int64_t dolphinExcerptBytes = 48000;

// Everything the report thread needs, copied on the calling thread: the thread shares no memory
// with the UI, only the cache folder's files.
struct ReportJob {
    std::string base;
    std::vector<std::string> nativeFolders;
    int32_t build = 0;
    std::string version;
    bool runnerCrash = false;
    int64_t runnerTime = 0;
    bool dolphinNew = false;
    std::string dolphinPath;
    int64_t dolphinTime = 0;
    bool usageDue = false;
};

// Joined at process exit as well, should a caller have skipped join: a joinable thread object
// that is destroyed ends the program.
struct ReportThread {
    std::mutex mutex;
    std::thread thread;
    std::function<void()> joinHook;  // the test seam of setJoinHookForTest
    ~ReportThread() {
        if (thread.joinable()) thread.join();
    }
};

ReportThread& reportThread() {
    static ReportThread holder;
    return holder;
}

int64_t fileTime(const char* path) {
    platform::FileStat status;
    if (platform::statPath(path, &status) != 0) return 0;
    return status.mtime;
}

int64_t now() {
    return static_cast<int64_t>(std::time(nullptr));
}

// A marker is replaced whole through a temporary name: a failed write keeps the old state, so
// the report or dismissal is simply repeated at the next start.
bool writeMarker(const char* path, int64_t value) {
    platform::makeDir(platform::kCacheFolder, 0777);
    const std::string temporary = std::string(path) + ".part";
    FILE* file = platform::openFile(temporary.c_str(), "wb");
    if (!file) return false;
    const std::string text = std::to_string(value);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || platform::renamePath(temporary.c_str(), path) != 0) {
        platform::removePath(temporary.c_str());
        return false;
    }
    return true;
}

std::string commonPart(const ReportJob& job) {
    return "{\"build\":" + std::to_string(job.build) + ",\"version\":\"" + jsonEscape(job.version) +
           "\"";
}

std::string crashBody(const ReportJob& job, const char* source, const std::string& excerpt) {
    return commonPart(job) + ",\"source\":\"" + source + "\",\"log\":\"" +
           jsonEscape(stripFolders(excerpt, job.nativeFolders)) + "\"}";
}

std::string usageBody(const ReportJob& job, const std::map<std::string, int32_t>& counts) {
    std::string body = commonPart(job) + ",\"launches\":{";
    bool first = true;
    for (const auto& [name, count] : counts) {
        if (!first) body += ',';
        first = false;
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "..." + string here.
        body += '"';
        body += jsonEscape(name);
        body += "\":";
        body += std::to_string(count);
    }
    return body + "}}";
}

void runJob(const ReportJob& job) {
    if (job.runnerCrash) {
        const std::string excerpt = readFileTail(platform::kRunnerLogFile, runnerExcerptBytes);
        if (postReport(job.base, "crash", crashBody(job, "quorvex-pellion", excerpt))) {
            writeMarker(platform::kCrashReportedFile, job.runnerTime);
        }
    }
    if (job.dolphinNew) {
        const std::string excerpt = readFileTail(job.dolphinPath, dolphinExcerptBytes);
        if (postReport(job.base, "crash", crashBody(job, "dolphin-nx", excerpt))) {
            writeMarker(platform::kDolphinLogReportedFile, job.dolphinTime);
        }
    }
    if (job.usageDue) {
        // Read again: launches counted since sendDue looked go out with this report.
        const std::map<std::string, int32_t> counts = loadUsage();
        if (postReport(job.base, "usage", usageBody(job, counts))) {
            removeSentUsage(counts);
            writeMarker(platform::kUsageSentFile, now());
        }
    }
}

bool usageSentRecently() {
    platform::FileStat status;
    if (platform::statPath(platform::kUsageSentFile, &status) != 0) return false;
    return now() - status.mtime <= usageIntervalSeconds;
}

// The newest Dolphin log: the folder tree first, then the root log when it is strictly newer.
void newestDolphinLog(std::string& path, int64_t& time) {
    path.clear();
    time = std::numeric_limits<int64_t>::min();
    findNewestLog(dolphinFolder, dolphinDepth, path, time);
    platform::FileStat status;
    if (platform::statPath(dolphinRootLog, &status) == 0 && !status.isDir &&
        (path.empty() || status.mtime > time)) {
        path = dolphinRootLog;
        time = status.mtime;
    }
}

}  // namespace

void findNewestLog(const std::string& folder, int depth, std::string& bestPath, int64_t& bestTime) {
    DIR* dir = platform::openDir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        platform::FileStat status;
        if (platform::statPath(path.c_str(), &status) != 0) continue;
        if (status.isDir) {
            if (depth > 0) findNewestLog(path, depth - 1, bestPath, bestTime);
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0 &&
                   (bestPath.empty() || status.mtime > bestTime)) {
            bestPath = path;
            bestTime = status.mtime;
        }
    }
    closedir(dir);
}

void dismissPendingCrash() {
    if (runnerCrashPending())
        writeMarker(platform::kCrashReportedFile, fileTime(platform::kRunnerLogFile));
}

void sendDue(bool crashReports, bool usageStats, int32_t build, const std::string& versionText) {
    ReportThread& holder = reportThread();
    std::lock_guard<std::mutex> lock(holder.mutex);
    // Joined before anything is decided, so a report still on its way is not sent twice.
    if (holder.thread.joinable()) {
        if (holder.joinHook) holder.joinHook();
        holder.thread.join();
    }

    ReportJob job;
    const bool pending = runnerCrashPending();
    job.runnerTime = fileTime(platform::kRunnerLogFile);
    if (!crashReports) dismissPendingCrash();
    if (!crashReports && !usageStats) return;

    if (usageStats && !usageSentRecently()) job.usageDue = !loadUsage().empty();
    if (crashReports) {
        job.runnerCrash = pending;
        newestDolphinLog(job.dolphinPath, job.dolphinTime);
        job.dolphinNew =
            !job.dolphinPath.empty() &&
            std::to_string(job.dolphinTime) != readFileCapped(platform::kDolphinLogReportedFile);
    }
    if (!job.runnerCrash && !job.dolphinNew && !job.usageDue) return;

    job.build = build;
    job.version = versionText;
    job.base = siteBase();
    job.nativeFolders = {platform::dataFolder, platform::userHomeFolder()};
    try {
        holder.thread = std::thread(runJob, std::move(job));
    } catch (const std::system_error&) {
        // No thread to be had: nothing is sent and every marker stays for the next start.
    }
}

void join() {
    ReportThread& holder = reportThread();
    std::lock_guard<std::mutex> lock(holder.mutex);
    if (holder.thread.joinable()) holder.thread.join();
}

void setJoinHookForTest(std::function<void()> hook) {
    ReportThread& holder = reportThread();
    std::lock_guard<std::mutex> lock(holder.mutex);
    holder.joinHook = std::move(hook);
}

}  // namespace online::Reports
