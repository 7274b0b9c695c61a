// The sound layer: failures reported as 0, and real, non-silent music through SDL's disk driver.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "platform/sdl/sound.h"
#include "support/tiny_module.h"

namespace {

class SoundLayer : public ::testing::Test {
protected:
    void SetUp() override {
        directory = makeTempDirectory();
        ASSERT_FALSE(directory.empty());
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        BASS_Free(sound);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        removeTree(directory);
    }
    std::string file(const char* name) const { return directory + "/" + name; }
    void write(const char* name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string directory;
    LiveSound sound;
};

TEST_F(SoundLayer, ReportsTheExpectedVersion) {
    EXPECT_EQ(BASS_GetVersion(sound), 0x40000u);
}

TEST_F(SoundLayer, NoAudioDeviceGivesZeroWithTheReason) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(BASS_Init(sound, -1, 44100, 0, nullptr), 0);
    EXPECT_NE(std::string(soundFailureText(sound)).find("no-such-driver"), std::string::npos) << soundFailureText(sound);
    // Nothing was opened, so nothing can be loaded or played.
    ASSERT_TRUE(writeTinyModule(file("galaxy.mod")));
    EXPECT_EQ(BASS_MusicLoad(sound, file("galaxy.mod").c_str(), 0, 5), 0u);
    EXPECT_EQ(BASS_MusicPlay(sound, 1), 0);
}

// What is heard lags what is mixed by one buffer: at most 25 ms, and no less than half that, at
// every rate the output may be opened with.
TEST_F(SoundLayer, TheOutputBufferHoldsAtMostTwentyFiveMilliseconds) {
    for (uint32_t rate : {44100u, 48000u, 22050u, 96000u}) {
        ASSERT_NE(BASS_Init(sound, -1, rate, 0, nullptr), 0) << soundFailureText(sound);
        EXPECT_EQ(sound.rate, static_cast<int>(rate));
        const int64_t microseconds = int64_t{sound.bufferFrames} * 1000000 / rate;
        EXPECT_LE(microseconds, maxBufferMilliseconds * 1000) << rate << " Hz";
        EXPECT_GT(microseconds, maxBufferMilliseconds * 500) << rate << " Hz";
        BASS_Free(sound);
    }
}

TEST_F(SoundLayer, ModulesThatCannotBeLoadedGiveZero) {
    ASSERT_NE(BASS_Init(sound, -1, 44100, 0, nullptr), 0);
    std::vector<uint8_t> module = tinyModule();
    write("garbage.mod", std::vector<uint8_t>(module.size(), 0x5A));
    write("empty.mod", {});
    ASSERT_EQ(mkdir(file("folder.mod").c_str(), 0700), 0);
    struct Case { const char* name; const char* reason; };
    const Case cases[] = {
        {"missing.mod", "No such file"},
        {"folder.mod", "not a regular file"},
        {"garbage.mod", "not a module"},
        {"empty.mod", "the file is empty"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BASS_MusicLoad(sound, file(c.name).c_str(), 0, 5), 0u) << c.name;
        EXPECT_NE(std::string(soundFailureText(sound)).find(c.reason), std::string::npos)
            << c.name << ": " << soundFailureText(sound);
    }
    // The same bytes load once they form a module; a stale handle does not play.
    write("good.mod", module);
    uint32_t handle = BASS_MusicLoad(sound, file("good.mod").c_str(), 0, 5);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(BASS_MusicPlay(sound, handle + 1), 0);
    EXPECT_EQ(BASS_MusicPlay(sound, handle), 1);
}

TEST_F(SoundLayer, FreeIsSafeWhenNothingWasStartedAndWhenCalledTwice) {
    EXPECT_NE(BASS_Free(sound), 0);
    ASSERT_NE(BASS_Init(sound, -1, 44100, 0, nullptr), 0);
    EXPECT_NE(BASS_Free(sound), 0);
    EXPECT_NE(BASS_Free(sound), 0);
    EXPECT_EQ(BASS_Start(sound), 0);  // no output after the free
}

// Reads the 16-bit stereo samples the disk driver has written so far.
std::vector<int16_t> samplesIn(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

TEST_F(SoundLayer, MusicReallyPlaysThroughTheDiskDriver) {
    const std::string output = file("heard.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    // 1 ms per 1024-frame buffer: far faster than real time, yet the mixing thread leaves the
    // device lock free often enough for the calls below.
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    ASSERT_TRUE(writeTinyModule(file("galaxy.mod")));

    ASSERT_NE(BASS_Init(sound, -1, 44100, 0, nullptr), 0) << soundFailureText(sound);
    uint32_t handle = BASS_MusicLoad(sound, file("galaxy.mod").c_str(), 0, 5);
    ASSERT_NE(handle, 0u) << soundFailureText(sound);
    BASS_Start(sound);
    ASSERT_NE(BASS_MusicPlay(sound, handle), 0);

    // The device writes silence from BASS_Init on, while the module loads. Three seconds of
    // 44100 Hz stereo from the first sound are more than two passes of the 1.28-second song, so
    // a module that stopped at its end instead of repeating would leave the later seconds silent.
    const size_t span = 3 * 88200;
    const off_t giveUp = 60 * 44100 * 4;  // a minute of audio with no music in it: a failure
    std::vector<int16_t> samples;
    size_t first = 0;
    struct stat info {};
    for (;;) {
        if (stat(output.c_str(), &info) != 0 || info.st_size < static_cast<off_t>(span * 2)) {
            std::this_thread::yield();
            continue;
        }
        samples = samplesIn(output);
        first = 0;
        while (first < samples.size() && samples[first] == 0) ++first;
        first &= ~size_t(1);  // the left sample of its frame
        if (samples.size() >= first + span || info.st_size > giveUp) break;
    }
    BASS_Free(sound);
    ASSERT_GE(samples.size(), first + span) << "no music in the first minute of output";

    // Each second holds sound. Channel 0 is a left channel: at 60 % separation the left side
    // stays the louder, by about 1.85 to 1 (3 to 1 at full separation).
    for (size_t second = 0; second < 3; ++second) {
        int64_t left = 0, right = 0;
        for (size_t i = first + second * 88200; i < first + (second + 1) * 88200; i += 2) {
            left += std::abs(samples[i]);
            right += std::abs(samples[i + 1]);
        }
        EXPECT_GT(left, 44100 * 1000) << "second " << second;
        EXPECT_GT(2 * left, 3 * right) << "second " << second;
        EXPECT_LT(2 * left, 5 * right) << "second " << second;
    }
}

}  // namespace
