// Box art on a full disk (a file size limit stands in for it), on a data folder mounted
// read-only and on one its user may not write to: the run ends at the first write the system
// refuses, asks for no picture again, leaves no partial file, and says why.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/linux/refused_writes.h"
#include "tests/support/thumb_server.h"
#include "tools/box_art_requests.h"
#include "tools/scraper.h"

namespace {

using thumbtest::proxyListTarget;
using thumbtest::rawTarget;
using tools::ScrapeCut;
using tools::ScrapeJob;

// GoogleTest builds a new fixture for each test, so scraper_ starts fresh per test but is shared
// by the cases a test loops over. What one case leaves in it, in the cache folder or in memory has
// to be reset before the next.
class ScraperFullDiskTest : public thumbtest::ThumbTest {
protected:
    void SetUp() override {
        ThumbTest::SetUp();
        // Made before any refusal is in force: the jobs save into this folder, and the
        // directory_iterator in coverFiles() throws if it is missing.
        std::filesystem::create_directories(data() + "/roms/gb/covers");
        scraper_.retryPauseMs = 1;
    }
    // Returns the names of whatever lies in the covers folder, partial files included, in no set
    // order. An empty result therefore shows that neither a finished picture nor a leftover
    // remains.
    std::vector<std::string> coverFiles() const {
        std::vector<std::string> names;
        for (const auto& file : std::filesystem::directory_iterator(data() + "/roms/gb/covers")) {
            names.push_back(file.path().filename().string());
        }
        return names;
    }

    tools::Scraper scraper_;
};

TEST_F(ScraperFullDiskTest, TheRunEndsAtTheFirstRefusedWriteAndAsksForNothingAgain) {
    const std::string list =
        "Named_Boxarts/A (USA)\nNamed_Boxarts/B (USA)\nNamed_Boxarts/C (USA)\n";
    // Past the write buffer, so that the refusal comes while the picture arrives rather than
    // as its file closes.
    const std::string large = pngBytes_ + std::string(256 << 10, 'x');
    // The field asked holds the exact requests expected. With the list cached that is A's picture
    // alone; without it, the list itself, whose refused cache write ends the run before a picture
    // is requested.
    struct Case {
        const char* what;
        bool listCached;
        std::string picture;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"a picture whose bytes reach the disk as it closes",
         true,
         pngBytes_,
         {rawTarget("Named_Boxarts", "A%20%28USA%29")}},
        {"a picture refused while it arrives",
         true,
         large,
         {rawTarget("Named_Boxarts", "A%20%28USA%29")}},
        {"the list's cache", false, pngBytes_, {proxyListTarget}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both the cache on disk and the one in memory go, or a list kept from an earlier case
        // could spare the third case its request.
        std::filesystem::remove_all(data() + "/config/quorvex/cache");
        tools::forgetScrapeCaches();
        std::map<std::string, thumbtest::Reply> replies = {
            {proxyListTarget, {200, "text/plain", list}}};
        for (const char* name : {"A%20%28USA%29", "B%20%28USA%29", "C%20%28USA%29"}) {
            replies[rawTarget("Named_Boxarts", name)] = thumbtest::picture(c.picture);
        }
        auto server = serve(replies);
        // Written before the limit starts: these 24 bytes would not fit in its 16.
        if (c.listCached)
            qxtest::writeFile(listCache("Named_Boxarts"), "A (USA)\nB (USA)\nC (USA)\n");
        std::vector<ScrapeJob> jobs;
        for (const char* title : {"A", "B", "C"}) {
            jobs.push_back({thumbtest::artName, title,
                            std::string("sdmc:/roms/gb/covers/") + title + ".png",
                            "Named_Boxarts"});
        }
        {
            // The block ties the limit to the run. join() waits for the run to end, so its writes
            // fall under the 16 bytes, and the limit is gone before the next case writes its own
            // files.
            qxtest::FileSizeLimit limit(16);
            scraper_.start(jobs, "Game Boy", false);
            scraper_.join();
        }
        // Reads the flag and clears it, so the next case can't pass on this one's result.
        EXPECT_TRUE(scraper_.finished.exchange(false));
        EXPECT_EQ(scraper_.cut, ScrapeCut::refusedWrite);
        // EFBIG is the system's error for a write beyond the file size limit; a disk that is
        // really full gives ENOSPC.
        EXPECT_EQ(scraper_.refusedWrite, EFBIG);
        // The job whose write was refused enters none of the counts, not even the failures.
        EXPECT_EQ(scraper_.processed, 0);
        EXPECT_EQ(scraper_.found, 0);
        EXPECT_EQ(scraper_.failed, 0);
        EXPECT_EQ(server->targets(), c.asked);
        // GoogleTest evaluates the streamed text only on failure, when there is a first name, so
        // front() is not called on an empty list.
        EXPECT_TRUE(coverFiles().empty()) << coverFiles().front();
        EXPECT_FALSE(qxtest::pathExists(data() + "/config/quorvex/cache/boxart-retry.tsv"));
        for (const char* kind : {"Named_Boxarts", "Named_Snaps", "Named_Titles"}) {
            EXPECT_FALSE(qxtest::pathExists(listCache(kind) + ".part")) << kind;
        }
    }
}

TEST_F(ScraperFullDiskTest, ADataFolderThatRefusesWritesEndsTheRunAtOnceAndSaysWhy) {
    const std::string list = "Named_Boxarts/A (USA)\nNamed_Boxarts/B (USA)\n";
    // The field error is the errno the scraper must keep, and told is the message made from it:
    // EROFS names the read-only folder, EACCES the missing permission.
    struct Case {
        const char* what;
        qxtest::Refusal refusal;
        bool listCached;
        std::vector<std::string> asked;
        int error;
        const char* told;
    };
    const char* const readOnly = "Box art stopped: the data folder is read-only";
    const char* const denied = "Box art stopped: permission denied";
    const qxtest::Refusal mount = qxtest::Refusal::readOnlyMount;
    const qxtest::Refusal bits = qxtest::Refusal::noWriteBits;
    const Case cases[] = {
        // The picture's ".part" file can't be made: nothing is asked for.
        {"read-only, the list cached", mount, true, {}, EROFS, readOnly},
        {"read-only, the list's cache", mount, false, {proxyListTarget}, EROFS, readOnly},
        {"unwritable, the list cached", bits, true, {}, EACCES, denied},
        {"unwritable, the list's cache", bits, false, {proxyListTarget}, EACCES, denied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(data() + "/config/quorvex/cache");
        tools::forgetScrapeCaches();
        auto server =
            serve({{proxyListTarget, {200, "text/plain", list}},
                   {rawTarget("Named_Boxarts", "A%20%28USA%29"), thumbtest::picture(pngBytes_)},
                   {rawTarget("Named_Boxarts", "B%20%28USA%29"), thumbtest::picture(pngBytes_)}});
        // The cached list has to be in place before the folder starts refusing writes.
        if (c.listCached) qxtest::writeFile(listCache("Named_Boxarts"), "A (USA)\nB (USA)\n");
        std::vector<ScrapeJob> jobs;
        for (const char* title : {"A", "B"}) {
            jobs.push_back({thumbtest::artName, title,
                            std::string("sdmc:/roms/gb/covers/") + title + ".png",
                            "Named_Boxarts"});
        }
        {
            qxtest::RefusedWrites refused(c.refusal, data());
            // GTEST_SKIP returns from the test body, so a case that can't be set up on this
            // machine also skips the ones after it. A refusal that doesn't hold fails the test
            // instead, as the run would then prove nothing.
            if (refused.skipped()) GTEST_SKIP() << refused.why();
            ASSERT_TRUE(refused.held()) << refused.why();
            scraper_.start(jobs, "Game Boy", false);
            scraper_.join();
        }
        EXPECT_TRUE(scraper_.finished.exchange(false));
        EXPECT_EQ(scraper_.cut, ScrapeCut::refusedWrite);
        EXPECT_EQ(scraper_.refusedWrite, c.error);
        EXPECT_EQ(scraper_.processed, 0);
        EXPECT_EQ(scraper_.failed, 0);
        EXPECT_EQ(server->targets(), c.asked);
        // Feeds the scraper's own counts and errno to the message, so the test covers the whole
        // way from the refused write to the text shown.
        EXPECT_EQ(tools::boxArtDoneMessage(scraper_.found, scraper_.total, scraper_.missCounts(),
                                           false, scraper_.cut, scraper_.refusedWrite),
                  c.told);
        EXPECT_TRUE(coverFiles().empty()) << coverFiles().front();
        EXPECT_FALSE(qxtest::pathExists(data() + "/config/quorvex/cache/boxart-retry.tsv"));
    }
}

}  // namespace
