/*
 * Takes a snapshot of the main thread's call stack from another thread: a signal is sent to it,
 * and the handler records the interrupted stack. The sampler must be installed first, or each
 * request returns -1. sampleState decides who may touch the shared array, and the semaphore wakes
 * the requester once the frames are stored.
 */
#include "platform/main_thread_sample.h"

#include <semaphore.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "platform/stack_trace.h"
#include "platform/stages.h"

namespace platform {

namespace {

// glibc keeps the first real-time signals for itself; SIGRTMIN already accounts for that.
int sampleSignal() {
    return SIGRTMIN + 7;
}

// The requester sets kRequested, the handler moves on to kCapturing and kCaptured, and the
// requester returns to kIdle after copying.
enum SampleState : int { kIdle, kRequested, kCapturing, kCaptured };

std::atomic<int> sampleState{kIdle};
std::atomic<bool> samplerInstalled{false};
uintptr_t sampleIps[kMaxStackFrames];
std::atomic<int> sampleCount{0};
sem_t sampleDone;

void onSampleSignal(int, siginfo_t*, void* context) {
    const int savedErrno = errno;
    int expected = kRequested;
    // A signal that arrives after its request was withdrawn finds kIdle and leaves the array
    // alone.
    if (sampleState.compare_exchange_strong(expected, kCapturing)) {
        sampleCount.store(captureSignalStack(context, sampleIps, kMaxStackFrames));
        sampleState.store(kCaptured);
        sem_post(&sampleDone);
    }
    // The interrupted code may be about to read errno from its own failed call.
    errno = savedErrno;
}

bool waitCaptured(const struct timespec& deadline) {
    // The deadline is an absolute time, so a retry after EINTR doesn't lengthen the wait.
    while (sem_clockwait(&sampleDone, CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

void installMainThreadSampler() {
    if (samplerInstalled.load()) return;
    sem_init(&sampleDone, 0, 0);
    struct sigaction action = {};
    action.sa_sigaction = onSampleSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(sampleSignal(), &action, nullptr) == 0) samplerInstalled.store(true);
}

int sampleMainThread(uintptr_t* ips, int maxFrames) {
    const uint32_t tid = mainThreadId.load();
    if (tid == 0 || !samplerInstalled.load()) return -1;
    // A capture that outlived an earlier wait is still writing the shared array.
    if (sampleState.load() == kCapturing) return -1;
    // Drains a post left by a capture that finished after its requester gave up; it would end the
    // next wait too early.
    while (sem_trywait(&sampleDone) == 0) {
    }
    sampleState.store(kRequested);
    if (syscall(SYS_tgkill, getpid(), static_cast<pid_t>(tid), sampleSignal()) != 0) {
        sampleState.store(kIdle);
        return -1;
    }
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += 1;
    if (!waitCaptured(deadline)) {
        int expected = kRequested;
        // The handler never started (signal blocked, thread stuck in the kernel): withdraw.
        if (sampleState.compare_exchange_strong(expected, kIdle)) return -1;
        // The withdrawal failed, so the handler is already at work and gets one more second.
        deadline.tv_sec += 1;
        if (!waitCaptured(deadline)) return -1;
    }
    if (sampleState.load() != kCaptured) return -1;
    int count = sampleCount.load();
    if (count > maxFrames) count = maxFrames;
    for (int i = 0; i < count; ++i) ips[i] = sampleIps[i];
    sampleState.store(kIdle);
    return count;
}

}  // namespace platform
