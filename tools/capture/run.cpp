// One capture: the demo's start-up in the run directory, then its frames under virtual time.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/module_render.h"
#include "platform/posix_files.h"
#include "shell/demo.h"
#include "tools/capture/capture.h"

namespace {

const char* const moduleFileName = "galaxy.mod";

// The sequence at a steady frame rate, through to 5 s into its last part: only used to estimate
// the length of a run for the progress line.
constexpr double nominalRunTicks = 5856.0;
// A run that has not reached the last part after this much virtual time never will.
constexpr double maxTicksToEndPart = 180000.0;  // one hour
constexpr int64_t maxFramesToEndPart = 2000000;

std::string absolutePath(const std::string& path, const std::string& base) {
    if (path.empty() || path[0] == '/') return path;
    return base + "/" + path;
}

bool makeDirectory(const std::string& path, std::string& why) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    struct stat info {};
    if (errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    why = path + ": cannot be made a directory: " + std::strerror(errno);
    return false;
}

// Reads the module as the live sound layer does, through the same file access; a module that
// cannot be read or played ends the run as the demo ends: "memory error", status 66.
void loadModule(Demo& demo, std::vector<uint8_t>& bytes) {
    const FileAccess& files = demo.platform.files;
    const char* why = "";
    int handle = files.open(moduleFileName, &why);
    if (handle < 0) {
        std::fprintf(stderr, "%s: cannot be opened: %s\n", moduleFileName, why);
        exitDemo(demo, "memory error", exitMemory);
    }
    int64_t size = files.size(handle);
    if (size <= 0 || size > maxWholeFileBytes) {
        files.close(handle);
        std::fprintf(stderr, "%s: %s\n", moduleFileName,
                     size <= 0 ? "empty or unreadable" : "larger than 64 MiB");
        exitDemo(demo, "memory error", exitMemory);
    }
    bytes.resize(static_cast<size_t>(size));
    int64_t got = files.read(handle, bytes.data(), size);
    files.close(handle);
    if (got != size) {
        std::fprintf(stderr, "%s: short read\n", moduleFileName);
        exitDemo(demo, "memory error", exitMemory);
    }
    std::vector<int16_t> none;
    std::string problem;
    if (!renderModule(bytes.data(), bytes.size(), 0, none, problem)) {
        std::fprintf(stderr, "%s: not a playable module: %s\n", moduleFileName, problem.c_str());
        exitDemo(demo, "memory error", exitMemory);
    }
}

struct Progress {
    bool enabled = false;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastShown;

    void show(int64_t done, int64_t total, bool estimated, bool force) {
        if (!enabled) return;
        auto now = std::chrono::steady_clock::now();
        if (!force && now - lastShown < std::chrono::milliseconds(100)) return;
        lastShown = now;
        double seconds = std::chrono::duration<double>(now - start).count();
        double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
        std::string line = formatProgress(done, total, estimated, rate, 30);
        std::fprintf(stderr, "\r%s", line.c_str());
        std::fflush(stderr);
    }
    void finish() {
        if (enabled) std::fputc('\n', stderr);
    }
};

int fail(int status, const std::string& why) {
    std::fprintf(stderr, "tunnel-capture: %s\n", why.c_str());
    return status;
}

}  // namespace

int runCapture(const CaptureOptions& options) {
    std::string why;

    // Output paths are taken from where the tool was started, before it enters the run directory.
    char cwdBuffer[4096];
    if (::getcwd(cwdBuffer, sizeof cwdBuffer) == nullptr)
        return fail(captureExitUsage, std::string("cannot read the current directory: ") + std::strerror(errno));
    const std::string startDir = cwdBuffer;
    const std::string rawDir = absolutePath(options.rawDir, startDir);
    const std::string pngDir = absolutePath(options.pngDir, startDir);
    const std::string logPath = absolutePath(options.logPath, startDir);
    const std::string videoPath = absolutePath(options.videoPath, startDir);
    std::string wavPath = absolutePath(options.wavPath, startDir);
    const bool temporaryWav = !videoPath.empty() && wavPath.empty();
    if (temporaryWav) wavPath = videoPath + ".music.wav";

    TickSchedule schedule;
    schedule.constant = options.ticks;
    if (!options.tickFile.empty() && !loadTickFile(absolutePath(options.tickFile, startDir), schedule, why))
        return fail(captureExitUsage, why);
    if (options.frames > 0 && schedule.fromFile && options.frames > schedule.length())
        return fail(captureExitUsage, options.tickFile + " has ticks for " + std::to_string(schedule.length()) +
                                          " frames, fewer than --frames " + std::to_string(options.frames));
    std::vector<int64_t> only = options.only;
    std::sort(only.begin(), only.end());

    // Every output is checked before the run, so that a long capture does not fail at its end.
    if (!videoPath.empty() && !videoEncoderAvailable(why)) return fail(captureExitOutput, why);
    if (!rawDir.empty() && !makeDirectory(rawDir, why)) return fail(captureExitOutput, why);
    if (!pngDir.empty() && !makeDirectory(pngDir, why)) return fail(captureExitOutput, why);
    std::unique_ptr<FILE, int (*)(FILE*)> log(nullptr, std::fclose);
    if (!logPath.empty()) {
        log.reset(std::fopen(logPath.c_str(), "w"));
        if (!log) return fail(captureExitOutput, logPath + ": cannot be written: " + std::strerror(errno));
    }
    if (!wavPath.empty()) {
        FILE* wav = std::fopen(wavPath.c_str(), "wb");
        if (wav == nullptr) return fail(captureExitOutput, wavPath + ": cannot be written: " + std::strerror(errno));
        std::fclose(wav);
    }

    if (!options.runDir.empty() && ::chdir(options.runDir.c_str()) != 0)
        return fail(captureExitUsage, "cannot enter the run directory " + options.runDir + ": " + std::strerror(errno));

    // The demo's start-up, with the virtual clock in place of the system's.
    VirtualClock clock;
    auto demo = std::make_unique<Demo>();
    demo->platform.files = posixFileAccess();
    demo->platform.clock = virtualClockSource(clock);
    startUp(*demo);
    std::vector<uint8_t> module;
    loadModule(*demo, module);
    demo->shell.counter.secondStart = timeGetTime(*demo);

    VideoEncoder video;
    if (!videoPath.empty() && !startVideo(video, videoPath, options.scale, why)) {
        releaseBlocks(*demo);
        return fail(captureExitOutput, why);
    }
    auto abandon = [&](const std::string& problem) {
        abandonVideo(video);
        if (temporaryWav) std::remove(wavPath.c_str());
        releaseBlocks(*demo);
        return fail(captureExitOutput, problem);
    };

    const bool untilEndPart = options.frames < 0;
    const int64_t frameLimit = untilEndPart ? schedule.length() : options.frames;
    const bool estimated = frameLimit < 0;
    const int64_t progressTotal =
        estimated ? static_cast<int64_t>(std::ceil(nominalRunTicks / schedule.constant)) : frameLimit;
    Progress progress;
    progress.enabled = !options.quiet && ::isatty(STDERR_FILENO);
    progress.start = std::chrono::steady_clock::now();

    std::vector<uint16_t> picture(screenPixels);
    std::vector<uint16_t> shown(screenPixels);  // the previous frame, until its video time ends
    std::vector<uint8_t> pngScratch;
    bool inEndPart = false;
    double endPartStart = 0.0;
    int64_t shownMilliseconds = 0;
    int64_t frame = 0;
    for (; frameLimit < 0 || frame < frameLimit; ++frame) {
        const float ticks = schedule.ticksFor(frame);
        if (untilEndPart) {
            if (inEndPart && clock.tickSum + ticks - endPartStart >= endPartShownTicks) break;
            if (!inEndPart && (clock.tickSum > maxTicksToEndPart || frame >= maxFramesToEndPart)) {
                abandonVideo(video);
                releaseBlocks(*demo);
                return fail(captureExitUsage, "the run has not reached its last part after " +
                                                  std::to_string(frame) + " frames; give --frames");
            }
        }

        // The frame loop of the demo, with the clock advanced by the frame's ticks beforehand.
        demo->shell.frameTicks = ticks;
        advanceClock(clock, ticks);
        demo->shell.frameStart = timeGetTime(*demo);
        drawFrame(*demo);
        copyChunkyBuffer(*demo, picture.data());

        const float partNumber = demo->sequence.partNumber;
        if (log) {
            uint64_t hash = fnv1a64(picture.data(), chunkyBufferBytes);
            std::fputs(formatLogLine(frame, ticks, partNumber, demo->sequence.partClock, hash).c_str(), log.get());
        }
        bool wanted = only.empty() ? frame % options.every == 0
                                   : std::binary_search(only.begin(), only.end(), frame);
        if (wanted && !rawDir.empty() &&
            !writeRawFrame(rawDir + "/" + frameFileName(frame, "rgb565"), picture.data(), why))
            return abandon(why);
        if (wanted && !pngDir.empty() &&
            !writePngFrame(pngDir + "/" + frameFileName(frame, "png"), picture.data(), options.scale,
                           pngScratch, why))
            return abandon(why);

        // The previous frame stays on screen until this one's time.
        const int64_t milliseconds = tickSumMilliseconds(clock.tickSum);
        if (video.pid > 0 && frame > 0 &&
            !sendVideoFrames(video, shown.data(),
                             videoFramesBefore(milliseconds) - videoFramesBefore(shownMilliseconds), why))
            return abandon(why);
        shown.swap(picture);
        shownMilliseconds = milliseconds;

        if (partNumber == endPartNumber && !inEndPart) {
            inEndPart = true;
            endPartStart = clock.tickSum;
        }
        progress.show(frame + 1, std::max(progressTotal, frame + 1), estimated, false);
    }
    progress.show(frame, frame, false, true);
    progress.finish();

    // The last frame is shown until the next one would have been drawn; when the schedule gives
    // no next frame, for as long as the one before it (one tick if that was none).
    float lastTicks = schedule.length() < 0 || frame < schedule.length() ? schedule.ticksFor(frame)
                                                                          : schedule.ticksFor(frame - 1);
    if (lastTicks == 0.0f) lastTicks = 1.0f;
    const int64_t endMilliseconds = tickSumMilliseconds(clock.tickSum + static_cast<double>(lastTicks));

    if (log) {
        bool failed = std::ferror(log.get()) != 0;
        if (std::fclose(log.release()) != 0 || failed)
            return abandon(logPath + ": write failed: " + std::strerror(errno));
    }
    if (video.pid > 0 &&
        !sendVideoFrames(video, shown.data(),
                         videoFramesBefore(endMilliseconds) - videoFramesBefore(shownMilliseconds), why))
        return abandon(why);

    if (!wavPath.empty()) {
        // 44.1 samples a millisecond: the music of the whole captured duration.
        const uint64_t sampleFrames = static_cast<uint64_t>(endMilliseconds) * 441 / 10;
        std::vector<int16_t> pcm;
        if (!renderModule(module.data(), module.size(), sampleFrames, pcm, why))
            return abandon(std::string(moduleFileName) + ": " + why);
        if (!writeWavFile(wavPath, pcm, moduleRenderRate, why)) return abandon(why);
    }
    if (video.pid > 0) {
        bool made = finishVideo(video, wavPath, why);
        if (temporaryWav) std::remove(wavPath.c_str());
        if (!made) {
            releaseBlocks(*demo);
            return fail(captureExitOutput, why);
        }
    }
    releaseBlocks(*demo);
    return 0;
}
