#pragma once
// The interface sounds (move, select, back) and the current theme's looping music.
#include <array>
#include <cstdint>
#include <vector>

#include "ui/media/theme.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace ui {

// The interface sounds, in the order of the theme's soundMove, soundSelect and soundBack.
enum class Sound : int32_t { Move = 0, Select = 1, Back = 2 };

// One synthesised interface tone.
struct ToneSpec {
    float startHz;
    float endHz;
    int lengthMs;
    float gain;
    int frames;  // lengthMs x 48 frames
};
// By Sound.
inline constexpr std::array<ToneSpec, 3> toneSpecs = {{
    {1900.0f, 1700.0f, 28, 0.16f, 1344},
    {880.0f, 1320.0f, 90, 0.22f, 4320},
    {700.0f, 440.0f, 90, 0.2f, 4320},
}};
// Frames per second of the tones and of the device.
constexpr int audioRate = 48000;

// Interleaved stereo 16-bit samples (left and right equal): a linear sweep from startHz to
// endHz that decays as exp(-5t) and ramps up over its first millisecond.
std::vector<int16_t> synthTone(float startHz, float endHz, int lengthMs, float gain);

// Lives for one UI session; every call comes from the UI thread. Without an audio device every
// operation does nothing.
class Audio {
public:
    Audio() = default;
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Starts SDL's audio, opens the device and builds the tones; false (logged) when there
    // is no usable device.
    bool init();
    // Replaces the theme sounds and music with the theme's, sets the music volume and starts
    // the music when it is switched on.
    void loadTheme(const Theme& theme);
    // Records the music switch and fades the music out (400 ms) or in (800 ms).
    void setMusic(bool on);
    // Plays the sound on the first free channel; dropped when all are busy.
    void play(Sound sound);
    // Halts and releases the theme music and sounds.
    void freeTheme();
    // Releases everything, closes the device and stops SDL's audio.
    void shutdown();

    bool initialised = false;
    bool soundsOn = true;
    bool musicOn = true;
    Mix_Music* music = nullptr;
    std::array<Mix_Chunk*, 3> themeSounds{};  // by Sound
    std::array<Mix_Chunk*, 3> tones{};        // by Sound
    // Each tone chunk plays straight from its buffer, so a buffer lives as long as its chunk.
    std::array<std::vector<int16_t>, 3> toneSamples;
    int musicVolume = 45;
};

}  // namespace ui
