/*
 * Carries pictures from a request through a worker thread and back: request queues a job, run
 * decodes it with the mutex released, and takeResults hands the surfaces over to the caller, who
 * then owns them. A key stays in `pending` after its result is taken, until forget or clear
 * removes it, so a picture already delivered is not decoded again.
 */
#include "ui/media/picture_loader.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <system_error>

#include "platform/log.h"
#include "ui/media/picture_decode.h"

namespace ui {

PictureLoader pictureLoader;

void PictureLoader::start() {
    if (thread.joinable()) return;
    {
        // A stop left from the last stopAndJoin would make the new worker return at once.
        std::lock_guard lock(mutex);
        stop = false;
    }
    try {
        thread = std::thread([this] {
            run();
            // SDL keeps its error text per thread and frees it by itself only for threads it
            // made; each session's worker would leave it behind.
            SDL_TLSCleanup();
        });
    } catch (const std::system_error& error) {
        platform::logLine("picture loader thread failed to start: %s", error.what());
    }
}

void PictureLoader::request(const std::string& key, std::vector<std::string> candidates) {
    {
        std::lock_guard lock(mutex);
        if (!pending.insert(key).second) return;
        jobs.push_back(PictureJob{key, std::move(candidates)});
    }
    wake.notify_one();
}

void PictureLoader::clear() {
    std::lock_guard lock(mutex);
    // A decode under way holds the old number, so run sees the difference and frees its surface
    // instead of adding it to the emptied results.
    ++generation;
    jobs.clear();
    pending.clear();
    for (PictureResult& result : results) {
        if (result.surface) SDL_FreeSurface(result.surface);
    }
    results.clear();
}

void PictureLoader::run() {
    using namespace std::chrono_literals;
    for (;;) {
        PictureJob job;
        int32_t jobGeneration;
        {
            std::unique_lock lock(mutex);
            // The condition is tested before sleeping, so jobs queued while no worker ran are
            // taken without a new wake.
            wake.wait(lock, [this] { return stop || !jobs.empty(); });
            if (stop) return;
            job = std::move(jobs.front());
            jobs.pop_front();
            jobGeneration = generation;
        }
        if (beforeDecode) beforeDecode(job);
        SDL_Surface* surface = decodePicture(job.candidates);
        {
            std::lock_guard lock(mutex);
            if (generation == jobGeneration) {
                // A failed decode is delivered too, as a null surface; its key stays pending, so
                // it is not retried until forgotten or cleared.
                results.push_back(PictureResult{std::move(job.key), surface});
                surface = nullptr;
            }
        }
        // A clear came while decoding: the picture belongs to a library that no longer is.
        if (surface) SDL_FreeSurface(surface);
        // Leaves processor time to the interface while a screen full of covers decodes.
        std::this_thread::sleep_for(5ms);
    }
}

void PictureLoader::stopAndJoin() {
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
}

std::vector<PictureResult> PictureLoader::takeResults(size_t most) {
    std::lock_guard lock(mutex);
    const size_t count = std::min(most, results.size());
    std::vector<PictureResult> taken(std::make_move_iterator(results.begin()),
                                     std::make_move_iterator(results.begin() + count));
    results.erase(results.begin(), results.begin() + count);
    return taken;
}

void PictureLoader::forget(const std::string& key) {
    std::lock_guard lock(mutex);
    pending.erase(key);
}

size_t PictureLoader::queuedJobs() {
    std::lock_guard lock(mutex);
    return jobs.size();
}

PictureLoader::~PictureLoader() {
    // Joining first lets a last decode add its result, which clear then frees.
    stopAndJoin();
    clear();
}

}  // namespace ui
