#include "ui/media/picture_loader.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"
#include "tests/support/waits.h"
#include "tests/ui/media/picture_fixtures.h"
#include "ui/media/picture_cache.h"

namespace {

using namespace ui;

using namespace std::chrono_literals;

constexpr qxtest::Rgba kColour{30, 160, 90, 255};
const std::string kRoms = "sdmc:/roms/nes";

// A session's view of the loader: a running worker, a software renderer and the cache.
class PictureLoaderTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        target_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        renderer_ = SDL_CreateSoftwareRenderer(target_);
        ASSERT_NE(renderer_, nullptr) << SDL_GetError();
        pictureLoader.start();
    }
    void TearDown() override {
        pictureLoader.stopAndJoin();
        pictureLoader.beforeDecode = nullptr;
        clearPictureCache(cache_);
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(target_);
        SDL_Quit();
        FoldersTest::TearDown();
    }

    std::string cover(const std::string& title) { return data() + "/roms/nes/covers/" + title; }

    // Waits (generously) until the worker has handed in `count` results.
    void waitForResults(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + qxtest::kWaitLimit;
        for (;;) {
            {
                std::lock_guard lock(pictureLoader.mutex);
                if (pictureLoader.results.size() >= count) return;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no " << count << " results";
            std::this_thread::sleep_for(2ms);
        }
    }

    // Asks for every cover, lets them decode and uploads them all.
    void loadCovers(const std::vector<std::string>& titles) {
        for (const std::string& title : titles) {
            EXPECT_EQ(gameImage(cache_, frame_, kRoms, title, "covers"), nullptr) << title;
        }
        waitForResults(titles.size());
        while (cache_.size() < titles.size()) uploadPictures(cache_, renderer_, ++frame_);
    }

    // The size of the cover's texture as gameImage gives it at `frame`; 0 x 0 for none.
    std::pair<int, int> shownSize(const std::string& title, int32_t frame) {
        SDL_Texture* texture = gameImage(cache_, frame, kRoms, title, "covers");
        int width = 0, height = 0;
        if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
        return {width, height};
    }

    SDL_Surface* target_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    PictureCache cache_;
    int32_t frame_ = 0;
};

TEST_F(PictureLoaderTest, CandidatesAndUnusablePicturesEndAsTexturesOrRememberedNulls) {
    qxtest::writePicture(cover("Jpeg Only.jpg"), 300, 200, kColour);
    qxtest::writePicture(cover("Both.png"), 200, 100, kColour);
    qxtest::writePicture(cover("Both.jpg"), 300, 200, kColour);
    qxtest::writePicture(cover("Tall.png"), 1000, 1500, kColour);
    qxtest::writeFile(cover("Broken.png"), "\x89PNG\r\n\x1A\n but nothing more");
    qxtest::writePicture(cover("Broken.jpg"), 300, 200, kColour);
    qxtest::writePicture(data() + "/full.png", 300, 200, kColour);
    const std::string full = qxtest::readFile(data() + "/full.png");
    qxtest::writeFile(cover("Truncated.png"), full.substr(0, full.size() / 2));
    qxtest::writeFile(cover("Huge.png"), qxtest::pngDeclaring(200000, 200000));

    loadCovers({"Jpeg Only", "Both", "Tall", "Broken", "Truncated", "Huge", "Missing"});

    struct Expected {
        const char* title;
        int width, height;  // 0 = remembered as no picture
    };
    const Expected expected[] = {{"Jpeg Only", 300, 200}, {"Both", 200, 100},  {"Tall", 320, 480},
                                 {"Broken", 0, 0},        {"Truncated", 0, 0}, {"Huge", 0, 0},
                                 {"Missing", 0, 0}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.title);
        const std::string key = gamePictureKey(kRoms, "covers", e.title);
        ASSERT_EQ(cache_.count(key), 1u);
        EXPECT_EQ(shownSize(e.title, 1000), std::make_pair(e.width, e.height));
        EXPECT_EQ(cache_[key].stamp, 1000);
    }
    // Cached answers, nulls included, are not asked for again.
    EXPECT_EQ(pictureLoader.queuedJobs(), 0u);
    std::lock_guard lock(pictureLoader.mutex);
    EXPECT_TRUE(pictureLoader.results.empty());
}

// A cover is looked for under every ending this edition decodes, the first one found winning:
// a BMP in both, a WebP on Linux alone (the Windows edition's picture library has no WebP).
TEST_F(PictureLoaderTest, CoversUnderEachEndingThisEditionDecodesShow) {
    qxtest::writePicture(cover("Bitmap.bmp"), 40, 30, kColour);
    qxtest::writePicture(cover("Both.png"), 20, 10, kColour);
    qxtest::writePicture(cover("Both.bmp"), 40, 30, kColour);
    const qxtest::ChildResult made =
        qxtest::runChild({"/usr/bin/convert", "-size", "50x20", "xc:#1EA05A", cover("Web.webp")});
    ASSERT_TRUE(made.exited && made.exitCode == 0) << made.output;
    std::filesystem::copy_file(cover("Web.webp"), cover("Named Web.png"));

    loadCovers({"Bitmap", "Both", "Web", "Named Web"});
#ifdef _WIN32
    const int webWidth = 0;
#else
    const int webWidth = 50;
#endif
    EXPECT_EQ(shownSize("Bitmap", frame_), std::make_pair(40, 30));
    EXPECT_EQ(shownSize("Both", frame_), std::make_pair(20, 10));
    EXPECT_EQ(shownSize("Web", frame_), std::make_pair(webWidth, webWidth / 50 * 20));
    EXPECT_EQ(shownSize("Named Web", frame_), std::make_pair(webWidth, webWidth / 50 * 20));
}

TEST_F(PictureLoaderTest, KeyIsQueuedOnceUntilEvicted) {
    pictureLoader.stopAndJoin();  // keep the jobs in the queue to count them
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(gameImage(cache_, frame, kRoms, "Missing", "covers"), nullptr);
        EXPECT_EQ(stateThumbnail(cache_, frame, ""), nullptr);
    }
    EXPECT_EQ(pictureLoader.queuedJobs(), 1u);

    // A new session's worker takes the queued job; the answer is a remembered null.
    pictureLoader.start();
    waitForResults(1);
    uploadPictures(cache_, renderer_, ++frame_);
    const std::string key = gamePictureKey(kRoms, "covers", "Missing");
    ASSERT_EQ(cache_.count(key), 1u);
    EXPECT_EQ(gameImage(cache_, frame_, kRoms, "Missing", "covers"), nullptr);
    EXPECT_EQ(pictureLoader.queuedJobs(), 0u);

    // Evicted (entry erased, key forgotten): the picture, now present, is asked for anew.
    qxtest::writePicture(cover("Missing.png"), 40, 30, kColour);
    cache_.erase(key);
    pictureLoader.forget(key);
    EXPECT_EQ(gameImage(cache_, frame_, kRoms, "Missing", "covers"), nullptr);
    waitForResults(1);
    uploadPictures(cache_, renderer_, ++frame_);
    EXPECT_NE(gameImage(cache_, frame_, kRoms, "Missing", "covers"), nullptr);
}

TEST_F(PictureLoaderTest, AtMostTwoPicturesBecomeTexturesAFrame) {
    for (const char* title : {"One", "Two", "Three"}) {
        qxtest::writePicture(cover(title) + ".png", 50, 50, kColour);
        gameImage(cache_, frame_, kRoms, title, "covers");
    }
    waitForResults(3);
    uploadPictures(cache_, renderer_, 7);
    EXPECT_EQ(cache_.size(), 2u);
    EXPECT_NE(cache_[gamePictureKey(kRoms, "covers", "One")].texture, nullptr);
    EXPECT_NE(cache_[gamePictureKey(kRoms, "covers", "Two")].texture, nullptr);
    EXPECT_EQ(cache_[gamePictureKey(kRoms, "covers", "One")].stamp, 7);
    uploadPictures(cache_, renderer_, 8);
    EXPECT_EQ(cache_.size(), 3u);
    EXPECT_NE(cache_[gamePictureKey(kRoms, "covers", "Three")].texture, nullptr);
    EXPECT_EQ(cache_[gamePictureKey(kRoms, "covers", "Three")].stamp, 8);
    uploadPictures(cache_, renderer_, 9);  // nothing left: no change
    EXPECT_EQ(cache_.size(), 3u);
}

TEST_F(PictureLoaderTest, ResultOfADecodeRunningDuringAClearIsDropped) {
    // The worker holds before decoding the slow picture until the test lets it go, so the clear
    // certainly falls inside that job.
    std::mutex held;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
    pictureLoader.beforeDecode = [&](const PictureJob& job) {
        if (job.key != "sdmc:/states/slow.auto.bmp") return;
        std::unique_lock lock(held);
        holding = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    };
    qxtest::writePicture(data() + "/states/slow.auto.bmp", 20, 10, kColour);
    EXPECT_EQ(stateThumbnail(cache_, frame_, "sdmc:/states/slow.auto"), nullptr);
    {
        std::unique_lock lock(held);
        // Not an assertion: the worker must be let go whatever happens.
        EXPECT_TRUE(changed.wait_for(lock, qxtest::kWaitLimit, [&] { return holding; }));
    }
    clearPictureCache(cache_);
    {
        std::lock_guard lock(held);
        released = true;
    }
    changed.notify_all();

    // A job queued after the clear comes back; the late one never does.
    qxtest::writePicture(data() + "/states/good.auto.bmp", 40, 30, kColour);
    EXPECT_EQ(stateThumbnail(cache_, frame_, "sdmc:/states/good.auto"), nullptr);
    waitForResults(1);
    // One worker takes jobs in order, so a wrongly kept late result would be there by now.
    std::vector<PictureResult> results = pictureLoader.takeResults(10);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].key, "sdmc:/states/good.auto.bmp");
    ASSERT_NE(results[0].surface, nullptr);
    EXPECT_EQ(results[0].surface->w, 40);
    SDL_FreeSurface(results[0].surface);
}

TEST_F(PictureLoaderTest, ClearEmptiesLoaderAndCache) {
    qxtest::writePicture(cover("Kept.png"), 20, 20, kColour);
    loadCovers({"Kept"});
    pictureLoader.stopAndJoin();
    gameImage(cache_, frame_, kRoms, "Queued", "covers");
    int32_t generation;
    {
        std::lock_guard lock(pictureLoader.mutex);
        pictureLoader.results.push_back({"left over", qxtest::solidSurface(4, 4, kColour)});
        generation = pictureLoader.generation;
    }
    clearPictureCache(cache_);
    EXPECT_TRUE(cache_.empty());
    std::lock_guard lock(pictureLoader.mutex);
    EXPECT_TRUE(pictureLoader.jobs.empty());
    EXPECT_TRUE(pictureLoader.pending.empty());
    EXPECT_TRUE(pictureLoader.results.empty());
    EXPECT_EQ(pictureLoader.generation, generation + 1);
}

}  // namespace
