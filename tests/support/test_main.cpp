// The main of every test program: tests draw with SDL's dummy video driver and play through
// its dummy audio driver unless the environment asks for others, so a test never needs a
// display or a sound server (and never starts one, as the PulseAudio client would).
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
