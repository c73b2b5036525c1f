#pragma once
// The one shape of every background job of the program (box art, library check, name check,
// backups, cloud saves, the account, the Store, the self-update, the RetroAchievements sign-in):
// one worker thread at a time, started from the UI thread, that the frame loop polls and never
// waits for.
//
// start() sets `busy` before the thread exists; the worker clears `busy` before it raises
// `finished`, so whoever exchanges `finished` with false sees `busy` false and the job's
// message published. stop() only asks: the body checks `stopRequested` (or hands it to its
// transfers) and returns. The destructor asks and joins, so a job is joined on shut-down
// whatever ends the session.
//
// The owning classes keep the names their users know (a scraper's `running`, a check's
// `ready`, the Store's `busy`) as references to these members.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class BackgroundJob {
public:
    std::atomic<bool> busy{false};           // from start() until the body has returned
    std::atomic<bool> stopRequested{false};  // the body ends at its next check
    std::atomic<bool> finished{false};       // raised when a body returns; the UI takes it
    std::atomic<int32_t> done{0};            // progress: steps done of `total`
    std::atomic<int32_t> total{0};           // 0 while the number of steps is unknown

    BackgroundJob() = default;
    ~BackgroundJob();  // stop() and join()
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // False, and nothing done, while a job is busy. Otherwise joins the last worker, clears
    // `stopRequested`, `done` and the message, sets `total` to `steps` (0: not known yet), sets
    // `busy` and runs the body on a new worker. False as well (with `busy` cleared again) when
    // no thread can be made.
    bool start(std::function<void()> body, int32_t steps = 0);
    // Asks the running body to end; returns at once.
    void stop();
    // Waits for the worker when there is one. Never called by the frame loop while busy.
    void join();
    // Whether a job ended since the last call: `finished` exchanged with false.
    bool takeFinished();
    // done / total, 0 while the total is unknown.
    float fraction() const;

    // Any thread.
    std::string message() const;
    void setMessage(const std::string& text);

private:
    std::thread worker_;
    mutable std::mutex mutex_;  // guards message_
    std::string message_;
};

}  // namespace platform
