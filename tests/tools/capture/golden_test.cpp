// Golden frames: whole runs over the project's data set compared with a stored list of hashes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <algorithm>
#include <map>
#include <memory>
#include <system_error>
#include <random>
#include <sstream>

#include "capture_support.h"
#include "ground/loop_variants.h"
#include "support/child_process.h"
#include "platform/threads/worker_threads.h"

// Test names and messages show a loop set by its name.
void PrintTo(LoopSet set, std::ostream* out) { *out << loopSetName(set); }

namespace {

const char* const goldenList = TUNNEL_SOURCE_DIR "/tests/tools/capture/golden_frames.tsv";
const char* const regenerateHint =
    "If the change is intended, run scripts/regen-golden: it rewrites the list and writes the "
    "changed frames as PNGs under build/golden-changes/ to look at before committing.";

std::string hexHash(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

struct GoldenFrame {
    int64_t frame;
    int part;
    uint64_t hash;
};

struct GoldenRun {
    int64_t frames = -1;
    std::vector<GoldenFrame> listed;
};

// The list: "run <ticks> <frames>" and "frame <ticks> <index> <part> <hash>", tab-separated;
// lines starting with '#' are comments.
std::map<std::string, GoldenRun> readGoldenList() {
    std::map<std::string, GoldenRun> runs;
    std::ifstream file(goldenList);
    EXPECT_TRUE(file) << goldenList << " is missing. " << regenerateHint;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string kind, ticks;
        fields >> kind >> ticks;
        if (kind == "run") {
            fields >> runs[ticks].frames;
        } else if (kind == "frame") {
            GoldenFrame frame{};
            fields >> frame.frame >> frame.part >> std::hex >> frame.hash;
            runs[ticks].listed.push_back(frame);
        }
        EXPECT_FALSE(fields.fail()) << goldenList << ": unreadable line \"" << line << "\"";
    }
    return runs;
}

// Threads for the runs drawn by several workers: every processor, and at least two (three bands
// on a two-core machine would do as well; any count must give the same frames).
int32_t severalWorkers() { return std::max(workersFromEnvironment(), 2); }

// The log of a whole run at `ticks` a frame compared with the list's run at those ticks; `drawn`
// says how it was drawn, for the report.
void expectListedFrames(const std::string& ticks, const std::vector<LogLine>& log, const std::string& drawn) {
    std::map<std::string, GoldenRun> runs = readGoldenList();
    ASSERT_TRUE(runs.count(ticks)) << goldenList << " has no run at ticks " << ticks << ". " << regenerateHint;
    const GoldenRun& golden = runs[ticks];
    ASSERT_FALSE(golden.listed.empty());
    ASSERT_FALSE(log.empty());
    float frameTicks = 0.0f;
    ASSERT_TRUE(parseTickValue(ticks.c_str(), frameTicks));

    // The run ends once its last part has been on screen for 5 s of virtual time.
    const LogLine& last = log.back();
    EXPECT_EQ(last.partNumber, 10.0);
    size_t firstOfLast = log.size() - 1;
    while (firstOfLast > 0 && log[firstOfLast - 1].partNumber == 10.0) --firstOfLast;
    double shownTicks = 0.0;
    for (size_t i = firstOfLast + 1; i < log.size(); ++i) shownTicks += log[i].frameTicks;
    shownTicks += frameTicks;  // the last frame stays until the next would be drawn
    EXPECT_GE(shownTicks, 250.0);
    EXPECT_LT(shownTicks - frameTicks, 250.0);

    int mismatches = 0;
    std::ostringstream report;
    if (static_cast<int64_t>(log.size()) != golden.frames) {
        ++mismatches;
        report << "  the run has " << log.size() << " frames, the list " << golden.frames << "\n";
    }
    for (const GoldenFrame& expected : golden.listed) {
        if (expected.frame >= static_cast<int64_t>(log.size())) {
            ++mismatches;
            report << "  frame " << expected.frame << " was not reached\n";
            continue;
        }
        const LogLine& actual = log[static_cast<size_t>(expected.frame)];
        if (actual.hash != expected.hash || actual.partNumber != expected.part) {
            ++mismatches;
            report << "  frame " << expected.frame << ": part " << actual.partNumber << " hash "
                   << hexHash(actual.hash) << ", listed part " << expected.part << " hash "
                   << hexHash(expected.hash) << "\n";
        }
    }
    EXPECT_EQ(mismatches, 0) << "At ticks " << ticks << " " << drawn << " the frames differ from " << goldenList
                             << ":\n" << report.str() << regenerateHint;
}

void compareWithGolden(const std::string& ticks, int32_t workers, LoopSet loops = widestLoopSet(),
                       const std::function<std::thread(std::function<void()>)>& makeThread = {},
                       const std::function<bool(int32_t&)>& readRunnable = {}) {
    CaptureOptions options;
    options.runDir = TUNNEL_RUN_DIR;
    options.quiet = true;
    options.workers = workers;
    options.loops = loops;
    options.loopsGiven = true;
    options.makeThread = makeThread;
    options.readRunnable = readRunnable;
    ASSERT_TRUE(parseTickValue(ticks.c_str(), options.ticks));
    // In this test program's private folder: tests running side by side may capture the same run.
    options.logPath = testing::TempDir() + "golden_ticks_" + ticks + "_workers_" + std::to_string(workers) + "_" +
                      loopSetName(loops) + ".tsv";
    ASSERT_EQ(captureInProcess(options), 0);
    const std::vector<LogLine> log = readLog(options.logPath);
    std::remove(options.logPath.c_str());
    expectListedFrames(ticks, log, "with " + std::to_string(workers) + " workers and the " + loopSetName(loops) + " loops");
}

// Every set of inner loops draws the listed frames; a set this processor cannot run is skipped
// with the reason (the scalar set always runs).
class GoldenLoops : public ::testing::TestWithParam<LoopSet> {
protected:
    void SetUp() override {
        if (!processorRuns(GetParam()))
            GTEST_SKIP() << "this processor cannot run the " << loopSetName(GetParam())
                         << " loops: their frames are not checked here";
    }
};

TEST_P(GoldenLoops, WholeRunAtOneTickAFrame) { compareWithGolden("1", 1, GetParam()); }

TEST_P(GoldenLoops, WholeRunAtFiveTicksAFrame) { compareWithGolden("5", 1, GetParam()); }

INSTANTIATE_TEST_SUITE_P(GoldenFrames, GoldenLoops, ::testing::ValuesIn(everyLoopSet),
                         [](const ::testing::TestParamInfo<LoopSet>& info) { return loopSetName(info.param); });

TEST(GoldenFrames, WholeRunsDrawnBySeveralWorkers) {
    compareWithGolden("1", severalWorkers());
    compareWithGolden("5", severalWorkers());
}

// More threads than processors, on processors that look calm so that the pool always shares out:
// a call is cut into more parts than any machine's processors (several for one thread), and the
// frames are the listed ones.
TEST(GoldenFrames, MoreThreadsThanProcessorsDrawTheSameFrames) {
    for (const int32_t workers : {5, 16}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        compareWithGolden("5", workers, widestLoopSet(), {}, [](int32_t& runnable) {
            runnable = 0;  // no other program's thread ready to run
            return true;
        });
    }
}

// A pool whose threads could not all be made (none of them, or some) draws what one worker does.
TEST(GoldenFrames, PoolsShortOfThreadsDrawTheSameFrames) {
    for (const int made : {0, 2}) {
        SCOPED_TRACE(testing::Message() << made << " threads made of 5");
        auto count = std::make_shared<int>(0);
        compareWithGolden("5", 6, widestLoopSet(), [count, made](std::function<void()> body) {
            if (*count == made) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            ++*count;
            return std::thread(std::move(body));
        });
    }
}

// A pool that finds the processors crowded and calm in turn, every few hundredths of a
// second, draws alone and shares out in turn, mid-frame too, and draws the listed frames.
TEST(GoldenFrames, PoolsTurningCrowdedAndCalmDrawTheSameFrames) {
    auto readings = std::make_shared<int64_t>(0);
    compareWithGolden("5", severalWorkers(), widestLoopSet(), {}, [=](int32_t& runnable) {
        // Three readings with a crowd of other threads ready to run, then three with none.
        runnable = (*readings)++ / 3 % 2 == 0 ? 1000 : 0;
        return true;
    });
    EXPECT_GT(*readings, 12) << "the pool should have read the count all through the run";
}

#if TUNNEL_X86_LOOPS && defined(__x86_64__) && !TUNNEL_SANITIZE
// The AVX2 loops on an emulated processor with AVX2 and without AVX-512 (qemu's Haswell) draw the
// listed frames: a processor with AVX-512 would run an AVX-512 instruction slipped into them as
// well. (The sanitizers' shadow memory cannot be laid out under qemu.)
TEST(GoldenFrames, Avx2LoopsDrawTheListedFramesOnAProcessorWithoutAvx512) {
    const std::string log = testing::TempDir() + "golden_avx2_without_avx512.tsv";
    ChildOptions emulated;
    emulated.directory = testing::TempDir();  // where a failing run's core would go
    const ChildResult run =
        runChild({"qemu-x86_64", "-cpu", "Haswell", std::string(TUNNEL_RUN_DIR) + "/tunnel-capture", "--dir",
                  TUNNEL_RUN_DIR, "--quiet", "--ticks", "5", "--workers", "1", "--loops", "avx2", "--log", log},
                 emulated);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.status << ": " << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<LogLine> logged = readLog(log);
    std::remove(log.c_str());
    expectListedFrames("5", logged, "with the avx2 loops on qemu's Haswell");
}
#endif

// On an uneven schedule (long and zero-tick frames, part changes mid-frame, the water and the
// bands' balance changing all the time) several workers log exactly what one does.
TEST(GoldenFrames, SeveralWorkersLogWhatOneDoesOnARandomSchedule) {
    const std::string tickFile = testing::TempDir() + "random_ticks.txt";
    {
        std::mt19937 random(17);
        const char* const ticks[] = {"0", "0.25", "0.5", "1", "1.5", "2.75", "3.125", "5", "7", "10.4"};
        std::ofstream file(tickFile);
        for (int line = 0; line < 3000; ++line) file << ticks[random() % std::size(ticks)] << "\n";
    }
    std::vector<LogLine> logs[2];
    const int32_t workers[2] = {1, severalWorkers()};
    for (int run = 0; run < 2; ++run) {
        CaptureOptions options;
        options.runDir = TUNNEL_RUN_DIR;
        options.quiet = true;
        options.workers = workers[run];
        options.tickFile = tickFile;
        options.logPath = testing::TempDir() + "random_ticks_workers_" + std::to_string(workers[run]) + ".tsv";
        ASSERT_EQ(captureInProcess(options), 0);
        logs[run] = readLog(options.logPath);
        std::remove(options.logPath.c_str());
    }
    std::remove(tickFile.c_str());
    ASSERT_EQ(logs[0].back().partNumber, 10.0) << "the schedule should reach the last part";
    ASSERT_EQ(logs[0].size(), logs[1].size());
    for (size_t i = 0; i < logs[0].size(); ++i) {
        ASSERT_EQ(logs[0][i].hash, logs[1][i].hash) << "frame " << i;
        ASSERT_EQ(logs[0][i].partClock, logs[1][i].partClock) << "frame " << i;
    }
}

}  // namespace
