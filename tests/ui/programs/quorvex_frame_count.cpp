// The program as main builds it, logging "frames presented: <n>" each time another 30 frames
// have been presented, so that end-to-end tests see the frames go on while a job waits.
#include "platform/log.h"
#include "platform/program_entry.h"
#include "platform/stages.h"
#include "ui/session/frame_loop.h"
#include "ui/session/session_calls.h"

int main(int argc, char** argv) {
    ui::setFrameHookForTest([](ui::App&) {
        static uint32_t logged = 0;
        const uint32_t frames = platform::frameCount.load();
        if (frames / 30 == logged / 30) return;
        logged = frames;
        platform::logLine("frames presented: %u", frames);
    });
    return platform::programEntry(argc, argv, ui::sessionCalls());
}
