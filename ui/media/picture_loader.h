#pragma once
// The process-wide picture loader: one worker thread that decodes and reduces pictures asked for
// by key, so that the interface never waits for the disk. The interface turns the finished
// surfaces into textures itself (see picture_cache.h).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct SDL_Surface;

namespace ui {

struct PictureJob {
    std::string key;
    std::vector<std::string> candidates;  // paths tried in this order
};

struct PictureResult {
    std::string key;
    SDL_Surface* surface = nullptr;  // owned until uploaded or freed; null = no picture
};

struct PictureLoader {
    // Starts the worker; does nothing while one exists (each UI session starts its own after
    // the previous one was joined).
    void start();
    // Queues the key once: nothing happens while it is pending (queued, decoding or cached).
    void request(const std::string& key, std::vector<std::string> candidates);
    // Drops queued jobs, pending keys and finished results; a decode running now is dropped
    // when it finishes.
    void clear();
    // The worker's loop; leaves when stopped, queued jobs staying queued.
    void run();
    // The session's shut-down: stop under the mutex, wake every waiter, join the worker.
    void stopAndJoin();

    // For the interface thread: up to `most` finished results in the order they finished.
    std::vector<PictureResult> takeResults(size_t most);
    // For the cache eviction: the key may be requested again.
    void forget(const std::string& key);
    // Jobs waiting in the queue (not counting one being decoded).
    size_t queuedJobs();

    ~PictureLoader();

    // Touched only under `mutex`, except `thread` (the interface thread alone starts and joins).
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<PictureJob> jobs;
    std::vector<PictureResult> results;
    std::set<std::string> pending;
    bool stop = false;
    int32_t generation = 0;

    // Test seam: when set, the worker calls it with each job it has taken, before decoding it,
    // so that a test can hold a decode at a known point.
    std::function<void(const PictureJob&)> beforeDecode;
};

// Process-wide: each session starts the worker after its window opens and App::shutdown stops
// and joins it, while the object stays, so that the picture cache's functions reach it without
// an App.
extern PictureLoader pictureLoader;

}  // namespace ui
