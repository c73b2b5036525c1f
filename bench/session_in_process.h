#pragma once
// The UI session loop run inside a benchmark process, as main() runs it, where its presents
// and its main thread's CPU time can be read directly: every SDL_RenderPresent of the program
// passes through the one here, which stamps the moment it returned. Include it in one source
// file of a benchmark program only.
#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/gl_counts/gl_call_counts.h"
#include "bench/session_bench.h"
#include "platform/folder_trees.h"
#include "platform/heap_policy.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/program_entry.h"
#include "platform/window.h"
#include "ui/session/session_calls.h"

namespace qxbench {

// When each present returned, in monotonic seconds, in order; written by the main thread.
struct PresentStamps {
    std::vector<double> at = std::vector<double>(1 << 18);
    std::atomic<size_t> count{0};
};
inline PresentStamps presentStamps;

}  // namespace qxbench

// The program's own presents land here rather than in SDL, which this one calls.
extern "C" void SDLCALL SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void(SDLCALL*)(SDL_Renderer*);
    static const Present sdlPresent =
        reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    sdlPresent(renderer);
    qxbench::PresentStamps& stamps = qxbench::presentStamps;
    const size_t count = stamps.count.load(std::memory_order_relaxed);
    if (count < stamps.at.size()) {
        stamps.at[count] = qxbench::monotonicSeconds();
        stamps.count.store(count + 1, std::memory_order_release);
    }
}

namespace qxbench {

// Prepares this process as the program's start-up does, on the app folder (portable mode):
// the heap's policy, the folders, the log, the shipped data copied in, the library's step;
// then the session loop can run here.
inline void startUpHere(const BenchAppFolder& folder) {
    const std::string app = folder.app.string();
    platform::keepFreedHeapMemory();
    platform::platformSetFoldersForTest(app, app);
    platform::makeFolderPath(app + "/config/quorvex/logs", 0755);
    if (platform::logFile != nullptr) std::fclose(platform::logFile);
    platform::openLog(app + "/config/quorvex/logs");
    platform::copyTreeKeep(app + "/data", app);
    ui::sessionCalls().prepareLibrary();
    platform::quitRequested = false;
}

// The session loop exactly as main() runs it: sessions until the user quits, a game run
// between two.
inline int runSessionLoopHere() {
    return platform::runSessionLoop(ui::sessionCalls());
}

// Sets the environment of a session on `display`: the x11 video driver, no sound device, no
// session bus, HOME in the folder; `softwareRenderer` as on a machine without OpenGL.
inline void setSessionEnvironment(const std::string& display, const BenchAppFolder& folder,
                                  bool softwareRenderer) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    setenv("HOME", (folder.root / "home").c_str(), 1);
    if (softwareRenderer) {
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    } else {
        unsetenv("SDL_RENDER_DRIVER");
        unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    }
}

// The renderer the session's log names ("opengl", "software", ...), "" when none yet.
inline std::string rendererOfLog(const std::string& log) {
    const size_t at = log.find("renderer: ");
    if (at == std::string::npos) return "";
    const size_t end = log.find(',', at);
    return log.substr(at + 10, end == std::string::npos ? std::string::npos : end - at - 10);
}

// The number of presents so far.
inline size_t presentsSoFar() {
    return presentStamps.count.load(std::memory_order_acquire);
}

// Waits until more than `count` presents have been made; the monotonic time at which present
// `count` (from 0) returned, < 0 after the time-out.
inline double waitForPresentAfter(size_t count, double timeoutSeconds) {
    const double deadline = monotonicSeconds() + timeoutSeconds;
    while (presentsSoFar() <= count) {
        if (monotonicSeconds() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return presentStamps.at[count];
}

// The counting OpenGL library's counts so far; all zero where SDL didn't load it
// (SDL_OPENGL_LIBRARY unset, or the software renderer in use).
inline QxGlCallCounts glCallCountsNow() {
    QxGlCallCounts counts;
    const char* library = std::getenv("SDL_OPENGL_LIBRARY");
    void* handle = library ? dlopen(library, RTLD_NOW | RTLD_NOLOAD) : nullptr;
    if (handle == nullptr) return counts;
    using Read = void (*)(QxGlCallCounts*);
    if (const auto read = reinterpret_cast<Read>(dlsym(handle, "qxGlCallCounts"))) read(&counts);
    dlclose(handle);
    return counts;
}

// What the frames of a stretch of time cost: presented frames, the main thread's CPU time
// and the whole process's (the watcher's own left out), the intervals between presents, and
// the OpenGL calls made meanwhile.
struct FrameStretch {
    uint32_t frames = 0;
    double mainCpuSeconds = 0;
    double processCpuSeconds = 0;
    std::vector<double> intervalsMs;
    QxGlCallCounts glCalls;
};

inline double processCpuSeconds() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Watches the frames presented for `seconds` on a thread of its own while the main thread
// runs the session: from one present to the first present after the time.
inline FrameStretch watchFrames(clockid_t mainThreadClock, double seconds) {
    FrameStretch stretch;
    const size_t first = presentsSoFar();
    waitForPresentAfter(first, 5);
    const double ownStart = cpuClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processStart = processCpuSeconds();
    const double mainStart = cpuClockSeconds(mainThreadClock);
    const QxGlCallCounts glStart = glCallCountsNow();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const size_t last = presentsSoFar();
    waitForPresentAfter(last, 5);
    const QxGlCallCounts glEnd = glCallCountsNow();
    stretch.glCalls = {glEnd.programSwitches - glStart.programSwitches,
                       glEnd.texturingSwitches - glStart.texturingSwitches,
                       glEnd.drawCalls - glStart.drawCalls, glEnd.vertices - glStart.vertices};
    stretch.mainCpuSeconds = cpuClockSeconds(mainThreadClock) - mainStart;
    stretch.processCpuSeconds =
        processCpuSeconds() - processStart - (cpuClockSeconds(CLOCK_THREAD_CPUTIME_ID) - ownStart);
    stretch.frames = static_cast<uint32_t>(last - first);
    for (size_t i = first + 1; i <= last; ++i) {
        stretch.intervalsMs.push_back((presentStamps.at[i] - presentStamps.at[i - 1]) * 1000);
    }
    return stretch;
}

}  // namespace qxbench
