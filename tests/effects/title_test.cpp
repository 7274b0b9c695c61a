// Title pictures: the fade, the still logo, the split slide, the checks of the first parts, the end picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "effects_rig.h"

namespace {

// Checks the title sequence frame by frame: a rig places the demo at a part number and clock, one
// step runs with a chosen number of ticks, and the test reads back the screen, the part state and
// the scene objects. The step walks through the parts in order, so one that ends can hand the same
// frame and its ticks to the next one's check; many expected clocks come from that. Drawing uses
// the state from before the frame's ticks are added. The value here fills the screen beforehand,
// so pixels that nothing wrote can be recognised.
constexpr uint16_t untouched = 0xA5C3;

// The different pattern numbers keep the pictures distinguishable, so drawing from the wrong one
// shows up in a comparison.
struct TitleRig : EffectsRig {
    TitleRig() {
        fillPattern(titlePictures, 3);
        fillPattern(fade, 5);
        fillPattern(endPicture, 11);
        std::fill(chunky.begin(), chunky.end(), untouched);
    }
    // Sets number and clock together, since a clock means something only within its part. Other
    // state, such as slideRows or object positions, must be set separately.
    void part(float number, float clock) {
        demo->sequence.partNumber = number;
        demo->sequence.partClock = clock;
    }
    float partNumber() const { return demo->sequence.partNumber; }
    float partClock() const { return demo->sequence.partClock; }
    const uint16_t* logoRow(int row) const { return demo->assets.logoPicture + row * screenWidth; }
    const uint16_t* screenRow(int row) const { return chunky.data() + row * screenWidth; }
    bool screenIsLogo() const { return std::equal(chunky.begin(), chunky.end(), demo->assets.logoPicture); }
};

// Packs a pixel as 0x00RRGGBB. Channels must stay within 0..255, or they spill into the one above.
uint32_t fadePixel(uint32_t red, uint32_t green, uint32_t blue) { return red << 16 | green << 8 | blue; }

TEST(FadeIn, ScalesEachChannelByTheLevelOfTheFramesStart) {
    struct Level {
        float clock;   // the level is its whole part
        uint32_t pixel;
        uint16_t expected;
    };
    // The expected values agree with channel * level / 256, cut to 5, 6 and 5 bits. At level 100,
    // red 200 gives 78 and then 9, green 100 gives 39 and then 9, blue 50 gives 19 and then 2.
    const Level cases[] = {
        {128.0f, fadePixel(255, 255, 255), 0x7BEF},                // 15, 31, 15
        {128.9f, fadePixel(255, 255, 255) | 0xFF000000u, 0x7BEF},  // top byte unused
        {254.5f, fadePixel(255, 0, 0), 0xF800},
        {254.5f, fadePixel(0, 255, 0), 0x07E0},
        {254.5f, fadePixel(0, 0, 255), 0x001F},
        {100.0f, fadePixel(200, 100, 50), 9 << 11 | 9 << 5 | 2},
        {0.0f, fadePixel(255, 255, 255), 0x0000},
    };
    for (const Level& c : cases) {
        SCOPED_TRACE(testing::Message() << "clock " << c.clock << " pixel " << std::hex << c.pixel);
        TitleRig rig;
        std::fill(rig.fade.begin(), rig.fade.end(), 0u);
        // The corners of the 320 by 200 screen and one pixel inside it, to catch a loop that
        // starts late, stops early or loses its place between rows.
        const int where[] = {0, 319, 200 * 320 - 320, 63999, 12345};
        for (int i : where) rig.fade[i] = c.pixel;
        rig.part(-4.0f, c.clock);
        rig.ticks(0.0f);

        rig.fadeInLogo();

        for (int i = 0; i < screenPixels; ++i) {
            bool lit = std::find(std::begin(where), std::end(where), i) != std::end(where);
            // Unlit pixels must be written as 0, not skipped: a skipped one would still hold the
            // fill value and fail here.
            ASSERT_EQ(rig.chunky[i], lit ? c.expected : 0) << "pixel " << i;
        }
    }
}

TEST(FadeIn, FirstFrameOfTheDemoIsBlack) {
    TitleRig rig;
    rig.part(-4.0f, 0.0f);
    rig.ticks(0.0f);
    titleStep(*rig.demo, rig.frameTicks);
    EXPECT_TRUE(std::all_of(rig.chunky.begin(), rig.chunky.end(), [](uint16_t p) { return p == 0; }));
    EXPECT_EQ(rig.partNumber(), -4.0f);
    EXPECT_EQ(rig.partClock(), 0.0f);
}

TEST(FadeIn, AFrameCarryingTheClockPastTheEndDrawsWithItsStartLevel) {
    TitleRig rig;
    std::fill(rig.fade.begin(), rig.fade.end(), fadePixel(255, 255, 255));
    // The clock goes from 254.9 to about 300 in this frame, but the level must come from 254.9.
    rig.part(-4.0f, 254.9f);
    rig.ticks(45.1f);
    EXPECT_TRUE(rig.fadeInLogo()) << "the fade has run its length";
    // Level 254: red 31, green 63, blue 31.
    EXPECT_TRUE(std::all_of(rig.chunky.begin(), rig.chunky.end(), [](uint16_t p) { return p == 0xFFFF; }));
}

TEST(TitleStages, EndOfFadeShowsTheStillLogoInTheSameFrame) {
    struct Frame {
        float clock, ticks, partAfter, clockAfter;
    };
    // 254.5 is not enough to end the fade, 260.5 is. The clock then restarts at 0 before the still
    // logo adds the frame's 10 ticks; with 60 ticks that sum is past 50, so this part ends too and
    // the clock is 0 again.
    const Frame cases[] = {
        {250.5f, 4.0f, -4.0f, 254.5f},  // still fading
        {250.5f, 10.0f, -3.0f, 10.0f},  // the still logo's check adds the same ticks
        {250.5f, 60.0f, -2.0f, 0.0f},   // and may end at once; the slide waits a frame
    };
    for (const Frame& c : cases) {
        SCOPED_TRACE(testing::Message() << "ticks " << c.ticks);
        TitleRig rig;
        rig.part(-4.0f, c.clock);
        rig.ticks(c.ticks);
        titleStep(*rig.demo, rig.frameTicks);
        EXPECT_EQ(rig.partNumber(), c.partAfter);
        EXPECT_EQ(rig.partClock(), c.clockAfter);
        EXPECT_EQ(rig.screenIsLogo(), c.partAfter != -4.0f);
        // The screen alone cannot show that the slide waited, because a slide with offset 0 also
        // draws the whole logo. Had it run, 60 ticks at half speed would have left 30 here.
        EXPECT_EQ(rig.demo->effects.title.slideRows, 0);
    }
}

TEST(TitleStages, StillLogoIsDrawnEveryFrameAndEndsAtFifty) {
    struct Frame {
        float clock, ticks, partAfter, clockAfter;
    };
    // Reaching exactly 50 ends the part, unlike the wait of part -1, which must go beyond its
    // limit.
    const Frame cases[] = {
        {0.0f, 0.0f, -3.0f, 0.0f},
        {49.0f, 0.5f, -3.0f, 49.5f},
        {49.0f, 1.0f, -2.0f, 0.0f},
    };
    for (const Frame& c : cases) {
        SCOPED_TRACE(testing::Message() << "clock " << c.clock << " ticks " << c.ticks);
        TitleRig rig;
        rig.part(-3.0f, c.clock);
        rig.ticks(c.ticks);
        titleStep(*rig.demo, rig.frameTicks);
        EXPECT_EQ(rig.partNumber(), c.partAfter);
        EXPECT_EQ(rig.partClock(), c.clockAfter);
        EXPECT_TRUE(rig.screenIsLogo());
    }
}

TEST(SplitSlide, BandsMoveUpByThePreviousFramesRows) {
    // Offsets of 100 and more leave no rows to copy, so the row count must not go negative.
    const int offsets[] = {0, 1, 37, 99, 100, 250, -5};
    for (int s : offsets) {
        SCOPED_TRACE(testing::Message() << "slideRows " << s);
        TitleRig rig;
        rig.part(-2.0f, 20.0f);
        rig.demo->effects.title.slideRows = s;
        rig.ticks(0.0f);
        titleStep(*rig.demo, rig.frameTicks);
        const int shift = std::max(s, 0);  // a negative offset shows the whole logo
        for (int row = 0; row < screenHeight; ++row) {
            const int band = row < 100 ? 0 : 100;
            // The two halves of 100 rows move separately. With offset 37, rows 0..62 show logo
            // rows 37..99 and rows 100..162 show 137..199; rows 63..99 and 163..199 keep what the
            // screen held before.
            const bool covered = row - band < 100 - shift;
            for (int x = 0; x < screenWidth; ++x) {
                const uint16_t expected = covered ? rig.logoRow(row + shift)[x] : untouched;
                ASSERT_EQ(rig.screenRow(row)[x], expected) << "row " << row << " column " << x;
            }
        }
        // The new offset is taken from the clock, 20 here, only after drawing, so it becomes
        // visible one frame later.
        EXPECT_EQ(rig.demo->effects.title.slideRows, 20);
    }
}

TEST(SplitSlide, ClockRunsAtHalfSpeedAndItsEndRunsTheWaitCheck) {
    struct Frame {
        float clock, ticks, partAfter, clockAfter;
        int rowsAfter;
    };
    // Half the ticks are added and the offset is the clock's whole part: 10 + 1.5 gives 11.5 and
    // 11 rows. In the last case 90 + 20 gives 110, which is stored unclamped even though the part
    // ends; part -1 then starts from 0 and adds all 40 ticks.
    const Frame cases[] = {
        {10.0f, 3.0f, -2.0f, 11.5f, 11},
        {0.0f, 1.0f, -2.0f, 0.5f, 0},
        {99.0f, 1.5f, -2.0f, 99.75f, 99},
        {99.5f, 1.0f, -1.0f, 1.0f, 100},   // part -1's check adds the full ticks
        {90.0f, 40.0f, -1.0f, 40.0f, 110},
    };
    for (const Frame& c : cases) {
        SCOPED_TRACE(testing::Message() << "clock " << c.clock << " ticks " << c.ticks);
        TitleRig rig;
        rig.part(-2.0f, c.clock);
        rig.ticks(c.ticks);
        titleStep(*rig.demo, rig.frameTicks);
        EXPECT_EQ(rig.partNumber(), c.partAfter);
        EXPECT_EQ(rig.partClock(), c.clockAfter);
        EXPECT_EQ(rig.demo->effects.title.slideRows, c.rowsAfter);
    }
}

TEST(TitleStages, LaterPartsAndPartsWithoutEndDrawNothing) {
    const float parts[] = {-1.0f, 1.0f, 2.0f, 5.0f};
    for (float part : parts) {
        SCOPED_TRACE(testing::Message() << "part " << part);
        TitleRig rig;
        rig.part(part, 10.0f);
        rig.ticks(2.0f);
        titleStep(*rig.demo, rig.frameTicks);
        EXPECT_TRUE(std::all_of(rig.chunky.begin(), rig.chunky.end(), [](uint16_t p) { return p == untouched; }));
        EXPECT_EQ(rig.partNumber(), part);
        // Parts 2 and 5 leave the clock alone, while -1 and 1 add the 2 ticks.
        EXPECT_EQ(rig.partClock(), part == 2.0f || part == 5.0f ? 10.0f : 12.0f);
    }
}

TEST(FirstPartChecks, WaitEndsOnlyBeyondHundredAndSlideInMovesBothObjects) {
    TitleRig rig;
    rig.part(-1.0f, 99.0f);
    rig.ticks(1.0f);
    titleStep(*rig.demo, rig.frameTicks);
    EXPECT_EQ(rig.partNumber(), -1.0f);
    EXPECT_EQ(rig.partClock(), 100.0f);

    // Moves the same rig on to part 0 by hand, because the wait has not ended at exactly 100.
    rig.part(0.0f, 0.0f);
    rig.objects[0].centerX = 300.0f;
    rig.objects[0].centerY = 250.0f;
    rig.objects[1].centerX = 310.0f;
    rig.objects[1].centerY = 240.0f;
    rig.ticks(2.5f);
    titleStep(*rig.demo, rig.frameTicks);
    EXPECT_EQ(rig.partNumber(), 0.0f);
    // Ticks are subtracted from both coordinates of both objects, so they keep their distance from
    // each other until they arrive.
    EXPECT_EQ(rig.objects[0].centerX, 297.5f);
    EXPECT_EQ(rig.objects[0].centerY, 247.5f);
    EXPECT_EQ(rig.objects[1].centerX, 307.5f);
    EXPECT_EQ(rig.objects[1].centerY, 237.5f);
    EXPECT_EQ(rig.partClock(), 0.0f);  // the slide-in has no clock
}

TEST(FirstPartChecks, ChangesMadeByOneCheckAreSeenByTheLaterChecksOfTheFrame) {
    struct Frame {
        float part, clock, ticks;
        float centerX, centerY;  // object 0 before the frame
        float partAfter, clockAfter;
    };
    // Either coordinate of object 0 can end the slide-in: 160.5 - 1 passes column 160 while the
    // row is still 199, and 99.5 - 1 is above row 100 while the column is still 199. Part 1 ends
    // on reaching 400, and part 2 leaves the restarted clock at 0.
    const Frame cases[] = {
        {-1.0f, 100.0f, 0.0f, 0.0f, 0.0f, -1.0f, 100.0f},    // exactly 100 does not end it
        {-1.0f, 100.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f},      // then slides in by the same ticks
        {0.0f, 0.0f, 1.0f, 160.5f, 200.0f, 1.0f, 1.0f},      // arrives; part 1 counts the frame
        {0.0f, 0.0f, 1.0f, 161.0f, 101.0f, 1.0f, 1.0f},      // exactly 160 arrives too
        {0.0f, 0.0f, 1.0f, 200.0f, 99.5f, 1.0f, 1.0f},       // above the centre row ends it as well
        {1.0f, 399.5f, 0.5f, 160.0f, 100.0f, 2.0f, 0.0f},
        {-2.0f, 99.5f, 1.0f, 0.0f, 0.0f, -1.0f, 1.0f},
    };
    for (const Frame& c : cases) {
        SCOPED_TRACE(testing::Message() << "part " << c.part << " clock " << c.clock << " ticks " << c.ticks);
        TitleRig rig;
        rig.part(c.part, c.clock);
        rig.objects[0].centerX = c.centerX;
        rig.objects[0].centerY = c.centerY;
        rig.ticks(c.ticks);
        titleStep(*rig.demo, rig.frameTicks);
        EXPECT_EQ(rig.partNumber(), c.partAfter);
        EXPECT_EQ(rig.partClock(), c.clockAfter);
        if (c.part == -1.0f && c.partAfter == 0.0f) {
            // Part 0 set the objects on 360, 300; its check then moved them in the same frame.
            EXPECT_EQ(rig.objects[0].centerX, 359.75f);
            EXPECT_EQ(rig.objects[1].centerY, 299.75f);
            EXPECT_EQ(rig.objects[19].active, 1.0f);
        }
        // Arrival sets both objects exactly on the centre, whatever they overshot or still lacked;
        // object 1 gets there without having been placed by the case.
        if (c.partAfter == 1.0f) {
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(rig.objects[i].centerX, 160.0f);
                EXPECT_EQ(rig.objects[i].centerY, 100.0f);
            }
        }
        // The end of part 1 also prepares what follows: object 0 goes off, object 8 comes on and
        // the water reads from slot 17.
        if (c.partAfter == 2.0f) {
            EXPECT_EQ(rig.objects[0].active, 0.0f);
            EXPECT_EQ(rig.objects[8].active, 1.0f);
            EXPECT_EQ(rig.demo->effects.water.waterSourceSlot, 17);
        }
    }
}

TEST(EndPicture, CoversTheWholeScreen) {
    TitleRig rig;
    drawEndPicture(rig.demo->assets.endPicture, rig.demo->shell.chunkyBuffer);
    // Comparing whole copies also catches a picture that stops short, since the rest would keep
    // the fill value.
    EXPECT_EQ(copyOf(rig.chunky), copyOf(rig.endPicture));
}

}  // namespace
