#pragma once
// The counts kept by the counting OpenGL library (gl_call_counts.cpp), read through
// qxGlCallCounts.
#include <cstdint>

struct QxGlCallCounts {
    uint64_t programSwitches = 0;
    uint64_t texturingSwitches = 0;
    uint64_t drawCalls = 0;
    uint64_t vertices = 0;
};
