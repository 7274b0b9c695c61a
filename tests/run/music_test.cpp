// Music start and stop through a recording sound-library table, and the run's begin over it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "run/demo.h"
#include "run/music.h"
#include "support/captured_output.h"

namespace {

// What the stand-in library was asked, in order; and what it answers.
struct Calls {
    // One entry per call, the function's name followed by the arguments worth checking, so
    // comparing the whole vector checks order, arguments and the absence of extra calls at once.
    std::vector<std::string> log;
    // The one version the tests see accepted; 0x40001, a single step above it, already leads to a
    // silent run.
    uint32_t version = 0x40000;
    int initResult = 1;
    // 42 in decimal: the handle has to come back as "play 42", which shows that the load's result
    // is what gets played.
    uint32_t loadResult = 0x2A;
};
// At namespace scope because the lambdas below capture nothing and so can reach only static state.
Calls calls;

// Each function logs itself before answering from `calls`, except failureText, which leaves no
// entry, so asking for the reason does not disturb the expected logs.
SoundLibrary recordingLibrary() {
    SoundLibrary library;
    library.getVersion = [](void*) { calls.log.push_back("getVersion"); return calls.version; };
    library.init = [](void*, int device, uint32_t frequency, uint32_t flags, void*) {
        calls.log.push_back("init " + std::to_string(device) + " " + std::to_string(frequency) + " " +
                            std::to_string(flags));
        return calls.initResult;
    };
    library.musicLoad = [](void*, const char* file, uint32_t offset, uint32_t flags) {
        calls.log.push_back(std::string("load ") + file + " " + std::to_string(offset) + " " + std::to_string(flags));
        return calls.loadResult;
    };
    library.start = [](void*) { calls.log.push_back("start"); return 1; };
    library.musicPlay = [](void*, uint32_t handle) { calls.log.push_back("play " + std::to_string(handle)); return 1; };
    // Also writes to stderr, so a free during a failed start would spoil the captured error line
    // as well as the log.
    library.free = [](void*) { calls.log.push_back("free"); std::fputs("free called\n", stderr); return 1; };
    library.failureText = [](void*) { return "stand-in reason"; };
    return library;
}

class Music : public ::testing::Test {
protected:
    // Runs once per test, not per case: a test that loops over cases has to reset `calls` itself.
    void SetUp() override { calls = Calls(); }
    const SoundLibrary sound = recordingLibrary();
};

TEST_F(Music, StartsTheModuleSilentlyOnStandardOutput) {
    StdoutCapture capture;
    EXPECT_TRUE(startMusic(sound));
    // Finished before stopMusic, so the silence checked is that of the start alone.
    EXPECT_EQ(capture.finish(), "");
    EXPECT_EQ(calls.log, (std::vector<std::string>{"getVersion", "init -1 44100 0", "load galaxy.mod 0 5",
                                                   "start", "play 42"}));
    stopMusic(sound);
    EXPECT_EQ(calls.log.back(), "free");
}

TEST_F(Music, AnotherVersionPrintsOnceRunsSilentAndStillFreesAtTheEnd) {
    // A lower version, one differing only in its lowest bit, and zero.
    for (uint32_t version : {0x30000u, 0x40001u, 0u}) {
        calls = Calls();
        calls.version = version;
        StdoutCapture capture;
        EXPECT_TRUE(startMusic(sound)) << "a silent run goes on";
        EXPECT_EQ(capture.finish(), "BASS version 0.4 was not loaded\n") << version;
        EXPECT_EQ(calls.log, std::vector<std::string>{"getVersion"});
        stopMusic(sound);
        EXPECT_EQ(calls.log, (std::vector<std::string>{"getVersion", "free"}));
    }
}

TEST_F(Music, NoOutputOrNoModuleFailsWithOneLineWithoutStartOrFree) {
    struct Case { int initResult; uint32_t loadResult; const char* line; FailureKind kind; std::vector<std::string> log; };
    const Case cases[] = {
        {0, 0x2A, "no audio device could be opened: stand-in reason\n", FailureKind::sound, {"getVersion", "init -1 44100 0"}},
        {1, 0, "galaxy.mod: stand-in reason\n", FailureKind::module, {"getVersion", "init -1 44100 0", "load galaxy.mod 0 5"}},
    };
    // Where the platform shows failures (a box on Windows), the same line, without its line break.
    struct Shown { std::string line; FailureKind kind = FailureKind::memory; int times = 0; } shown;
    FailureNotice notice;
    notice.context = &shown;
    // Captures nothing; the result travels through the context pointer set above.
    notice.show = [](void* context, FailureKind kind, const char* line) {
        auto& into = *static_cast<Shown*>(context);
        // Copies the text, so the later checks don't depend on how long the passed pointer stays
        // valid.
        into.line = line;
        into.kind = kind;
        ++into.times;
    };
    for (const Case& c : cases) {
        calls = Calls();
        calls.initResult = c.initResult;
        calls.loadResult = c.loadResult;
        StdoutCapture out;
        StderrCapture err;
        // Back to zero calls and to a kind that neither case expects, so a result left from the
        // case before cannot pass.
        shown = Shown();
        EXPECT_FALSE(startMusic(sound, notice)) << c.line;
        EXPECT_EQ(err.finish(), c.line);
        EXPECT_EQ(shown.times, 1);
        EXPECT_EQ(shown.line + "\n", c.line);
        EXPECT_EQ(shown.kind, c.kind);
        EXPECT_EQ(out.finish(), "");
        EXPECT_EQ(calls.log, c.log) << "nothing started, nothing freed";
    }
}

// The run's begin: the music first, then the frame-rate counter's first second at the clock's
// time; a music start that fails leaves the counter alone and gives the status to end with.
TEST_F(Music, BeginStartsTheMusicThenTheCounterOrGivesTheStatusToEndWith) {
    struct Case { int initResult; int status; uint32_t secondStart; };
    const Case cases[] = {{1, exitSuccess, 7000u}, {0, exitMemory, 0u}};
    for (const Case& c : cases) {
        calls = Calls();
        calls.initResult = c.initResult;
        uint32_t now = 7000;
        auto demo = std::make_unique<Demo>();
        demo->platform.sound = sound;
        // The clock writes to the same log as the sound library, which makes the order between the
        // two visible.
        demo->platform.clock = {[](void* context) {
                                    calls.log.push_back("clock");
                                    return *static_cast<uint32_t*>(context);
                                },
                                &now};
        StderrCapture err;
        EXPECT_EQ(beginRun(*demo), c.status);
        // Ends the capture and drops the text; the failing case prints its error line here.
        err.finish();
        // 7000 is the clock's reading; after the failed start the field still holds 0.
        EXPECT_EQ(demo->shell.counter.secondStart, c.secondStart);
        if (c.status == exitSuccess) {
            EXPECT_EQ(calls.log.back(), "clock") << "the counter starts after the music";
        }
    }
}

}  // namespace
