#pragma once
// Samples the main thread's stack from another thread: a real-time signal makes the main
// thread record its own return addresses, and the caller names and logs them afterwards.
#include <cstdint>

namespace platform {

// Installs the sampling signal's handler (with SA_RESTART; a main-thread sleep such as
// nanosleep may still return early with EINTR and must be resumed by its caller).
void installMainThreadSampler();
// Up to maxFrames instruction pointers of the main thread at the moment the signal reached
// it; -1 when no main thread is recorded or it did not answer within a second.
int sampleMainThread(uintptr_t* ips, int maxFrames);
// Samples the main thread and logs its stack block with `text` in the header; logs nothing
// when the sample fails.
void logMainThreadStack(const char* text);

}  // namespace platform
