// Virtual time: tick values, tick files, the millisecond clock and the pictures of the video.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tools/capture/capture.h"

namespace {

std::string writeTempFile(const std::string& name, const std::string& text) {
    std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(CaptureTicks, ValuesAreRoundedOnceToFloat) {
    struct Case {
        const char* text;
        float ticks;
    };
    const Case cases[] = {{"1", 1.0f},       {"0.7", 0.7f},  {" 2.5 ", 2.5f}, {"5\r", 5.0f},
                          {"-0", 0.0f},      {"1e-50", 0.0f}, {"700", 700.0f}};
    for (const Case& c : cases) {
        float ticks = -1.0f;
        EXPECT_TRUE(parseTickValue(c.text, ticks)) << c.text;
        EXPECT_EQ(ticks, c.ticks) << c.text;
        EXPECT_FALSE(std::signbit(ticks)) << c.text;
    }
    for (const char* bad : {"", " ", "x", "1,5", "inf", "-0.5", "3e38x", "1e400"}) {
        float ticks = 0.0f;
        EXPECT_FALSE(parseTickValue(bad, ticks)) << '"' << bad << '"';
    }
}

TEST(CaptureTicks, TickFileGivesFrameNTheLineAfterNAndFrameZeroNothing) {
    TickSchedule schedule;
    std::string why;
    // The first line belongs to the first frame, which always runs with 0 ticks, whatever it says.
    ASSERT_TRUE(loadTickFile(writeTempFile("ticks_ok.txt", "9\n2\n0.7\n0\n\n \n"), schedule, why))
        << why;
    EXPECT_EQ(schedule.length(), 4);
    EXPECT_EQ(schedule.ticksFor(0), 0.0f);
    EXPECT_EQ(schedule.ticksFor(1), 2.0f);
    EXPECT_EQ(schedule.ticksFor(2), 0.7f);
    EXPECT_EQ(schedule.ticksFor(3), 0.0f);

    TickSchedule constant;
    constant.constant = 5.0f;
    EXPECT_EQ(constant.length(), -1);
    EXPECT_EQ(constant.ticksFor(0), 0.0f);
    EXPECT_EQ(constant.ticksFor(12345), 5.0f);
}

TEST(CaptureTicks, BadTickFilesNameTheFileAndLine) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        // Lines counted from 1, as an editor counts them, the first one checked too.
        {"ticks_word.txt", "0\n1\n1\nfast\n", "line 4 is not"},
        {"ticks_negative.txt", "0\n-1\n", "line 2 is not"},
        {"ticks_first.txt", "nan\n1\n", "line 1 is not"},
        {"ticks_gap.txt", "0\n1\n\n1\n", "line 3 is empty"},
        {"ticks_blank_first.txt", " \n1\n", "line 1 is empty"},
        {"ticks_empty.txt", "", "empty"},
        {"ticks_nul.txt", std::string("0\n1\0" "5\n", 6), "line 2 is not"},
        // A long line is refused at its cap and quoted by its start only.
        {"ticks_long.txt", "0\n" + std::string(100000, '7') + "\n", "line 2 is longer than 256 bytes: \"7777"},
    };
    for (const Case& c : cases) {
        std::string path = writeTempFile(c.name, c.text);
        TickSchedule schedule;
        std::string why;
        EXPECT_FALSE(loadTickFile(path, schedule, why)) << c.name;
        EXPECT_NE(why.find(path), std::string::npos) << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_LT(why.size(), path.size() + 120) << "the line should be quoted by its start";
    }
    TickSchedule schedule;
    std::string why;
    EXPECT_FALSE(loadTickFile(testing::TempDir() + "no_such_tick_file", schedule, why));
    EXPECT_NE(why.find("no_such_tick_file"), std::string::npos);

    // A device that never ends and a FIFO nobody writes to are refused at once.
    const std::string fifo = testing::TempDir() + "ticks_fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), fifo}) {
        EXPECT_FALSE(loadTickFile(path, schedule, why)) << path;
        EXPECT_EQ(why, path + ": not a regular file; --tick-file reads a text file of one number a line");
    }
}

// A byte-order mark, as some editors write, is taken as the start of the text.
TEST(CaptureTicks, AByteOrderMarkBeginsATickFile) {
    TickSchedule schedule;
    std::string why;
    ASSERT_TRUE(loadTickFile(writeTempFile("ticks_bom.txt", "\xEF\xBB\xBF" "0\n2.5\n"), schedule, why)) << why;
    EXPECT_EQ(schedule.length(), 2);
    EXPECT_EQ(schedule.ticksFor(1), 2.5f);
    EXPECT_FALSE(loadTickFile(writeTempFile("ticks_bom_late.txt", "0\n\xEF\xBB\xBF" "2.5\n"), schedule, why));
}

// The clock each frame reads after its ticks have been added, frames 0, 1, 2, 3.
TEST(CaptureClock, ReadsTheFlooredSumOfFloatTicksInDouble) {
    struct Case {
        float ticks;
        uint32_t milliseconds[4];
    };
    const Case cases[] = {
        {1.0f, {0, 20, 40, 60}},
        {0.8f, {0, 16, 32, 48}},  // 0.800000012 lies above 0.8
        {0.7f, {0, 13, 27, 41}},  // 0.699999988 lies below 0.7: each sum floors down
        {5.0f, {0, 100, 200, 300}},
        {3.0e8f, {0, 1705032704u, 3410065408u, 820130816u}},  // 20 * sum modulo 2^32
    };
    for (const Case& c : cases) {
        VirtualClock clock;
        ClockSource source = virtualClockSource(clock);
        EXPECT_EQ(source.now(source.context), 0u) << "before frame 0";
        for (int frame = 0; frame < 4; ++frame) {
            advanceClock(clock, frame == 0 ? 0.0f : c.ticks);
            EXPECT_EQ(source.now(source.context), c.milliseconds[frame]) << c.ticks << " frame " << frame;
        }
    }
}

TEST(CaptureClock, LongRunsDoNotDriftAsAFloatSumWould) {
    // A float running sum of 0.1f reaches 99.999 after 1000 frames; the double sum stays above 100.
    VirtualClock clock;
    for (int frame = 1; frame <= 1000; ++frame) advanceClock(clock, 0.1f);
    EXPECT_EQ(clock.now, 2000u);
}

TEST(CaptureVideoTime, EachPictureFillsTheVideoFramesUntilTheNextOne) {
    // Frame times in ms for ticks 0, 0.8, 0.7, 0, 2.5, 1 and an end at 120 ms. Video frames fall
    // every 20 ms: at 0 frame 0 shows, at 20 frame 1, at 40 and 60 frame 3 (frame 2 shares its
    // time and never shows), at 80 frame 4, at 100 frame 5.
    const int64_t times[] = {0, 16, 30, 30, 80, 100, 120};
    const int64_t shownFor[] = {1, 1, 0, 2, 1, 1};
    int64_t total = 0;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(videoFramesBefore(times[i + 1]) - videoFramesBefore(times[i]), shownFor[i]) << "frame " << i;
        total += shownFor[i];
    }
    EXPECT_EQ(videoFramesBefore(120), total);
    EXPECT_EQ(videoFramesBefore(0), 0);
    EXPECT_EQ(videoFramesBefore(1), 1);
    EXPECT_EQ(videoFramesBefore(20), 1);
    EXPECT_EQ(videoFramesBefore(21), 2);
}

}  // namespace
