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
#include "run/demo.h"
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

struct BenchDemo {
    std::unique_ptr<Demo> demo = std::make_unique<Demo>();
    uint32_t milliseconds = 0;

    BenchDemo() {
        demo->platform.files = posixFileAccess();
        demo->platform.clock = {virtualClock, &milliseconds};
    }
    // Frees what start-up allocated: the blocks and the chunky buffer, which the demo never frees.
    ~BenchDemo() {
        releaseBlocks(*demo);
        std::free(demo->shell.chunkyBuffer);
    }
    BenchDemo(const BenchDemo&) = delete;
    BenchDemo& operator=(const BenchDemo&) = delete;

    void startUp() {
        SilencedStdout quiet;
        ::startUp(*demo);
        beginFrames(*demo);
    }
};

// One demo loaded from the data set, shared by the benchmarks of single steps.
Demo& loadedDemo() {
    static BenchDemo* loaded = [] {
        auto* bench = new BenchDemo;
        bench->startUp();
        return bench;
    }();
    return *loaded->demo;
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
        BenchDemo bench;
        bench.demo->platform.workers = workers.pool();
        bench.startUp();
        Demo& demo = *bench.demo;
        double runSeconds = 0.0;
        const double cpuStart = secondsOf(CLOCK_PROCESS_CPUTIME_ID);
        int lastPartFrames = 0;
        for (int64_t frame = 0; lastPartFrames < framesOfLastPart; ++frame) {
            const int part = static_cast<int>(demo.sequence.partNumber);
            const double start = secondsOf(CLOCK_MONOTONIC);
            drawFrame(demo, frame == 0 ? 0.0f : 1.0f);
            const double seconds = secondsOf(CLOCK_MONOTONIC) - start;
            bench.milliseconds += 20;
            benchmark::DoNotOptimize(demo.shell.chunkyBuffer[0]);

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
        BenchDemo bench[2];
        bench[0].demo->platform.workers = one.pool();
        bench[1].demo->platform.workers = all.pool();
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
                benchmark::DoNotOptimize(demo.shell.chunkyBuffer[0]);
            }
            frame += turnFrames;
            if (static_cast<int>(bench[0].demo->sequence.partNumber) == lastPart) lastPartFrames += turnFrames;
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

// Other processes keeping every processor busy while this lives: one spinning child for each.
class BusyMachine {
public:
    BusyMachine() {
        const long processors = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < processors; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                for (;;) asm volatile("");
            }
            if (child > 0) children_.push_back(child);
        }
    }
    ~BusyMachine() {
        for (pid_t child : children_) kill(child, SIGKILL);
        for (pid_t child : children_) waitpid(child, nullptr, 0);
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;
    size_t count() const { return children_.size(); }

private:
    std::vector<pid_t> children_;
};

// The elapsed time of the whole sequence's frames (start-up left out) drawn by the pool.
double wholeSequenceSeconds(WorkerThreads& workers) {
    BenchDemo bench;
    bench.demo->platform.workers = workers.pool();
    bench.startUp();
    Demo& demo = *bench.demo;
    const double start = secondsOf(CLOCK_MONOTONIC);
    int lastPartFrames = 0;
    for (int64_t frame = 0; lastPartFrames < framesOfLastPart; ++frame) {
        drawFrame(demo, frame == 0 ? 0.0f : 1.0f);
        bench.milliseconds += 20;
        if (static_cast<int>(demo.sequence.partNumber) == lastPart) ++lastPartFrames;
    }
    benchmark::DoNotOptimize(demo.shell.chunkyBuffer[0]);
    return secondsOf(CLOCK_MONOTONIC) - start;
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The whole sequence while other processes keep every processor busy: one worker and every
// processor in turn, the argument's number of times each. Reports the median seconds of each,
// the slowest run with every processor, and the ratios of every processor's median and slowest
// to one worker's median (below 1: the pool still helps; above: it makes the demo slower).
void BM_WholeSequenceUnderLoad(benchmark::State& state) {
    WorkerThreads& one = workerThreads(1);
    WorkerThreads& all = workerThreads(0);
    std::vector<double> oneSeconds, allSeconds;
    for (auto _ : state) {
        BusyMachine busy;
        state.counters["busy_processes"] = static_cast<double>(busy.count());
        for (int64_t round = 0; round < state.range(0); ++round) {
            oneSeconds.push_back(wholeSequenceSeconds(one));
            allSeconds.push_back(wholeSequenceSeconds(all));
        }
        state.SetIterationTime(medianOf(oneSeconds) + medianOf(allSeconds));
    }
    const double oneMedian = medianOf(oneSeconds);
    const double allSlowest = *std::max_element(allSeconds.begin(), allSeconds.end());
    state.counters["workers"] = all.count();
    state.counters["one_worker_s"] = oneMedian;
    state.counters["all_cores_s"] = medianOf(allSeconds);
    state.counters["all_cores_slowest_s"] = allSlowest;
    state.counters["ratio"] = medianOf(allSeconds) / oneMedian;
    state.counters["slowest_ratio"] = allSlowest / oneMedian;
}
BENCHMARK(BM_WholeSequenceUnderLoad)->ArgName("rounds")->Arg(4)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Start-up loading with a warm file cache; the blocks and the chunky buffer are freed after each.
void BM_LoadAssets(benchmark::State& state) {
    SilencedStdout quiet;
    for (auto _ : state) {
        state.PauseTiming();
        auto demo = std::make_unique<Demo>();
        demo->platform.files = posixFileAccess();
        state.ResumeTiming();
        loadAssets(*demo);
        state.PauseTiming();
        releaseBlocks(*demo);
        std::free(demo->shell.chunkyBuffer);
        demo.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadAssets)->Unit(benchmark::kMillisecond);

void BM_BuildGouraudTable(benchmark::State& state) {
    Demo& demo = loadedDemo();
    for (auto _ : state) {
        buildGouraudTable(demo.render);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildGouraudTable)->Unit(benchmark::kMillisecond);

void BM_WaterStep(benchmark::State& state) {
    Demo& demo = loadedDemo();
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
    Demo& demo = loadedDemo();
    const SpanSource source{demo.assets.textureBank + 9 * textureSlotTexels, demo.render.gouraudTable, screenWidth};
    int row = 0;
    for (auto _ : state) {
        const int32_t shift = row * fixedOne;
        const SpanEnd left{0, 10 * fixedOne + shift, shift, 4 * fixedOne};
        const SpanEnd right{screenWidth * fixedOne, 200 * fixedOne + shift, 255 * fixedOne - shift, 27 * fixedOne};
        fillSpan<filler, WidestLoops>(source, demo.shell.chunkyBuffer + row * screenWidth, left, right);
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
    Demo& demo = loadedDemo();
    int row = 0, length = 1;
    int64_t pixels = 0;
    for (auto _ : state) {
        loop.loop(runFor(demo.shell.chunkyBuffer + row * screenWidth + 40, length, row));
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
BENCHMARK_CAPTURE(BM_AdditiveFill, avx512, 1);
BENCHMARK_CAPTURE(BM_AdditiveFill, neon, 2);

// A projected triangle in whole pixels (clockwise on screen), texture corners across slot 12,
// shades rising from level 6 to 26.
void setTriangle(Demo& demo, const int (&corners)[3][2]) {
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
    Demo& demo = loadedDemo();
    setTriangle(demo, corners);
    const TriangleRecord& tri = *demo.render.triangleRecord;
    const SpanSource source{demo.assets.textureBank + tri.textureOffset / 2, demo.render.gouraudTable, screenWidth,
                            demo.render.loops};
    for (auto _ : state) {
        scanTriangle(tri, demo.render.edgeRecords, source, demo.shell.chunkyBuffer);
        benchmark::ClobberMemory();
    }
}
constexpr int smallTriangle[3][2] = {{150, 95}, {160, 100}, {152, 105}};
constexpr int halfScreenTriangle[3][2] = {{0, 0}, {320, 0}, {0, 200}};
BENCHMARK_CAPTURE(BM_ScanTriangle, small_10px, smallTriangle)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_ScanTriangle, half_screen, halfScreenTriangle)->Unit(benchmark::kMicrosecond);

// The logo fade at half brightness, the clock held still.
void BM_FadeInLogo(benchmark::State& state) {
    Demo& demo = loadedDemo();
    for (auto _ : state) {
        demo.sequence.partNumber = -4.0f;
        demo.sequence.partClock = 128.0f;
        fadeInLogo(demo.sequence.partClock, 0.0f, demo.assets.fadePicture, demo.shell.chunkyBuffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FadeInLogo)->Unit(benchmark::kMicrosecond);

// The name sprite wholly on screen: 160x100 pixels blended.
void BM_NameSpriteBlend(benchmark::State& state) {
    Demo& demo = loadedDemo();
    NameSprite& sprite = demo.effects.sprite;
    sprite.spriteX = 80;
    sprite.spriteY = 50;
    sprite.spriteFrame = 2;
    for (auto _ : state) {
        drawNameSprite(demo.effects.sprite, demo.assets.nameSprites, demo.shell.chunkyBuffer);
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
