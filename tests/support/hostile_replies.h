#pragma once
// Replies of a lying server for the local HTTPS servers of local_https.h: a body that never
// ends, and one that sends a byte and then holds still until the test lets it go. Both are
// counted, so that a test can tell how much the client took and when the transfer began.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace webtest {

// Sends 64 KiB blocks for as long as the client reads them, up to `safetyBytes` (so that a
// client without a cap still ends), and counts what it sent.
class EndlessBody {
public:
    explicit EndlessBody(int64_t safetyBytes = int64_t{256} << 20) : safety_(safetyBytes) {}

    void answer(httplib::Response& response, const std::string& type, const std::string& first) {
        response.set_chunked_content_provider(type, [this, first](size_t, httplib::DataSink& sink) {
            std::string block = sent() == 0 ? first : std::string();
            block.resize(64 << 10, ' ');
            if (sent() >= safety_ || !sink.write(block.data(), block.size())) {
                sink.done();
                return true;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            sent_ += static_cast<int64_t>(block.size());
            return true;
        });
    }
    int64_t sent() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }
    // True when the client went away before the safety limit.
    bool cutShort() { return sent() < safety_; }

private:
    const int64_t safety_;
    std::mutex mutex_;
    int64_t sent_ = 0;
};

// Sends `first` and then nothing until release(), or for a bounded 60 s so that a broken test
// still ends. A test waits for started() before it acts on the stalled transfer.
class StalledBody {
public:
    void answer(httplib::Response& response, const std::string& type, const std::string& first) {
        response.set_chunked_content_provider(
            type, [this, first](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) {
                    const bool written = sink.write(first.data(), first.size());
                    std::lock_guard<std::mutex> lock(mutex_);
                    ++started_;
                    changed_.notify_all();
                    return written;
                }
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
                return false;
            });
    }
    // Waits until a transfer has received its first bytes' worth; false after 60 s.
    bool awaitStarted(int count = 1) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return started_ >= count; });
    }
    int started() {
        std::lock_guard<std::mutex> lock(mutex_);
        return started_;
    }
    // Lets every held reply end; call it before the server goes.
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int started_ = 0;
    bool released_ = false;
};

}  // namespace webtest
