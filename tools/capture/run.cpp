// One capture: the demo's start-up in the run directory, then its frames under virtual time.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/openmpt/module_render.h"
#include "platform/posix/files.h"
#include "platform/posix/memory.h"
#include "platform/threads/worker_threads.h"
#include "run/music.h"
#include "run/run.h"
#include "tools/capture/capture.h"

namespace {

// The length of the whole run in ticks, as measured at 1 tick a frame: only used to estimate the
// number of frames for the progress line.
constexpr double nominalRunTicks = 5847.0;
// A run that has not reached the last part after this much virtual time never will.
constexpr double maxTicksToEndPart = 180000.0;  // one hour
constexpr int64_t maxFramesToEndPart = 2000000;

// A path from the command line, taken from where the tool was started ("/x" and "C:\\x" are
// already rooted; "x" is not).
std::string absolutePath(const std::string& path, const std::string& base) {
    if (path.empty() || std::filesystem::path(path).has_root_directory()) return path;
    return base + "/" + path;
}

// Makes the folder, or accepts an existing one; made says which.
bool makeDirectory(const std::string& path, bool& made, std::string& why) {
    std::error_code error;
    made = std::filesystem::create_directory(path, error);
    if (made || (!error && std::filesystem::is_directory(path, error))) return true;
    if (!error) error = std::make_error_code(std::errc::file_exists);
    why = path + ": cannot be made a directory: " + error.message();
    return false;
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

// Where the pictures, the log, the music and the video go, all made or tried before the first
// frame so that a long capture does not fail at its end.
struct Outputs {
    std::string rawDir;
    std::string pngDir;
    std::string logPath;
    std::string wavPath;
    std::string videoPath;
    bool temporaryWav = false;  // the music for the video only, in the video's private folder
    bool rawDirMade = false;    // folders this run made, removed again if a failure leaves them empty
    bool pngDirMade = false;
    std::unique_ptr<FILE, int (*)(FILE*)> log{nullptr, std::fclose};
    int64_t every = 1;
    std::vector<int64_t> only;  // sorted
    int scale = 1;
    std::vector<uint8_t> pngScratch;
    VideoEncoder video;
    std::vector<uint16_t> shown;     // the last picture sent on, until its video time ends
    int64_t shownMilliseconds = 0;

    // Whether any output reads the pictures; a run with none (to time the demo) copies no frame.
    bool readsPictures() const { return log || !rawDir.empty() || !pngDir.empty() || video.pid > 0; }
};

// Output paths from where the tool was started, before it enters the run directory; a video
// needs ffmpeg, which is looked for at once.
bool resolveOutputs(const CaptureOptions& options, const std::string& startDir, Outputs& out, std::string& why) {
    out.rawDir = absolutePath(options.rawDir, startDir);
    out.pngDir = absolutePath(options.pngDir, startDir);
    out.logPath = absolutePath(options.logPath, startDir);
    out.videoPath = absolutePath(options.videoPath, startDir);
    out.wavPath = absolutePath(options.wavPath, startDir);
    out.temporaryWav = !out.videoPath.empty() && out.wavPath.empty();
    out.every = options.every;
    out.only = options.only;
    std::sort(out.only.begin(), out.only.end());
    out.scale = options.scale;
    out.shown.assign(screenPixels, 0);
    return out.videoPath.empty() || (videoOutputAcceptable(out.videoPath, why) && videoEncoderAvailable(why));
}

bool canCreate(const std::string& path, std::string& why) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        why = path + ": cannot be written: " + std::strerror(errno);
        return false;
    }
    std::fclose(file);
    return true;
}

// Every output is made or tried before the first frame.
bool openOutputs(Outputs& out, std::string& why) {
    if (!out.rawDir.empty() && !makeDirectory(out.rawDir, out.rawDirMade, why)) return false;
    if (!out.pngDir.empty() && !makeDirectory(out.pngDir, out.pngDirMade, why)) return false;
    if (!out.logPath.empty()) {
        // Binary: the log has the same bytes on every platform (no "\r\n" on Windows).
        out.log.reset(std::fopen(out.logPath.c_str(), "wb"));
        if (!out.log) {
            why = out.logPath + ": cannot be written: " + std::strerror(errno);
            return false;
        }
    }
    if (!out.videoPath.empty()) {
        if (!startVideo(out.video, out.videoPath, out.scale, why)) return false;
        if (out.temporaryWav) out.wavPath = videoMusicPath(out.video);
    }
    return out.wavPath.empty() || canCreate(out.wavPath, why);
}

// The log line of every frame, and the picture files of the frames asked for.
bool writeFrame(Outputs& out, int64_t frame, float ticks, const Demo& demo, const uint16_t* picture,
                std::string& why) {
    if (out.log) {
        uint64_t hash = fnv1a64(picture, chunkyBufferBytes);
        std::string line = formatLogLine(frame, ticks, partNumber(demo), partClock(demo), hash);
        std::fputs(line.c_str(), out.log.get());
    }
    bool wanted = out.only.empty() ? frame % out.every == 0 : std::binary_search(out.only.begin(), out.only.end(), frame);
    if (!wanted) return true;
    if (!out.rawDir.empty() && !writeRawFrame(out.rawDir + "/" + frameFileName(frame, "rgb565"), picture, why))
        return false;
    if (!out.pngDir.empty() &&
        !writePngFrame(out.pngDir + "/" + frameFileName(frame, "png"), picture, out.scale, out.pngScratch, why))
        return false;
    return true;
}

// A new picture at the given time: the one before it fills the video frames up to that time.
bool showPicture(Outputs& out, std::vector<uint16_t>& picture, int64_t milliseconds, bool first, std::string& why) {
    if (out.video.pid > 0 && !first &&
        !sendVideoFrames(out.video, out.shown.data(),
                         videoFramesBefore(milliseconds) - videoFramesBefore(out.shownMilliseconds), why))
        return false;
    out.shown.swap(picture);
    out.shownMilliseconds = milliseconds;
    return true;
}

// After the last frame, shown until endMilliseconds: the log closed, the music rendered for the
// whole duration, the video completed and joined with the music.
bool finishOutputs(Outputs& out, int64_t endMilliseconds, const std::vector<uint8_t>& module, std::string& why) {
    if (out.log) {
        bool failed = std::ferror(out.log.get()) != 0;
        if (std::fclose(out.log.release()) != 0 || failed) {
            why = out.logPath + ": write failed: " + std::strerror(errno);
            return false;
        }
    }
    if (out.video.pid > 0 &&
        !sendVideoFrames(out.video, out.shown.data(),
                         videoFramesBefore(endMilliseconds) - videoFramesBefore(out.shownMilliseconds), why))
        return false;
    if (!out.wavPath.empty()) {
        // 44.1 sample frames a millisecond.
        const uint64_t sampleFrames = static_cast<uint64_t>(endMilliseconds) * 441 / 10;
        std::vector<int16_t> pcm;
        if (!renderModule(module.data(), module.size(), sampleFrames, pcm, why)) {
            why = "galaxy.mod: " + why;
            return false;
        }
        if (!writeWavFile(out.wavPath, pcm, moduleRenderRate, why)) return false;
    }
    return out.video.pid <= 0 || finishVideo(out.video, out.wavPath, why);
}

// After a failure: ffmpeg stopped and its private folder removed, and the picture folders this
// run made removed again when nothing was written into them. Nothing the run did not make is touched.
void discardOutputs(Outputs& out) {
    abandonVideo(out.video);
    if (out.rawDirMade) ::rmdir(out.rawDir.c_str());
    if (out.pngDirMade) ::rmdir(out.pngDir.c_str());
}

}  // namespace

namespace {

// The capture's steps; making names what they are making, for a failure to allocate it.
int captureSteps(const CaptureOptions& options, const char*& making) {
    making = "the tick schedule";
    std::string why;
    char cwdBuffer[4096];
    if (::getcwd(cwdBuffer, sizeof cwdBuffer) == nullptr)
        return fail(captureExitUsage, std::string("cannot read the current directory: ") + std::strerror(errno));
    const std::string startDir = cwdBuffer;

    TickSchedule schedule;
    schedule.constant = options.ticks;
    if (!options.tickFile.empty() && !loadTickFile(absolutePath(options.tickFile, startDir), schedule, why))
        return fail(captureExitUsage, why);
    if (options.frames > 0 && schedule.fromFile && options.frames > schedule.length())
        return fail(captureExitUsage, options.tickFile + " has ticks for " + std::to_string(schedule.length()) +
                                          " frames, fewer than --frames " + std::to_string(options.frames));

    if (options.loopsGiven && !processorRuns(options.loops))
        return fail(captureExitUsage, std::string("this processor cannot run the ") + loopSetName(options.loops) +
                                          " loops (--loops)");

    making = "the outputs";
    Outputs out;
    if (!resolveOutputs(options, startDir, out, why)) return fail(captureExitOutput, why);
    if (!options.runDir.empty() && ::chdir(options.runDir.c_str()) != 0)
        return fail(captureExitUsage, "cannot enter the run directory " + options.runDir + ": " + std::strerror(errno));

    // The demo's start-up and music start, with the virtual clock in place of the system's and
    // the offline sound table in place of the audio device: bad data ends with the demo's status.
    VirtualClock clock;
    OfflineSound sound;
    making = "the worker threads";
    WorkerThreads workers(options.workers > 0 ? options.workers : workersFromEnvironment(),
                          options.makeThread ? options.makeThread : WorkerThreads::startThread,
                          options.readRunnable);
    const std::string fewerThreads = threadsNotStarted(workers);
    if (!fewerThreads.empty()) std::fprintf(stderr, "tunnel-capture: %s\n", fewerThreads.c_str());
    PlatformHooks hooks;
    hooks.memory = startUpAllocator();
    hooks.files = posixFileAccess();
    hooks.clock = virtualClockSource(clock);
    hooks.sound = offlineSoundLibrary(sound);
    hooks.workers = workers.pool();
    hooks.loops = options.loops;
    // The module player's one-time set-up on a thread of its own while the data loads (where a
    // thread can be made; otherwise the first use makes it). An exit before the music starts
    // waits for it: the process must not end under a running thread.
    std::thread warmUp;
    try {
        warmUp = std::thread(warmUpModulePlayer);
    } catch (const std::system_error&) {
    }
    hooks.exit = {[](void* thread, int status) {
                      auto& running = *static_cast<std::thread*>(thread);
                      if (running.joinable()) running.join();
                      std::exit(status);
                  },
                  &warmUp};
    DemoHandle demo = makeDemo(hooks);
    startUp(*demo);
    if (warmUp.joinable()) warmUp.join();
    if (const int status = beginRun(*demo); status != exitSuccess) finishRun(*demo, status);

    auto failRun = [&](int status, const std::string& problem) {
        discardOutputs(out);
        releaseRun(*demo);
        return fail(status, problem);
    };
    making = "the outputs";
    if (!openOutputs(out, why)) return failRun(captureExitOutput, why);

    const bool untilEndPart = options.frames < 0;
    const int64_t frameLimit = untilEndPart ? schedule.length() : options.frames;
    const bool estimated = frameLimit < 0;
    Progress progress;
    progress.enabled = !options.quiet && ::isatty(STDERR_FILENO);
    progress.start = std::chrono::steady_clock::now();
    const int64_t progressTotal =
        estimated ? static_cast<int64_t>(std::ceil(nominalRunTicks / schedule.constant)) : frameLimit;

    const bool readsPictures = out.readsPictures();
    std::vector<uint16_t> picture(readsPictures ? screenPixels : 0);
    bool inEndPart = false;
    double endPartStart = 0.0;
    int64_t frame = 0;
    making = "the frames' pictures";
    for (; frameLimit < 0 || frame < frameLimit; ++frame) {
        const float ticks = schedule.ticksFor(frame);
        if (untilEndPart) {
            if (inEndPart && clock.tickSum + ticks - endPartStart >= endPartShownTicks) break;
            if (!inEndPart && (clock.tickSum > maxTicksToEndPart || frame >= maxFramesToEndPart))
                return failRun(captureExitUsage, "the run has not reached its last part after " +
                                                     std::to_string(frame) + " frames; give --frames");
        }

        // The demo's frame loop, with the clock advanced by the frame's ticks beforehand.
        advanceClock(clock, ticks);
        drawFrame(*demo, ticks);
        if (readsPictures) {
            std::memcpy(picture.data(), chunkyBuffer(*demo), chunkyBufferBytes);
            if (!writeFrame(out, frame, ticks, *demo, picture.data(), why) ||
                !showPicture(out, picture, tickSumMilliseconds(clock.tickSum), frame == 0, why))
                return failRun(captureExitOutput, why);
        }
        if (partNumber(*demo) == endPartNumber && !inEndPart) {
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
    making = "the music and the video";
    if (!finishOutputs(out, endMilliseconds, sound.module, why)) return failRun(captureExitOutput, why);

    stopMusic(hooks.sound);
    releaseRun(*demo);
    return 0;
}

}  // namespace

int runCapture(const CaptureOptions& options) {
    const char* making = "the capture";
    try {
        return captureSteps(options, making);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tunnel-capture: memory ran out while making %s\n", making);
        return exitMemory;
    }
}
