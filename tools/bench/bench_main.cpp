// tunnel-bench: the cost of whole runs of the part script and of each hot spot, on the real data.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/files.h"
#include "platform/threads/worker_threads.h"
#include "render/additive_fill.h"
#include "render/opaque_fill.h"
#include "render/scan.h"
#include "render/span.h"
#include "render/triangle.h"
#include "run/run.h"
#include "run/step_records.h"
#include "tunnel_version.h"

namespace {

// The run directory holds data/ as the build makes it; TUNNEL_RUN_DIR in the environment points
// the benchmarks at another one.
std::filesystem::path runDirectory() {
    const char* fromEnvironment = std::getenv("TUNNEL_RUN_DIR");
    return fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : TUNNEL_RUN_DIR;
}

// Start-up prints its progress lines; while loading is measured they go to /dev/null.
class SilencedStdout {
public:
    SilencedStdout() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (saved_ < 0 || null < 0) {
            std::fprintf(stderr, "tunnel-bench: cannot redirect standard output\n");
            std::exit(1);
        }
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~SilencedStdout() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    SilencedStdout(const SilencedStdout&) = delete;
    SilencedStdout& operator=(const SilencedStdout&) = delete;

private:
    int saved_ = -1;
};

// Virtual milliseconds for the frame-rate counter: 20 per frame, like frameTicks 1.0.
uint32_t virtualClock(void* context) { return *static_cast<uint32_t*>(context); }

// The platform table of a bench run: files from the run directory, the virtual clock, the pool.
PlatformHooks benchHooks(uint32_t* milliseconds, WorkerPool workers = {}) {
    PlatformHooks hooks;
    hooks.files = posixFileAccess();
    hooks.clock = {virtualClock, milliseconds};
    hooks.workers = workers;
    return hooks;
}

struct BenchDemo {
    uint32_t milliseconds = 0;
    DemoHandle demo;

    explicit BenchDemo(WorkerPool workers = {}) : demo(makeDemo(benchHooks(&milliseconds, workers))) {}
    // Frees what start-up allocated: the blocks and the chunky buffer, which the demo never frees.
    ~BenchDemo() { releaseRun(*demo); }
    BenchDemo(const BenchDemo&) = delete;
    BenchDemo& operator=(const BenchDemo&) = delete;

    void startUp() {
        SilencedStdout quiet;
        ::startUp(*demo);
        beginFrames(*demo);
    }
};

// One demo loaded from the data set, shared by the benchmarks of single steps.
StepRecords& loadedDemo() {
    static StepRecords* loaded = [] {
        auto* bench = new BenchDemo;
        bench->startUp();
        return new StepRecords(stepRecordsOf(*bench->demo));
    }();
    return *loaded;
}

constexpr int firstPart = -4;
constexpr int lastPart = 10;
constexpr int partSlots = lastPart - firstPart + 1;
constexpr int framesOfLastPart = 100;

double secondsOf(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The worker threads of the whole-sequence runs, made once: one worker, or every processor.
WorkerThreads& workerThreads(int32_t count) {
    static WorkerThreads one(1);
    static WorkerThreads all(workersFromEnvironment());
    return count == 1 ? one : all;
}

// The whole sequence: start-up once, then frames at frameTicks 1.0 (the first at 0, as in the
// demo) until part 10 has run 100 frames. Reports per frame, per part and for the worst part, in
// elapsed time (the drawing spans threads); frame_cpu_us is the processor time of all threads.
// Argument 0 draws with one worker, 1 with every processor (TUNNEL_WORKERS may say otherwise).
void BM_WholeSequence(benchmark::State& state) {
    WorkerThreads& workers = workerThreads(state.range(0) == 0 ? 1 : 0);
    state.counters["workers"] = workers.count();
    double cpuSeconds = 0.0;
    double partSeconds[partSlots] = {};
    int64_t partFrames[partSlots] = {};
    int64_t totalFrames = 0;
    double totalSeconds = 0.0;

    for (auto _ : state) {
        BenchDemo bench(workers.pool());
        bench.startUp();
        Demo& demo = *bench.demo;
        double runSeconds = 0.0;
        const double cpuStart = secondsOf(CLOCK_PROCESS_CPUTIME_ID);
        int lastPartFrames = 0;
        for (int64_t frame = 0; lastPartFrames < framesOfLastPart; ++frame) {
            const int part = static_cast<int>(partNumber(demo));
            const double start = secondsOf(CLOCK_MONOTONIC);
            drawFrame(demo, frame == 0 ? 0.0f : 1.0f);
            const double seconds = secondsOf(CLOCK_MONOTONIC) - start;
            bench.milliseconds += 20;
            benchmark::DoNotOptimize(chunkyBuffer(demo)[0]);

            partSeconds[part - firstPart] += seconds;
            ++partFrames[part - firstPart];
            runSeconds += seconds;
            ++totalFrames;
            if (part == lastPart) ++lastPartFrames;
        }
        cpuSeconds += secondsOf(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        state.SetIterationTime(runSeconds);
        totalSeconds += runSeconds;
    }

    double worst = 0.0;
    for (int p = 0; p < partSlots; ++p) {
        if (partFrames[p] == 0) continue;
        const double perFrame = partSeconds[p] / static_cast<double>(partFrames[p]) * 1e6;
        state.counters["part" + std::to_string(firstPart + p) + "_us"] = perFrame;
        worst = std::max(worst, perFrame);
    }
    state.counters["frames"] = static_cast<double>(totalFrames) / static_cast<double>(state.iterations());
    state.counters["frame_us"] = totalSeconds / static_cast<double>(totalFrames) * 1e6;
    state.counters["worst_part_us"] = worst;
    state.counters["frame_cpu_us"] = cpuSeconds / static_cast<double>(totalFrames) * 1e6;
}
BENCHMARK(BM_WholeSequence)->ArgName("all_cores")->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One worker against every processor on the same frames, run side by side: the two demos take
// turns of a few frames each, so a machine whose speed drifts (a shared host) slows both alike.
// Reports each one's elapsed time per frame and the speed-up of all cores over one.
void BM_WorkersSideBySide(benchmark::State& state) {
    constexpr int turnFrames = 25;
    WorkerThreads& one = workerThreads(1);
    WorkerThreads& all = workerThreads(0);
    double seconds[2] = {};
    int64_t totalFrames = 0;
    for (auto _ : state) {
        BenchDemo bench[2] = {BenchDemo(one.pool()), BenchDemo(all.pool())};
        for (BenchDemo& b : bench) b.startUp();
        int64_t frame = 0;
        int lastPartFrames = 0;
        while (lastPartFrames < framesOfLastPart) {
            for (int k = 0; k < 2; ++k) {
                Demo& demo = *bench[k].demo;
                const double start = secondsOf(CLOCK_MONOTONIC);
                for (int64_t f = frame; f < frame + turnFrames; ++f) {
                    drawFrame(demo, f == 0 ? 0.0f : 1.0f);
                    bench[k].milliseconds += 20;
                }
                seconds[k] += secondsOf(CLOCK_MONOTONIC) - start;
                benchmark::DoNotOptimize(chunkyBuffer(demo)[0]);
            }
            frame += turnFrames;
            if (static_cast<int>(partNumber(*bench[0].demo)) == lastPart) lastPartFrames += turnFrames;
        }
        totalFrames += frame;
        state.SetIterationTime(seconds[0] + seconds[1]);
    }
    state.counters["workers"] = all.count();
    state.counters["one_worker_us"] = seconds[0] / static_cast<double>(totalFrames) * 1e6;
    state.counters["all_cores_us"] = seconds[1] / static_cast<double>(totalFrames) * 1e6;
    state.counters["speed_up"] = seconds[0] / seconds[1];
}
BENCHMARK(BM_WorkersSideBySide)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Other programs wanting processors while this lives: child processes, each spinning for busy
// milliseconds of every period (both equal: all the time).
class Company {
public:
    Company(long processes, int busyMs, int periodMs) {
        for (long i = 0; i < processes; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                for (;;) {
                    const double until = secondsOf(CLOCK_MONOTONIC) + busyMs * 1e-3;
                    while (secondsOf(CLOCK_MONOTONIC) < until) asm volatile("");
                    const timespec rest{0, static_cast<long>(periodMs - busyMs) * 1000000};
                    if (periodMs > busyMs) nanosleep(&rest, nullptr);
                }
            }
            if (child > 0) children_.push_back(child);
        }
    }
    ~Company() {
        for (pid_t child : children_) kill(child, SIGKILL);
        for (pid_t child : children_) waitpid(child, nullptr, 0);
    }
    Company(const Company&) = delete;
    Company& operator=(const Company&) = delete;

private:
    std::vector<pid_t> children_;
};

// The elapsed time of the whole sequence's frames (start-up left out) drawn by the pool.
double wholeSequenceSeconds(WorkerThreads& workers) {
    BenchDemo bench(workers.pool());
    bench.startUp();
    Demo& demo = *bench.demo;
    const double start = secondsOf(CLOCK_MONOTONIC);
    int lastPartFrames = 0;
    for (int64_t frame = 0; lastPartFrames < framesOfLastPart; ++frame) {
        drawFrame(demo, frame == 0 ? 0.0f : 1.0f);
        bench.milliseconds += 20;
        if (static_cast<int>(partNumber(demo)) == lastPart) ++lastPartFrames;
    }
    benchmark::DoNotOptimize(chunkyBuffer(demo)[0]);
    return secondsOf(CLOCK_MONOTONIC) - start;
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The company levels: none; one process using a fifth of one processor (2 ms of every 10); one
// processor kept busy; every processor kept busy.
struct CompanyLevel {
    const char* name;
    bool everyProcessor;
    int busyMs, periodMs;
};
constexpr CompanyLevel companyLevels[] = {
    {"none", false, 0, 0}, {"fifth", false, 2, 10}, {"one_busy", false, 1, 1}, {"all_busy", true, 1, 1}};

// The whole sequence with company: one worker, every processor always sharing out, and the
// default pool (every processor, sharing over the processors the company leaves) in turn, the
// second argument's number of rounds. Reports each one's median seconds, the default's slowest,
// and the default's median and slowest over the better of the other two medians.
void BM_WholeSequenceWithCompany(benchmark::State& state) {
    const CompanyLevel& level = companyLevels[state.range(0)];
    WorkerThreads& one = workerThreads(1);
    static WorkerThreads sharing(workersFromEnvironment(), WorkerThreads::startThread, [](int32_t&) { return false; });
    WorkerThreads& standard = workerThreads(0);
    std::vector<double> seconds[3];
    for (auto _ : state) {
        const long processors = sysconf(_SC_NPROCESSORS_ONLN);
        Company company(level.busyMs == 0 ? 0 : level.everyProcessor ? processors : 1, level.busyMs, level.periodMs);
        for (int64_t round = 0; round < state.range(1); ++round) {
            seconds[0].push_back(wholeSequenceSeconds(one));
            seconds[1].push_back(wholeSequenceSeconds(sharing));
            seconds[2].push_back(wholeSequenceSeconds(standard));
        }
        state.SetIterationTime(medianOf(seconds[2]));
    }
    const double better = std::min(medianOf(seconds[0]), medianOf(seconds[1]));
    const double slowest = *std::max_element(seconds[2].begin(), seconds[2].end());
    state.SetLabel(level.name);
    state.counters["workers"] = standard.count();
    state.counters["one_worker_s"] = medianOf(seconds[0]);
    state.counters["sharing_s"] = medianOf(seconds[1]);
    state.counters["default_s"] = medianOf(seconds[2]);
    state.counters["default_slowest_s"] = slowest;
    state.counters["ratio"] = medianOf(seconds[2]) / better;
    state.counters["slowest_ratio"] = slowest / better;
}
BENCHMARK(BM_WholeSequenceWithCompany)
    ->ArgNames({"company", "rounds"})
    ->ArgsProduct({{0, 1, 2, 3}, {8}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Start-up loading with a warm file cache; the blocks and the chunky buffer are freed after each.
void BM_LoadAssets(benchmark::State& state) {
    SilencedStdout quiet;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<BenchDemo>();
        state.ResumeTiming();
        startUp(*bench->demo);
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadAssets)->Unit(benchmark::kMillisecond);

void BM_BuildGouraudTable(benchmark::State& state) {
    StepRecords& demo = loadedDemo();
    for (auto _ : state) {
        buildGouraudTable(demo.render);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildGouraudTable)->Unit(benchmark::kMillisecond);

void BM_WaterStep(benchmark::State& state) {
    StepRecords& demo = loadedDemo();
    for (auto _ : state) {
        waterStep(demo.effects.water, demo.scene, demo.assets.textureBank, 1.0f, demo.random);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WaterStep)->Unit(benchmark::kMicrosecond);

// The pixel loops of the widest set this processor runs, called through their pointers.
const OpaqueFill widestOpaque = loopOfSet(opaqueFillVariants, widestLoopSet());
const AdditiveFill widestAdditive = loopOfSet(additiveFillVariants, widestLoopSet());
struct WidestLoops {
    static void opaque(const OpaqueRun& run) { widestOpaque(run); }
    static void additive(const AdditiveRun& run) { widestAdditive(run); }
};

// Spans of 320 pixels over the rows of the chunky buffer, reading texture slot 9 with both
// coordinates moving across the span (so texel reads leave the cache line) and shades 4..27,
// filled by the widest loops.
template <SpanFiller filler>
void BM_FillSpan(benchmark::State& state) {
    StepRecords& demo = loadedDemo();
    const SpanSource source{demo.assets.textureBank + 9 * textureSlotTexels, demo.render.gouraudTable, screenWidth};
    int row = 0;
    for (auto _ : state) {
        const int32_t shift = row * fixedOne;
        const SpanEnd left{0, 10 * fixedOne + shift, shift, 4 * fixedOne};
        const SpanEnd right{screenWidth * fixedOne, 200 * fixedOne + shift, 255 * fixedOne - shift, 27 * fixedOne};
        fillSpan<filler, WidestLoops>(source, demo.screen + row * screenWidth, left, right);
        benchmark::ClobberMemory();
        row = row == screenHeight - 1 ? 0 : row + 1;
    }
    state.counters["per_pixel"] = benchmark::Counter(
        static_cast<double>(screenWidth), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FillSpan<SpanFiller::opaque>)->Name("BM_FillSpan/opaque/320px");
BENCHMARK(BM_FillSpan<SpanFiller::additive>)->Name("BM_FillSpan/additive/320px");

// A pixel loop on the spans a frame has most: 1 to 17 pixels (9 on average) over the chunky
// buffer's rows, reading texture slot 9. runFor(pixel, length, row) makes each span's run.
template <typename Loop, typename RunFor>
void spanLoopBenchmark(benchmark::State& state, const LoopVariant<Loop>& loop, RunFor runFor) {
    if (!loop.usable) {
        state.SkipWithError("this processor cannot run it");
        return;
    }
    StepRecords& demo = loadedDemo();
    int row = 0, length = 1;
    int64_t pixels = 0;
    for (auto _ : state) {
        loop.loop(runFor(demo.screen + row * screenWidth + 40, length, row));
        benchmark::ClobberMemory();
        pixels += length;
        row = row == screenHeight - 1 ? 0 : row + 1;
        length = length == 17 ? 1 : length + 1;
    }
    state.counters["per_pixel"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate |
                                                                                    benchmark::Counter::kInvert);
}

const uint16_t* benchTexture() { return loadedDemo().assets.textureBank + 9 * textureSlotTexels; }

// Each opaque pixel loop this processor can run, shades rising a level a pixel.
void BM_OpaqueFill(benchmark::State& state, int variant) {
    spanLoopBenchmark(state, opaqueFillVariants[variant], [](uint16_t* pixel, int length, int row) {
        return OpaqueRun{pixel, length, (10 + row) * fixedOne, row * fixedOne, 4 * fixedOne, 3 * fixedOne / 2,
                         5 * fixedOne / 4, fixedOne, benchTexture(), loadedDemo().render.gouraudTable};
    });
}
BENCHMARK_CAPTURE(BM_OpaqueFill, scalar, 0);
BENCHMARK_CAPTURE(BM_OpaqueFill, avx2, 1);
BENCHMARK_CAPTURE(BM_OpaqueFill, avx512, 2);
BENCHMARK_CAPTURE(BM_OpaqueFill, neon, 3);

// Each additive pixel loop this processor can run, adding into what the rows hold.
void BM_AdditiveFill(benchmark::State& state, int variant) {
    spanLoopBenchmark(state, additiveFillVariants[variant], [](uint16_t* pixel, int length, int row) {
        return AdditiveRun{pixel, length, (10 + row) * fixedOne, row * fixedOne, 3 * fixedOne / 2, 5 * fixedOne / 4,
                           benchTexture(), loadedDemo().render.gouraudTable};
    });
}
BENCHMARK_CAPTURE(BM_AdditiveFill, scalar, 0);
BENCHMARK_CAPTURE(BM_AdditiveFill, avx2, 1);
BENCHMARK_CAPTURE(BM_AdditiveFill, avx512, 2);
BENCHMARK_CAPTURE(BM_AdditiveFill, neon, 3);

// A projected triangle in whole pixels (clockwise on screen), texture corners across slot 12,
// shades rising from level 6 to 26.
void setTriangle(StepRecords& demo, const int (&corners)[3][2]) {
    TriangleRecord& tri = *demo.render.triangleRecord;
    const int32_t uv[3][2] = {{0, 0}, {0, 255}, {255, 0}};
    const int32_t shades[3] = {6, 26, 16};
    for (int k = 0; k < 3; ++k) {
        tri.corner[k].screenX = corners[k][0] * fixedOne;
        tri.corner[k].screenY = corners[k][1] * fixedOne;
        tri.texCoord[k] = {uv[k][0] * fixedOne, uv[k][1] * fixedOne};
        tri.shade[k] = shades[k] * fixedOne;
    }
    tri.corner[wrapCorner] = tri.corner[0];
    tri.texCoord[wrapCorner] = tri.texCoord[0];
    tri.shade[wrapCorner] = tri.shade[0];
    tri.textureOffset = 12 * textureSlotBytes;
    tri.blendMode = 1.0f;
    tri.secondTriangle = false;
}

void BM_ScanTriangle(benchmark::State& state, const int (&corners)[3][2]) {
    StepRecords& demo = loadedDemo();
    setTriangle(demo, corners);
    const TriangleRecord& tri = *demo.render.triangleRecord;
    const SpanSource source{demo.assets.textureBank + tri.textureOffset / 2, demo.render.gouraudTable, screenWidth,
                            demo.render.loops};
    for (auto _ : state) {
        scanTriangle(tri, demo.render.edgeRecords, source, demo.screen);
        benchmark::ClobberMemory();
    }
}
constexpr int smallTriangle[3][2] = {{150, 95}, {160, 100}, {152, 105}};
constexpr int halfScreenTriangle[3][2] = {{0, 0}, {320, 0}, {0, 200}};
BENCHMARK_CAPTURE(BM_ScanTriangle, small_10px, smallTriangle)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_ScanTriangle, half_screen, halfScreenTriangle)->Unit(benchmark::kMicrosecond);

// The logo fade at half brightness, the clock held still.
void BM_FadeInLogo(benchmark::State& state) {
    StepRecords& demo = loadedDemo();
    for (auto _ : state) {
        float heldClock = 128.0f;
        fadeInLogo(heldClock, 0.0f, demo.assets.fadePicture, demo.screen);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FadeInLogo)->Unit(benchmark::kMicrosecond);

// The name sprite wholly on screen: 160x100 pixels blended.
void BM_NameSpriteBlend(benchmark::State& state) {
    StepRecords& demo = loadedDemo();
    NameSprite& sprite = demo.effects.sprite;
    sprite.spriteX = 80;
    sprite.spriteY = 50;
    sprite.spriteFrame = 2;
    for (auto _ : state) {
        drawNameSprite(demo.effects.sprite, demo.assets.nameSprites, demo.screen);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NameSpriteBlend)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("tunnel-bench %s\n", TUNNEL_VERSION);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::filesystem::path run = runDirectory();
    std::error_code error;
    if (!std::filesystem::is_directory(run / "data", error)) {
        std::fprintf(stderr, "tunnel-bench: no data directory in %s (build the data set, or set TUNNEL_RUN_DIR)\n",
                     run.c_str());
        return 1;
    }
    std::filesystem::current_path(run, error);
    if (error) {
        std::fprintf(stderr, "tunnel-bench: cannot change to %s: %s\n", run.c_str(), error.message().c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
