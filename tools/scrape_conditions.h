#pragma once
// What a box-art run learns as it goes of the picture servers and the disk, and when that
// ends the run before its list does: a run whose first requests reach no server would spend
// its retries on every game, and one whose files the disk refuses could save none of them.
#include <array>
#include <cstddef>
#include <cstdint>

namespace tools {

// Why a run ended before its list did, when its surroundings ended it.
enum class ScrapeCut {
    none,          // the run went through its list, or a stop request ended it
    offline,       // before any server answered, two of the sources couldn't be reached
    untrusted,     // as offline, but at least one of them was reached and couldn't be verified
    refusedWrite,  // the system refused a picture or a list cache: a full disk, a read-only
                   // folder or one the user may not write to
};

// Where the run's requests go (tools/thumbnail_sources.h).
enum class ThumbSource {
    site,       // the Quorvex thumbnail proxy: lists and pictures
    githubApi,  // GitHub's tree listings
    githubRaw,  // GitHub's raw file host: pictures
};

// What one request found of its server.
enum class ServerReach {
    answered,     // an answer came, of any kind
    unreachable,  // no connection to it could be made
    untrusted,    // it was reached and couldn't be verified: no answer is taken from it
};

// Why a job that went to the retry cache has no picture: the nearest that any of its requests
// came to one, in rising order.
enum class PictureMiss {
    stopped,           // a stop request ended it before a request told anything
    unreachable,       // no request made a connection
    untrusted,         // a server was reached and couldn't be verified
    connectionFailed,  // a connection was made and failed before an answer came
    noPicture,         // an answer came without a picture the program shows
    unsaved,           // the picture's file couldn't be made (logged)
};
inline constexpr size_t kPictureMissKinds = 6;
// Jobs that went to the retry cache, counted by PictureMiss.
using PictureMisses = std::array<int32_t, kPictureMissKinds>;

// One run's, used on its worker alone.
class ScrapeConditions {
public:
    // A request to `source` ended.
    void noteRequest(ThumbSource source, ServerReach reach);
    // A write failed with `error`: a refused write (platform::isRefusedWrite) cuts the run,
    // since no other picture could be written either; another cause is the file's own.
    void noteRefusedWrite(int error);
    ScrapeCut cut() const;
    // The errno of the write that cut the run, 0 when none did.
    int refusedWrite() const { return refusedWrite_; }

private:
    bool answered_ = false;     // some request reached its server
    uint32_t unreachable_ = 0;  // a bit per source found out of reach before any answer
    uint32_t untrusted_ = 0;    // a bit per source that couldn't be verified before any answer
    int refusedWrite_ = 0;      // the errno of the write that cut the run
};

}  // namespace tools
