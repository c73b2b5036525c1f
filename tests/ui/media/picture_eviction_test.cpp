// The picture cache's bounded eviction pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>

#include "ui/media/picture_eviction.h"
#include "ui/media/picture_loader.h"

namespace {

using namespace ui;

std::string keyOf(int i) {
    char key[16];
    std::snprintf(key, sizeof key, "k%04d", i);
    return key;
}

PictureCache cacheOf(int entries, int32_t stamp) {
    PictureCache cache;
    for (int i = 0; i < entries; ++i) cache[keyOf(i)] = PictureCacheEntry{nullptr, stamp};
    return cache;
}

TEST(PictureEviction, RecentlyDrawnPicturesStay) {
    PictureCache cache = cacheOf(161, 1000);
    std::string cursor;
    // Drawn within the last 300 frames: nothing goes, however full the cache.
    evictPictures(cache, 1300, cursor);
    EXPECT_EQ(cache.size(), 161u);
    // At most 32 visited: the pass stops 32 entries on.
    EXPECT_EQ(cursor, keyOf(32));
    evictPictures(cache, 1300, cursor);
    EXPECT_EQ(cursor, keyOf(64));
}

TEST(PictureEviction, AtMost32VisitedAFrameResumingAtTheCursor) {
    PictureCache cache = cacheOf(200, 0);
    cache[keyOf(5)].stamp = 990;  // drawn lately: passed over
    {
        std::lock_guard<std::mutex> lock(pictureLoader.mutex);
        pictureLoader.pending.insert(keyOf(0));
        pictureLoader.pending.insert(keyOf(5));
    }
    std::string cursor;
    evictPictures(cache, 1000, cursor);
    EXPECT_EQ(cache.size(), 169u);  // 32 visited, one of them kept
    EXPECT_EQ(cache.count(keyOf(0)), 0u);
    EXPECT_EQ(cache.count(keyOf(5)), 1u);
    EXPECT_EQ(cursor, keyOf(32));
    {
        // An evicted key may be asked for again; a kept one stays pending.
        std::lock_guard<std::mutex> lock(pictureLoader.mutex);
        EXPECT_EQ(pictureLoader.pending.count(keyOf(0)), 0u);
        EXPECT_EQ(pictureLoader.pending.count(keyOf(5)), 1u);
        pictureLoader.pending.clear();
    }

    // The next pass goes on from the cursor and stops once 160 are left.
    evictPictures(cache, 1000, cursor);
    EXPECT_EQ(cache.size(), 160u);
    EXPECT_EQ(cache.begin()->first, keyOf(5));
    EXPECT_EQ(cursor, keyOf(41));

    // At or under the limit nothing is visited.
    evictPictures(cache, 5000, cursor);
    EXPECT_EQ(cache.size(), 160u);
    EXPECT_EQ(cursor, keyOf(41));
}

TEST(PictureEviction, ThePassWrapsAtTheEnd) {
    PictureCache cache = cacheOf(170, 0);
    std::string cursor = keyOf(165);
    evictPictures(cache, 1000, cursor);
    EXPECT_EQ(cache.size(), 160u);
    // k0165 to k0169, then from the start k0000 to k0004.
    EXPECT_EQ(cache.count(keyOf(169)), 0u);
    EXPECT_EQ(cache.count(keyOf(4)), 0u);
    EXPECT_EQ(cache.count(keyOf(5)), 1u);
    EXPECT_EQ(cursor, keyOf(5));
}

}  // namespace
