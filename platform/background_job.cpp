/*
 * Runs one body at a time on a worker thread, sharing its progress through atomics and its message
 * under a mutex. Once start() has claimed `busy`, the starter polls the rest.
 */
#include "platform/background_job.h"

#include <system_error>
#include <utility>

namespace platform {

BackgroundJob::~BackgroundJob() {
    stop();
    join();
}

bool BackgroundJob::start(std::function<void()> body, int32_t steps) {
    if (busy.exchange(true)) return false;
    // The last worker may still be returning after it cleared `busy`, and assigning to a joinable
    // std::thread would terminate the program.
    if (worker_.joinable()) worker_.join();
    stopRequested = false;
    done = 0;
    total = steps;
    setMessage("");
    try {
        worker_ = std::thread([this, body = std::move(body)] {
            body();
            busy = false;
            finished = true;
        });
    } catch (const std::system_error&) {
        // Without this, every later start() would be refused.
        busy = false;
        return false;
    }
    return true;
}

void BackgroundJob::stop() {
    stopRequested = true;
}

void BackgroundJob::join() {
    if (worker_.joinable()) worker_.join();
}

bool BackgroundJob::takeFinished() {
    return finished.exchange(false);
}

float BackgroundJob::fraction() const {
    const int32_t steps = total.load();
    if (steps <= 0) return 0.0f;
    return static_cast<float>(done.load()) / static_cast<float>(steps);
}

std::string BackgroundJob::message() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return message_;
}

void BackgroundJob::setMessage(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    message_ = text;
}

}  // namespace platform
