#include "ui/media/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_folders.h"
#include "tests/support/waits.h"

namespace {

using namespace ui;

// A 16-bit stereo PCM WAV at the device's rate.
std::string wavFile(const std::vector<int16_t>& interleaved) {
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * 2);
    std::string file = "RIFF" + u32(36 + dataBytes) + "WAVEfmt " + u32(16) + u16(1) + u16(2) +
                       u32(48000) + u32(48000 * 4) + u16(4) + u16(16) + "data" + u32(dataBytes);
    file.append(reinterpret_cast<const char*>(interleaved.data()), dataBytes);
    return file;
}

// A steady square wave: unlike any tone, so it is plain which sound a chunk holds.
std::vector<int16_t> squareWave(int frames, int16_t level) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        const int16_t value = (i / 24) % 2 ? level : static_cast<int16_t>(-level);
        samples.push_back(value);
        samples.push_back(value);
    }
    return samples;
}

bool waitFor(const std::function<bool()>& condition) {
    return qxtest::waitUntil(condition, std::chrono::milliseconds(5000),
                             std::chrono::milliseconds(10));
}

// True when the chunk was the last one started on some channel (a fresh device starts with none).
bool channelHolds(const Mix_Chunk* chunk) {
    for (int channel = 0; channel < Mix_AllocateChannels(-1); ++channel) {
        if (Mix_GetChunk(channel) == chunk) return true;
    }
    return false;
}

// Frequency from the first and last zero crossing of one channel within [from, to) frames.
double crossingFrequency(const std::vector<int16_t>& samples, int from, int to) {
    std::vector<double> crossings;
    int previous = -1;
    for (int i = from; i < to; ++i) {
        const int16_t value = samples[static_cast<size_t>(i) * 2];
        if (value == 0) continue;
        if (previous >= 0) {
            const int16_t before = samples[static_cast<size_t>(previous) * 2];
            if ((before < 0) != (value < 0)) {
                const double fraction = static_cast<double>(before) / (before - value);
                crossings.push_back(previous + fraction * (i - previous));
            }
        }
        previous = i;
    }
    if (crossings.size() < 3) return 0;
    return (crossings.size() - 1) / 2.0 / (crossings.back() - crossings.front()) * 48000.0;
}

TEST(SynthTone, TonesHaveTheirLengthSweepAndLevel) {
    struct Case {
        int frames;
        double startHz, endHz, gain;
    };
    const Case cases[] = {{1344, 1900, 1700, 0.16}, {4320, 880, 1320, 0.22}, {4320, 700, 440, 0.2}};
    for (size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const Case& expected = cases[index];
        const ToneSpec& tone = toneSpecs[index];
        const std::vector<int16_t> samples =
            synthTone(tone.startHz, tone.endHz, tone.lengthMs, tone.gain);
        ASSERT_EQ(samples.size(), static_cast<size_t>(expected.frames) * 2);
        EXPECT_EQ(tone.frames, expected.frames);
        EXPECT_EQ(samples[0], 0);
        EXPECT_EQ(samples[1], 0);
        int peak = 0;
        for (int i = 0; i < expected.frames; ++i) {
            ASSERT_EQ(samples[i * 2], samples[i * 2 + 1]) << "frame " << i;
            peak = std::max(peak, std::abs(static_cast<int>(samples[i * 2])));
        }
        // The envelope has decayed a little by the end of the 1 ms ramp; nothing clips.
        const double full = expected.gain * 32767;
        EXPECT_LE(peak, full);
        EXPECT_GT(peak, 0.75 * full);
        EXPECT_LT(peak, 32767);
        // Over the first and last quarter the sweep averages 1/8 and 7/8 of the way.
        const int quarter = expected.frames / 4;
        const double sweep = expected.endHz - expected.startHz;
        EXPECT_NEAR(crossingFrequency(samples, 0, quarter), expected.startHz + sweep / 8,
                    0.03 * expected.startHz);
        EXPECT_NEAR(crossingFrequency(samples, expected.frames - quarter, expected.frames),
                    expected.startHz + sweep * 7 / 8, 0.03 * expected.endHz);
    }
}

// Each test runs SDL's audio on the driver it names, and restores the suite's dummy driver.
class AudioTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        qxtest::FoldersTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        audio.shutdown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        qxtest::FoldersTest::TearDown();
    }
    // Writes <themes>/t/<name> and gives its console path.
    std::string themeFile(const std::string& name, const std::string& content) {
        qxtest::writeFile(data() + "/config/quorvex/themes/t/" + name, content);
        return "sdmc:/config/quorvex/themes/t/" + name;
    }
    // Two seconds of a quiet square wave, as a music file.
    std::string musicFile(const std::string& name = "music.wav") {
        return themeFile(name, wavFile(squareWave(96000, 3000)));
    }
    Audio audio;
};

// The disk driver writes the mixed output as raw samples: what reaches the speakers.
class DiskAudioTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        output = root() + "/output.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    }
    // Lets the sounds end, closes the device (which flushes the file) and reads the output.
    // The device writes each buffer before it mixes the next, so once two more buffers have
    // been mixed after the last sound ended, the file holds all of it.
    std::vector<int16_t> finish() {
        mixedBuffers = 0;
        Mix_SetPostMix([](void*, Uint8*, int) { ++mixedBuffers; }, nullptr);
        EXPECT_TRUE(waitFor([] { return Mix_Playing(-1) == 0; }));
        const int ended = mixedBuffers;
        EXPECT_TRUE(waitFor([ended] { return mixedBuffers >= ended + 2; }));
        Mix_SetPostMix(nullptr, nullptr);
        audio.shutdown();
        const std::string bytes = qxtest::readFile(output);
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }
    std::string output;
    static inline std::atomic<int> mixedBuffers{0};  // counted on the mixer's thread
};

TEST_F(DiskAudioTest, PlayedToneReachesTheOutputUnchanged) {
    ASSERT_TRUE(audio.init());
    audio.play(Sound::Select);
    const std::vector<int16_t> out = finish();
    const std::vector<int16_t>& tone = audio.toneSamples[1];
    auto first = std::find_if(out.begin(), out.end(), [](int16_t v) { return v != 0; });
    ASSERT_NE(first, out.end()) << "nothing was played";
    // The tone's first frame is silent, so the output starts one frame before its first sound.
    const size_t start = static_cast<size_t>(first - out.begin()) / 2 * 2 - 2;
    ASSERT_GE(out.size(), start + tone.size());
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), out.begin() + start));
    EXPECT_TRUE(std::all_of(out.begin() + start + tone.size(), out.end(),
                            [](int16_t v) { return v == 0; }));
}

TEST_F(DiskAudioTest, SoundsOffStaysSilent) {
    ASSERT_TRUE(audio.init());
    audio.soundsOn = false;
    for (Sound sound : {Sound::Move, Sound::Select, Sound::Back}) audio.play(sound);
    const std::vector<int16_t> out = finish();
    EXPECT_FALSE(out.empty());
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(AudioTest, ThemeSoundsPlayFromFilesAndFallBackToTheTones) {
    ASSERT_TRUE(audio.init());
    // A second long, so that eight of it keep every channel busy.
    const std::vector<int16_t> select = squareWave(48000, 5000);
    Theme theme = builtInTheme();
    theme.soundMove = "sdmc:/config/quorvex/themes/t/missing.wav";
    theme.soundSelect = themeFile("select.wav", wavFile(select));
    theme.soundBack = themeFile("back.wav", "RIFF, but not a sound");
    audio.loadTheme(theme);

    EXPECT_EQ(audio.themeSounds[0], nullptr);
    ASSERT_NE(audio.themeSounds[1], nullptr);
    EXPECT_EQ(audio.themeSounds[2], nullptr);
    ASSERT_EQ(audio.themeSounds[1]->alen, select.size() * 2);
    EXPECT_EQ(std::memcmp(audio.themeSounds[1]->abuf, select.data(), select.size() * 2), 0);

    audio.play(Sound::Move);
    EXPECT_TRUE(channelHolds(audio.tones[0]));
    audio.play(Sound::Select);
    EXPECT_TRUE(channelHolds(audio.themeSounds[1]));
    audio.play(Sound::Back);
    EXPECT_TRUE(channelHolds(audio.tones[2]));

    // All 8 channels busy: the ninth sound is dropped, none is cut off.
    for (int i = 0; i < 8; ++i) audio.play(Sound::Select);
    EXPECT_EQ(Mix_Playing(-1), 8);

    // A theme without sound files goes back to the tones.
    audio.loadTheme(builtInTheme());
    EXPECT_EQ(audio.themeSounds[1], nullptr);
}

TEST_F(AudioTest, MusicVolumeIsLimitedAndScaled) {
    ASSERT_TRUE(audio.init());
    const struct {
        int themeVolume, percent, mixer;
    } cases[] = {{45, 45, 57}, {150, 100, 128}, {-10, 0, 0}, {100, 100, 128}};
    for (const auto& c : cases) {
        Theme theme = builtInTheme();
        theme.musicVolume = c.themeVolume;
        audio.loadTheme(theme);
        EXPECT_EQ(audio.musicVolume, c.percent) << c.themeVolume;
        EXPECT_EQ(Mix_VolumeMusic(-1), c.mixer) << c.themeVolume;
    }
}

TEST_F(AudioTest, MusicFadesInOutAndBackIn) {
    ASSERT_TRUE(audio.init());
    Theme theme = builtInTheme();
    theme.music = musicFile();
    audio.loadTheme(theme);
    ASSERT_NE(audio.music, nullptr);
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_IN);
    EXPECT_TRUE(waitFor([] { return Mix_FadingMusic() == MIX_NO_FADING; }));
    EXPECT_TRUE(Mix_PlayingMusic());

    audio.setMusic(false);
    EXPECT_FALSE(audio.musicOn);
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_OUT);
    EXPECT_TRUE(waitFor([] { return !Mix_PlayingMusic(); }));
    EXPECT_NE(audio.music, nullptr) << "music stays loaded while off";

    audio.setMusic(true);
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_IN);

    // A theme change halts the old music at once and fades the new one in.
    Theme other = builtInTheme();
    other.music = musicFile("other.wav");
    audio.loadTheme(other);
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_IN);
}

TEST_F(AudioTest, MusicSwitchedOnWhileFadingOutEndsUpPlaying) {
    ASSERT_TRUE(audio.init());
    Theme theme = builtInTheme();
    theme.music = musicFile();
    audio.loadTheme(theme);
    ASSERT_TRUE(waitFor([] { return Mix_FadingMusic() == MIX_NO_FADING; }));

    audio.setMusic(false);
    ASSERT_EQ(Mix_FadingMusic(), MIX_FADING_OUT);
    audio.setMusic(true);
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_IN);
    // The 800 ms fade-in runs to its end, well past the 400 ms fade-out that would have
    // silenced it; the music plays on.
    EXPECT_TRUE(waitFor([] { return Mix_FadingMusic() != MIX_FADING_IN; }));
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_EQ(Mix_FadingMusic(), MIX_NO_FADING);
}

TEST_F(AudioTest, MusicSwitchWithoutMusicIsRecordedForTheNextTheme) {
    ASSERT_TRUE(audio.init());
    Theme theme = builtInTheme();
    theme.music = "sdmc:/config/quorvex/themes/t/missing.ogg";
    audio.loadTheme(theme);
    EXPECT_EQ(audio.music, nullptr);
    EXPECT_FALSE(Mix_PlayingMusic());

    audio.setMusic(false);
    theme.music = musicFile();
    audio.loadTheme(theme);
    ASSERT_NE(audio.music, nullptr);
    EXPECT_FALSE(Mix_PlayingMusic()) << "switched off";

    audio.setMusic(true);
    EXPECT_TRUE(Mix_PlayingMusic());

    theme.music = themeFile("broken.ogg", "OggS but nothing more");
    audio.loadTheme(theme);
    EXPECT_EQ(audio.music, nullptr);
    EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(AudioTest, WithoutADeviceEveryCallIsHarmless) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(audio.init());
    EXPECT_FALSE(audio.initialised);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a failed start leaves SDL's audio stopped";

    Theme theme = builtInTheme();
    theme.soundMove = themeFile("move.wav", wavFile(squareWave(480, 4000)));
    theme.music = musicFile();
    theme.musicVolume = 80;
    audio.loadTheme(theme);
    audio.setMusic(false);
    audio.setMusic(true);
    for (Sound sound : {Sound::Move, Sound::Select, Sound::Back}) audio.play(sound);
    audio.freeTheme();
    audio.shutdown();
    EXPECT_EQ(audio.music, nullptr);
    EXPECT_EQ(audio.themeSounds[0], nullptr);
    EXPECT_EQ(audio.tones[0], nullptr);
    EXPECT_EQ(audio.musicVolume, 45);
    EXPECT_TRUE(audio.musicOn);

    // The next session's device opens normally.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Audio next;
    EXPECT_TRUE(next.init());
    next.shutdown();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

}  // namespace
