#pragma once
// Where the picture downloads come from: the libretro thumbnail repositories on GitHub (one per
// system, one folder per picture kind). A repository's name list is cached for 30 days in
// sdmc:/config/quorvex/cache/thumbs, fetched from the Quorvex thumbnail proxy or GitHub's tree
// listing; a picture comes from GitHub's raw file host, then once from the proxy.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "online/web_request.h"
#include "tools/scrape_conditions.h"
#include "tools/scrape_job.h"
#include "tools/title_match.h"

namespace tools {

// What one picture download needs of the run that makes it.
struct ThumbDownload {
    online::HttpSession* session = nullptr;  // the run's
    const ScrapeJob* job = nullptr;          // repository and target path
    const std::atomic<bool>* stopRequested = nullptr;
    int firstPauseMs = 800;  // pause after a failed raw attempt; doubled after the second
    // The run's, when given: each request is noted in it, and once it cuts the run no more
    // attempts are made.
    ScrapeConditions* conditions = nullptr;
    // The job's, when given: raised to the nearest that a request came to a picture.
    PictureMiss* miss = nullptr;
};

// Fills an empty index with the names that the job's repository holds for `kind` (which may
// differ from the job's own). Never fails: without any list the index stays empty. A fetch
// rewrites the caches of all three kinds. With `conditions`, its requests and a cache write
// that the disk refuses are noted there, and it asks nothing once they cut the run.
void fetchThumbList(online::HttpSession& session, const ScrapeJob& job, const std::string& kind,
                    ThumbIndex& index, ScrapeConditions* conditions = nullptr);
// Saves the picture of the database name `name` under the job's path; an empty kindOverride
// means the job's own kind. True when the file was saved; a 404, a target that can't be
// written or a full disk ends the attempts at once.
bool downloadThumbnail(const ThumbDownload& context, const std::string& name,
                       const std::string& kindOverride);
// How one picture download ended.
enum class PictureSave {
    saved,
    refused,       // an answer that is no picture the program shows (its status, a redirect
                   // that can't be followed, a body cut short, a header that isn't a PNG or
                   // JPEG of a size that is shown), or a stop request
    brokeOff,      // the connection was made and failed before an answer came
    unreachable,   // no connection to the server could be made
    untrusted,     // the server was reached and couldn't be verified
    unwritable,    // the ".part" file could not be created or written for a cause of its own
                   // (a folder in its place, no folder for it, an I/O error): logged
    tooLarge,      // the body passed the 20 MiB a picture may have: stopped there, logged
    refusedWrite,  // the system refused the ".part" file or its bytes (a full disk, a read-only
                   // folder, a permission: platform::isRefusedWrite): logged
};
// Downloads `url` to `path` (an sdmc:/ path) through path + ".part". Saved only for status
// 200 with an "image/" content type and a body of at most 20 MiB whose header reads as a PNG or
// JPEG picture within platform::kPictureCap, the size the program shows; the target is then
// replaced whole, else left as it was and no ".part" file remains.
// `status` is the reply's, 0 when none came. A ".part" file that can't be written is logged;
// `refusal`, when given, gets the errno of a refused write.
PictureSave downloadToFile(online::HttpSession& session, const std::string& url,
                           const std::string& path, int32_t& status, int* refusal = nullptr);

// directory + "/" + artName + " - " + kind + ".txt".
std::string thumbListCachePath(const std::string& directory, const ScrapeJob& job,
                               const std::string& kind);
// Creates every folder of an sdmc:/ path, the last one included; results are not tested.
void makeDirs(const std::string& path);
// The art name with every space turned into '_'.
std::string thumbRepositoryName(const std::string& artName);

extern const long thumbListFreshSeconds;  // 2,592,000: 30 days
// Time-outs of the picture requests: a picture and the two list requests.
extern const long pictureTimeoutSeconds;    // 25
extern const long proxyListTimeoutSeconds;  // 60
extern const long treeListTimeoutSeconds;   // 90

}  // namespace tools
