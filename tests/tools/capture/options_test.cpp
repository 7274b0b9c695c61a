// Command-line parsing of the capture tool: accepted forms and refused ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/capture/capture.h"

namespace {

// Puts the program's name in front, as argv[0] of a real command line. The words are taken by
// value, so the insertion leaves the caller's list alone. No null pointer follows the last word:
// parseOptions has to go by the count.
bool parse(std::vector<const char*> args, CaptureOptions& options, std::string& why) {
    args.insert(args.begin(), "tunnel-capture");
    return parseOptions(static_cast<int>(args.size()), args.data(), options, why);
}

// An empty command line must still succeed and leave usable options. A frame count of -1 means
// that no limit was given, and one tick is 20 ms, hence fifty frames a second.
TEST(CaptureOptions, DefaultsRunTheWholeSequenceAtFiftyFramesASecond) {
    CaptureOptions options;
    std::string why;
    ASSERT_TRUE(parse({}, options, why)) << why;
    EXPECT_EQ(options.frames, -1);
    EXPECT_EQ(options.ticks, 1.0f);
    EXPECT_EQ(options.every, 1);
    EXPECT_EQ(options.scale, 1);
    EXPECT_TRUE(options.runDir.empty());
    EXPECT_EQ(options.loops, widestLoopSet());
    // Tells a set chosen by default from the same set asked for by name, which the loops field
    // alone cannot show.
    EXPECT_FALSE(options.loopsGiven);
    EXPECT_FALSE(options.quiet);
}

TEST(CaptureOptions, EveryOptionReachesItsField) {
    CaptureOptions options;
    std::string why;
    // Both spellings are mixed on purpose: "--ticks=0.7" carries its value in the same word,
    // "--every 3" in the next.
    ASSERT_TRUE(parse({"--dir", "run", "--frames", "120", "--ticks=0.7", "--every", "3", "--raw", "r",
                       "--png", "p", "--scale", "4", "--log", "l.tsv", "--wav=m.wav", "--video", "v.mp4",
                       "--workers", "3", "--loops", "scalar", "--quiet"},
                      options, why))
        << why;
    EXPECT_EQ(options.runDir, "run");
    EXPECT_EQ(options.frames, 120);
    EXPECT_EQ(options.ticks, 0.7f);  // rounded once to float
    EXPECT_EQ(options.every, 3);
    EXPECT_EQ(options.rawDir, "r");
    EXPECT_EQ(options.pngDir, "p");
    EXPECT_EQ(options.scale, 4);
    EXPECT_EQ(options.logPath, "l.tsv");
    EXPECT_EQ(options.wavPath, "m.wav");
    EXPECT_EQ(options.videoPath, "v.mp4");
    EXPECT_EQ(options.workers, 3);
    EXPECT_EQ(options.loops, LoopSet::scalar);
    EXPECT_TRUE(options.loopsGiven);
    EXPECT_TRUE(options.quiet);

    // The top values of each range are taken.
    CaptureOptions top;
    // Frame indices start at 0, so 2147483646 is the last one that 2147483647 frames can have; an
    // --only index equal to the frame count is refused. The video is named because --scale is
    // refused without a picture or video output.
    ASSERT_TRUE(parse({"--frames", "2147483647", "--workers", "16", "--scale", "16", "--video", "v.mp4", "--only", "2147483646"},
                      top, why))
        << why;
    EXPECT_EQ(top.frames, 2147483647);
    EXPECT_EQ(top.workers, 16);
    EXPECT_EQ(top.scale, 16);

    // Without --frames there is no last frame to hold the indices against. They keep the order
    // they were typed in, 5 before 0, and are not sorted.
    CaptureOptions picked;
    ASSERT_TRUE(parse({"--tick-file", "t.txt", "--only", "5,0,5700"}, picked, why)) << why;
    EXPECT_EQ(picked.tickFile, "t.txt");
    EXPECT_EQ(picked.only, (std::vector<int64_t>{5, 0, 5700}));
}

// Each reason is a piece of text that the message must contain, not the whole message, so the
// wording around it may change. A case fails both when the line is accepted and when it is refused
// for some other cause.
TEST(CaptureOptions, BadCommandLinesAreRefusedWithAReason) {
    struct Case {
        std::vector<const char*> args;
        const char* reason;
    };
    const Case cases[] = {
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--ticks", "-1"}, "--ticks"},
        {{"--ticks", "nan"}, "--ticks"},
        {{"--ticks", "1e39"}, "--ticks"},  // no float holds it
        {{"--ticks", "1.0s"}, "--ticks"},
        {{"--every", "0"}, "--every"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "17"}, "--scale"},
        {{"--workers", "0"}, "--workers"},
        {{"--workers", "17"}, "--workers"},
        {{"--loops", "sse2"}, TUNNEL_LOOP_SET_WORDS},
        {{"--loops", "AVX2"}, TUNNEL_LOOP_SET_WORDS},
        {{"--only", "3,,4"}, "--only"},
        {{"--only", "-1"}, "--only"},
        {{"--ticks", "2", "--tick-file", "t"}, "together"},
        {{"--every", "2", "--only", "4"}, "together"},
        {{"--ticks", "0"}, "--frames"},  // would never end
        {{"--ticks", "0.000001"}, "give --frames"},  // would take more frames than a run may have
        {{"--scale", "2"}, "--scale applies to --png and --video"},
        {{"--scale", "2", "--raw", "r"}, "--scale applies to --png and --video"},
        {{"--frames", "10", "--only", "3,10"}, "past the last of --frames 10"},
        {{"--log", "a", "--log", "b"}, "twice"},
        {{"--raw"}, "needs a value"},
        {{"--png="}, "needs a value"},
        {{"--quiet=yes"}, "no value"},
        {{"--fps", "60"}, "unknown"},
        {{"frames"}, "unknown"},
    };
    // Options and message are made anew for each case, so nothing set by one refused line reaches
    // the next. The joined words serve only the failure report.
    for (const Case& c : cases) {
        CaptureOptions options;
        std::string why;
        std::string line;
        for (const char* arg : c.args) line += std::string(arg) + " ";
        EXPECT_FALSE(parse(c.args, options, why)) << line;
        EXPECT_NE(why.find(c.reason), std::string::npos) << line << "-> " << why;
    }
}

// The counterpart of the refused "--ticks 0" above: virtual time stands still, so only the frame
// count can end such a run.
TEST(CaptureOptions, ZeroTicksRunWhenTheFrameCountIsGiven) {
    CaptureOptions options;
    std::string why;
    ASSERT_TRUE(parse({"--ticks", "0", "--frames", "10"}, options, why)) << why;
    EXPECT_EQ(options.ticks, 0.0f);
    EXPECT_EQ(options.frames, 10);
}

}  // namespace
