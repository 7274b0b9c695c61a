// The browser's frame loop: frame ticks measured from one display frame to the next, and a key
// ending the run in the orderly way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/web/web_run.h"
#include "run/demo.h"

namespace {

struct Ended {
    int status;
};
[[noreturn]] void throwStatus(void*, int status) { throw Ended{status}; }

// What the stand-ins saw: the ticks each drawn frame was given and the sound calls.
struct Seen {
    uint32_t now = 0;
    std::vector<float> ticks;
    std::vector<uint32_t> frameStarts;
    std::vector<std::string> sound;
};
Seen* seen = nullptr;

void recordDraw(Demo& demo, float ticks) {
    seen->ticks.push_back(ticks);
    seen->frameStarts.push_back(readClock(demo.platform.clock));
}

class WebFrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        seen = &log;
        demo->platform.clock = {[](void* context) { return static_cast<Seen*>(context)->now; }, &log};
        demo->platform.exit = {throwStatus, nullptr};
        demo->platform.sound.free = [](void* context) {
            static_cast<Seen*>(context)->sound.push_back("free");
            return 1;
        };
        demo->platform.sound.context = &log;
    }
    // A display frame at the given time; the exit status when the run ended in it, else -1.
    int frameAt(uint32_t now) {
        log.now = now;
        try {
            runFrame(*demo, run, recordDraw);
        } catch (const Ended& ended) {
            return ended.status;
        }
        return -1;
    }

    Seen log;
    std::unique_ptr<Demo> demo = std::make_unique<Demo>();
    WebRun run;
};

TEST_F(WebFrameLoop, EachFrameAdvancesByTheTimeSinceTheDisplayAskedForThePreviousOne) {
    // 60 Hz, a 144 Hz stretch, a one-second stall, and the 32-bit clock wrapping.
    const uint32_t times[] = {1000, 1017, 1033, 1040, 2040, 0xFFFFFFF0u, 0x00000004u};
    std::vector<float> told;  // what the run tells of each frame's ticks, for its log line
    for (uint32_t t : times) {
        ASSERT_EQ(frameAt(t), -1);
        told.push_back(run.frameTicks);
    }
    EXPECT_EQ(told, log.ticks);
    EXPECT_EQ(log.ticks, (std::vector<float>{0.0f, 0.85f, 0.8f, 0.35f, 50.0f,
                                             ticksFromElapsed(static_cast<int32_t>(0xFFFFFFF0u - 2040)), 1.0f}));
    EXPECT_EQ(log.frameStarts, std::vector<uint32_t>(std::begin(times), std::end(times)));
    EXPECT_TRUE(log.sound.empty());
}

TEST_F(WebFrameLoop, AKeyEndsTheRunAtTheNextFrameWithTheMusicStoppedAndStatus0) {
    ASSERT_EQ(frameAt(100), -1);
    run.keyPressed = true;
    EXPECT_EQ(frameAt(120), exitSuccess);
    EXPECT_EQ(log.ticks.size(), 1u);  // nothing drawn after the key
    EXPECT_EQ(log.sound, std::vector<std::string>{"free"});
}

TEST_F(WebFrameLoop, AKeyBeforeTheFirstFrameEndsTheRunWithNothingDrawn) {
    run.keyPressed = true;
    EXPECT_EQ(frameAt(100), exitSuccess);
    EXPECT_TRUE(log.ticks.empty());
    EXPECT_EQ(log.sound, std::vector<std::string>{"free"});
}

}  // namespace
