// The frame loop over recording stand-ins for the display: order of calls, what is timed,
// frame ticks, the copy into the surface, and the orderly end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "run/demo.h"
#include "platform/display/frame_loop.h"

namespace {

TEST(FrameTicks, ElapsedMillisecondsTimesOneTwentieth) {
    struct Case { int32_t elapsed; float ticks; };
    const Case cases[] = {{0, 0.0f}, {16, 0.8f}, {20, 1.0f}, {1000, 50.0f}, {1, 0.05f}, {-20, -1.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(ticksFromElapsed(c.elapsed), c.ticks) << c.elapsed << " ms";
    }
}

// A millisecond clock the stand-ins move forward by chosen amounts.
struct FakeTime {
    uint32_t now = 0;
    static uint32_t read(void* context) { return static_cast<FakeTime*>(context)->now; }
};

struct Recorder {
    std::vector<std::string> calls;
    FakeTime* time = nullptr;
};

// Reports a key after a set number of frames. The key check takes 1000 ms and each update
// 20 ms, so a frame time that included the key check would show.
struct FakeConsole {
    Recorder* log;
    int framesBeforeKey;
    std::vector<uint8_t> shown;
    bool key() {
        log->calls.push_back("key");
        log->time->now += 1000;
        return framesBeforeKey-- <= 0;
    }
    void update() {
        log->calls.push_back("update");
        log->time->now += 20;
    }
};

struct FakeSurface {
    Recorder* log;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(chunkyBufferBytes, 0xEE);
    void* lock() {
        log->calls.push_back("lock");
        return pixels.data();
    }
    void unlock() { log->calls.push_back("unlock"); }
    void copy(FakeConsole& console) {
        log->calls.push_back("copy");
        console.shown = pixels;
    }
};

class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        demo->shell.chunkyBuffer = chunky.data();
        demo->platform.clock.now = FakeTime::read;
        demo->platform.clock.context = &time;
        log.time = &time;
    }
    // Runs the loop; each drawn frame takes drawMs, records the ticks it was given and
    // writes its frame number over the first pixels, leaving the rest of the buffer alone.
    void run(int frames, uint32_t drawMs = 4) {
        FakeConsole console {&log, frames, {}};
        FakeSurface surface {&log};
        runFrameLoop(*demo, console, surface, [&](Demo& d, float ticks) {
            log.calls.push_back("draw");
            ticksSeen.push_back(ticks);
            bufferAtDraw.push_back(std::vector<uint16_t>(d.shell.chunkyBuffer, d.shell.chunkyBuffer + 4));
            d.shell.chunkyBuffer[ticksSeen.size() - 1] = static_cast<uint16_t>(0x1000 + ticksSeen.size());
            time.now += drawMs;
        });
        lastShown = console.shown;
    }
    std::unique_ptr<Demo> demo = std::make_unique<Demo>();
    std::vector<uint16_t> chunky = std::vector<uint16_t>(screenPixels, 0);
    FakeTime time;
    Recorder log;
    std::vector<float> ticksSeen;
    std::vector<std::vector<uint16_t>> bufferAtDraw;
    std::vector<uint8_t> lastShown;
};

TEST_F(FrameLoop, KeyBeforeTheFirstFrameDrawsNothing) {
    time.now = 5000;
    run(0);
    EXPECT_EQ(log.calls, std::vector<std::string>{"key"});
    EXPECT_TRUE(lastShown.empty());
}

TEST_F(FrameLoop, EachFrameDrawsCopiesAndShowsInOrder) {
    run(2);
    const std::vector<std::string> frame = {"draw", "lock", "unlock", "copy", "update"};
    std::vector<std::string> expected = {"key"};
    for (int i = 0; i < 2; ++i) {
        expected.insert(expected.end(), frame.begin(), frame.end());
        expected.push_back("key");
    }
    EXPECT_EQ(log.calls, expected);
}

TEST_F(FrameLoop, TicksMeasureDrawingToShowingOnly) {
    // The first frame runs with 0; later ones with the 4 ms draw plus the 20 ms update
    // (24 ms = 1.2 ticks), never the 1000 ms key check.
    run(3);
    EXPECT_EQ(ticksSeen, (std::vector<float>{0.0f, 1.2f, 1.2f}));
}

TEST_F(FrameLoop, TicksSurviveTheMillisecondClockWrapping) {
    // The second frame's start is read at 0xFFFFFFF4 and its end at 0x0000000C.
    // Before it: the first key check (1000), frame 1 (24) and the second key check (1000).
    time.now = 0xFFFFFFF4u - 2024;
    run(3, 4);
    ASSERT_EQ(ticksSeen.size(), 3u);
    EXPECT_EQ(ticksSeen[2], 1.2f);
    EXPECT_EQ(time.now, 0x0Cu + 2024);  // the clock really wrapped, then a key check, frame 3, a key check
}

TEST_F(FrameLoop, SurfaceReceivesTheChunkyBufferUnchangedAndTheLoopNeverClears) {
    for (int i = 0; i < screenPixels; ++i) chunky[i] = static_cast<uint16_t>(i * 7 + 3);
    run(2);
    // Frame 2 still found frame 1's pixel: the loop does not clear between frames.
    ASSERT_EQ(bufferAtDraw.size(), 2u);
    EXPECT_EQ(bufferAtDraw[1][0], 0x1001);
    EXPECT_EQ(bufferAtDraw[1][1], 1 * 7 + 3);
    ASSERT_EQ(lastShown.size(), chunkyBufferBytes);
    EXPECT_EQ(std::memcmp(lastShown.data(), chunky.data(), chunkyBufferBytes), 0);
}

// The orderly end: the music is stopped, then the exit routine ends with status 0.
TEST(FrameLoopDeathTest, KeyEndsWithStopMusicAndStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [] {
        auto demo = std::make_unique<Demo>();
        std::vector<uint16_t> chunky(screenPixels, 0);
        demo->shell.chunkyBuffer = chunky.data();
        SoundLibrary& music = demo->platform.sound;
        music.getVersion = [](void*) { return 0x30000u; };  // silent run: only the free is called
        music.free = [](void*) { std::fputs("free called\n", stderr); return 1; };
        FakeTime time;
        Recorder log {{}, &time};
        FakeConsole console {&log, 0, {}};
        FakeSurface surface {&log};
        runDemo(*demo, console, surface);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "^free called\n$");
}

}  // namespace
