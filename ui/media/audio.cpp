#include "ui/media/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/file_shims.h"
#include "platform/log.h"
#include "platform/path_mapping.h"
#include "platform/whole_file.h"

namespace ui {

namespace {

static_assert(std::all_of(toneSpecs.begin(), toneSpecs.end(), [](const ToneSpec& tone) {
    return tone.frames == tone.lengthMs * audioRate / 1000;
}));

constexpr int musicFadeInMs = 800;
constexpr int musicFadeOutMs = 400;
constexpr int mixingChannels = 8;
constexpr int deviceBufferFrames = 1024;

// A theme's sound, or null when the path is empty, names no regular file or doesn't load.
// A FIFO or device under that name would block the UI thread in the open.
Mix_Chunk* loadThemeSound(const std::string& path) {
    if (path.empty() || !platform::isPlainFile(path, platform::kMusicFileBytes)) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV(platform::mapPath(path).c_str());
    if (!chunk) platform::logLine("audio: can't load sound %s: %s", path.c_str(), Mix_GetError());
    return chunk;
}

Mix_Music* loadThemeMusic(const std::string& path) {
    if (path.empty()) return nullptr;
    Mix_Music* music = platform::loadMusic(path.c_str());
    if (!music) platform::logLine("audio: can't load music %s: %s", path.c_str(), Mix_GetError());
    return music;
}

}  // namespace

std::vector<int16_t> synthTone(float startHz, float endHz, int lengthMs, float gain) {
    const int frames = lengthMs * audioRate / 1000;
    std::vector<int16_t> samples(static_cast<size_t>(std::max(frames, 0)) * 2);
    const float twoPi = 6.28318530717958647692f;
    float phase = 0.0f;
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        // Advanced before the sine is taken: frame 0 already sits one step into the sweep.
        phase += (startHz + (endHz - startHz) * t) * twoPi / static_cast<float>(audioRate);
        const float ramp = std::min(static_cast<float>(i) / 48.0f, 1.0f);
        const int16_t value =
            static_cast<int16_t>(ramp * std::exp(-5.0f * t) * std::sin(phase) * gain * 32767.0f);
        samples[static_cast<size_t>(i) * 2] = value;
        samples[static_cast<size_t>(i) * 2 + 1] = value;
    }
    return samples;
}

Audio::~Audio() {
    shutdown();
}

bool Audio::init() {
    if (initialised) return true;
    // Audio starts on its own, apart from video: a machine without sound still runs the UI.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        platform::logLine("audio: no audio (%s), the session is silent", SDL_GetError());
        return false;
    }
    // No format changes allowed: the tone chunks play their buffers as they are, so the mixer
    // must run at exactly this format; SDL converts for the hardware where it must.
    if (Mix_OpenAudioDevice(audioRate, AUDIO_S16SYS, 2, deviceBufferFrames, nullptr, 0) != 0) {
        platform::logLine("audio: can't open the audio device (%s), the session is silent",
                          Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Without OGG support a theme's WAV files still play.
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
        platform::logLine("audio: no OGG decoding (%s)", Mix_GetError());
    Mix_AllocateChannels(mixingChannels);
    for (size_t i = 0; i < tones.size(); ++i) {
        const ToneSpec& tone = toneSpecs[i];
        toneSamples[i] = synthTone(tone.startHz, tone.endHz, tone.lengthMs, tone.gain);
        tones[i] = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(toneSamples[i].data()),
                                     static_cast<Uint32>(toneSamples[i].size() * sizeof(int16_t)));
    }
    initialised = true;
    return true;
}

void Audio::loadTheme(const Theme& theme) {
    if (!initialised) return;
    freeTheme();
    themeSounds[0] = loadThemeSound(theme.soundMove);
    themeSounds[1] = loadThemeSound(theme.soundSelect);
    themeSounds[2] = loadThemeSound(theme.soundBack);
    musicVolume = std::clamp(theme.musicVolume, 0, 100);
    music = loadThemeMusic(theme.music);
    Mix_VolumeMusic(musicVolume * MIX_MAX_VOLUME / 100);
    if (music && musicOn) Mix_FadeInMusic(music, -1, musicFadeInMs);
}

void Audio::setMusic(bool on) {
    musicOn = on;
    if (!initialised || !music) return;
    if (!on) {
        Mix_FadeOutMusic(musicFadeOutMs);
        return;
    }
    // Music still fading out counts as playing, and would end silent a moment later while the
    // switch says on. Fading in over it would also block here until the fade-out ended, so
    // the fading music is halted and started again.
    if (Mix_FadingMusic() == MIX_FADING_OUT) Mix_HaltMusic();
    if (!Mix_PlayingMusic()) Mix_FadeInMusic(music, -1, musicFadeInMs);
}

void Audio::play(Sound sound) {
    const int index = static_cast<int>(sound);
    if (!initialised || !soundsOn || index < 0 || index >= static_cast<int>(tones.size())) return;
    Mix_Chunk* chunk = themeSounds[index] ? themeSounds[index] : tones[index];
    if (chunk) Mix_PlayChannel(-1, chunk, 0);
}

void Audio::freeTheme() {
    if (music) {
        // Halted first: freeing music that is fading out waits for the fade to end.
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        music = nullptr;
    }
    for (Mix_Chunk*& chunk : themeSounds) {
        if (chunk) Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
}

void Audio::shutdown() {
    if (!initialised) return;
    freeTheme();
    for (Mix_Chunk*& chunk : tones) {
        if (chunk) Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initialised = false;
}

}  // namespace ui
