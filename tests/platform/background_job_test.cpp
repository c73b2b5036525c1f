/*
 * Checks the life of a job that runs a body on another thread: busy while it runs, finished
 * exactly once, clean at the next start, and stopped and joined by its destructor. A gate holds
 * the body at a known point, so the checks don't depend on timing.
 */
#include "platform/background_job.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// Holds a body at a known point until the test opens it.
struct Gate {
    std::mutex mutex;
    // Serves both directions, the body's arrival and the test's release, so each side waits for
    // its own flag under the mutex. The flags stay set, so it doesn't matter which side comes
    // first.
    std::condition_variable changed;
    bool open = false;
    bool reached = false;

    void wait() {
        std::unique_lock<std::mutex> lock(mutex);
        reached = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void waitUntilReached() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return reached; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

TEST(BackgroundJob, AJobIsBusyUntilItsBodyReturnsAndEndsOnceWithItsMessage) {
    platform::BackgroundJob job;
    Gate gate;
    ASSERT_TRUE(job.start(
        [&] {
            job.done = 1;
            gate.wait();
            job.setMessage("Backed up 4 files");
        },
        4));
    gate.waitUntilReached();
    EXPECT_TRUE(job.busy);
    // One step done of the four given to start() is 0.25.
    EXPECT_FLOAT_EQ(job.fraction(), 0.25f);
    EXPECT_FALSE(job.start([] {})) << "a second job while one is busy";
    EXPECT_FALSE(job.takeFinished());
    gate.release();
    // Opening the gate only lets the body go on; after the join its message and busy flag are
    // settled.
    job.join();
    EXPECT_FALSE(job.busy);
    EXPECT_TRUE(job.takeFinished());
    EXPECT_FALSE(job.takeFinished()) << "taken once";
    EXPECT_EQ(job.message(), "Backed up 4 files");

    // The next job starts clean.
    job.stop();
    ASSERT_TRUE(job.start([] {}));
    job.join();
    EXPECT_FALSE(job.stopRequested);
    EXPECT_EQ(job.done, 0);
    EXPECT_EQ(job.total, 0);
    EXPECT_EQ(job.message(), "");
    EXPECT_TRUE(job.takeFinished());
}

TEST(BackgroundJob, StopAsksTheBodyAndTheDestructorJoinsIt) {
    // Declared before the job's scope, as the body still writes to it while the destructor waits.
    std::atomic<bool> ended{false};
    Gate gate;
    {
        platform::BackgroundJob job;
        ASSERT_TRUE(job.start([&] {
            gate.wait();
            while (!job.stopRequested) std::this_thread::yield();
            ended = true;
        }));
        gate.waitUntilReached();
        gate.release();
        // Leaving the scope stops and joins the job that is waiting for its stop.
    }
    EXPECT_TRUE(ended);
}

}  // namespace
