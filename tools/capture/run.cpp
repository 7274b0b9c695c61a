// One capture: the demo's start-up in the run directory, then its frames under virtual time.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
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
#include "tools/common/safe_write.h"

namespace {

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

// Where the pictures, the log, the music and the video go. Every file is made under a fresh name
// beside its path and renamed onto it only when the whole run has succeeded, so that a failed or
// stopped run leaves the user's files as they were and removes what it made.
struct Outputs {
    std::string rawDir;
    std::string pngDir;
    std::string logPath;
    std::string wavPath;
    std::string videoPath;
    bool temporaryWav = false;  // the music for the video only, in the video's private folder
    bool rawDirMade = false;    // folders this run made, removed again if a failure leaves them empty
    bool pngDirMade = false;
    FILE* log = nullptr;        // the log's temporary, written frame by frame
    std::string logTemporary;
    std::vector<std::pair<std::string, std::string>> staged;  // finished temporaries and their paths
    int64_t every = 1;
    std::vector<int64_t> only;  // sorted
    int scale = 1;
    PngScratch pngScratch;
    VideoEncoder video;
    std::vector<uint16_t> shown;     // the last picture sent on, until its video time ends
    int64_t shownMilliseconds = 0;

    // Whether any output reads the pictures; a run with none (to time the demo) copies no frame.
    bool readsPictures() const { return log || !rawDir.empty() || !pngDir.empty() || video.pid > 0; }
};

// The option that names each file output, for refusing two that name one file.
struct NamedFile {
    const char* option;
    const std::string* path;
};

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    if (std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal()) return true;
    return std::filesystem::equivalent(a, b, error);
}

// Every entry of a picture folder that a frame would replace must be a regular file.
bool framesReplaceable(const std::string& dir, const char* extension, std::string& why) {
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error)) return true;  // made, or refused, later
    const std::string suffix = std::string(".") + extension;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame_", 0) == 0 && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            !toolfiles::newOrRegularFile(entry.path().string(), why))
            return false;
    }
    return true;
}

// Output paths from where the tool was started, before it enters the run directory, checked
// before start-up: each file new or a regular one, no two naming one file; a video needs ffmpeg,
// which is looked for at once.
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

    const NamedFile files[] = {{"--log", &out.logPath}, {"--wav", &out.wavPath}, {"--video", &out.videoPath}};
    for (size_t i = 0; i < std::size(files); ++i) {
        if (files[i].path->empty()) continue;
        if (!toolfiles::newOrRegularFile(*files[i].path, why)) return false;
        for (size_t j = 0; j < i; ++j) {
            if (!files[j].path->empty() && sameFile(*files[i].path, *files[j].path)) {
                why = *files[i].path + ": named by both " + files[j].option + " and " + files[i].option;
                return false;
            }
        }
    }
    if (!framesReplaceable(out.rawDir, "rgb565", why) || !framesReplaceable(out.pngDir, "png", why)) return false;
    return out.videoPath.empty() || videoEncoderAvailable(why);
}

// Whether a file can be made beside path: one is made and removed again.
bool canMakeBeside(const std::string& path, std::string& why) {
    std::string temporary;
    const int fd = toolfiles::openTemporaryBeside(path, temporary, why);
    if (fd < 0) return false;
    toolfiles::closeTemporary(fd);
    std::remove(temporary.c_str());
    return true;
}

// Every output is made or tried before the first frame.
bool openOutputs(Outputs& out, std::string& why) {
    if (!out.rawDir.empty() && !makeDirectory(out.rawDir, out.rawDirMade, why)) return false;
    if (!out.pngDir.empty() && !makeDirectory(out.pngDir, out.pngDirMade, why)) return false;
    if (!out.logPath.empty()) {
        const int fd = toolfiles::openTemporaryBeside(out.logPath, out.logTemporary, why);
        if (fd < 0) return false;
        // Binary: the log has the same bytes on every platform (no "\r\n" on Windows).
        out.log = ::fdopen(fd, "wb");
        if (out.log == nullptr) {
            why = out.logPath + ": cannot be written: " + std::strerror(errno);
            toolfiles::closeTemporary(fd);
            return false;
        }
    }
    if (!out.videoPath.empty()) {
        if (!startVideo(out.video, out.videoPath, out.scale, why)) return false;
        if (out.temporaryWav) out.wavPath = videoMusicPath(out.video);
    }
    return out.wavPath.empty() || canMakeBeside(out.wavPath, why);
}

// The log line of every frame, and the picture files of the frames asked for.
bool writeFrame(Outputs& out, int64_t frame, float ticks, const Demo& demo, const uint16_t* picture,
                std::string& why) {
    if (out.log) {
        uint64_t hash = fnv1a64(picture, chunkyBufferBytes);
        std::string line = formatLogLine(frame, ticks, partNumber(demo), partClock(demo), hash);
        if (std::fputs(line.c_str(), out.log) == EOF) {
            why = out.logPath + ": cannot be written: " + std::strerror(errno);
            return false;
        }
    }
    bool wanted = out.only.empty() ? frame % out.every == 0 : std::binary_search(out.only.begin(), out.only.end(), frame);
    if (!wanted) return true;
    std::string temporary;
    if (!out.rawDir.empty()) {
        const std::string path = out.rawDir + "/" + frameFileName(frame, "rgb565");
        if (!stageRawFrame(path, picture, temporary, why)) return false;
        out.staged.emplace_back(temporary, path);
    }
    if (!out.pngDir.empty()) {
        const std::string path = out.pngDir + "/" + frameFileName(frame, "png");
        if (!stagePngFrame(path, picture, out.scale, out.pngScratch, temporary, why)) return false;
        out.staged.emplace_back(temporary, path);
    }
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

bool closeLog(Outputs& out, std::string& why) {
    if (!out.log) return true;
    const bool failed = std::ferror(out.log) != 0;
    const bool closed = std::fclose(out.log) == 0;
    out.log = nullptr;
    if (!closed || failed) {
        why = out.logPath + ": cannot be written: " + std::strerror(closed ? EIO : errno);
        return false;
    }
    out.staged.emplace_back(out.logTemporary, out.logPath);
    out.logTemporary.clear();
    return true;
}

bool stopAsked(std::string& why) {
    if (captureStopSignal == 0) return false;
    why = "stopped";
    return true;
}

// After the last frame, shown until endMilliseconds: the log closed, the music rendered for the
// whole duration, the video completed and joined with the music, then every file moved into place.
bool finishOutputs(Outputs& out, int64_t endMilliseconds, const std::vector<uint8_t>& module, std::string& why) {
    if (!closeLog(out, why)) return false;
    if (out.video.pid > 0 &&
        !sendVideoFrames(out.video, out.shown.data(),
                         videoFramesBefore(endMilliseconds) - videoFramesBefore(out.shownMilliseconds), why))
        return false;
    std::string music;
    if (!out.wavPath.empty()) {
        // 44.1 sample frames a millisecond.
        const uint64_t sampleFrames = static_cast<uint64_t>(endMilliseconds) * 441 / 10;
        std::vector<int16_t> pcm;
        if (!renderModule(module.data(), module.size(), sampleFrames, pcm, why)) {
            why = "galaxy.mod: " + why;
            return false;
        }
        if (stopAsked(why) || !stageWavFile(out.wavPath, pcm, moduleRenderRate, music, why)) return false;
        if (!out.temporaryWav) out.staged.emplace_back(music, out.wavPath);
    }
    if (out.video.pid > 0) {
        std::string joined;
        if (!finishVideo(out.video, music, joined, why)) return false;
        out.staged.emplace_back(joined, out.videoPath);
    }
    if (stopAsked(why)) return false;
    const bool moved = toolfiles::moveIntoPlace(out.staged, why);
    out.staged.clear();
    abandonVideo(out.video);
    return moved;
}

// After a failure: ffmpeg stopped and its private folder removed, every temporary removed, and
// the picture folders this run made removed again when nothing was written into them. Nothing the
// run did not make is touched.
void discardOutputs(Outputs& out) {
    if (out.log) std::fclose(out.log);
    out.log = nullptr;
    if (!out.logTemporary.empty()) std::remove(out.logTemporary.c_str());
    for (const auto& [temporary, path] : out.staged) std::remove(temporary.c_str());
    out.staged.clear();
    abandonVideo(out.video);
    if (out.rawDirMade) ::rmdir(out.rawDir.c_str());
    if (out.pngDirMade) ::rmdir(out.pngDir.c_str());
}

// SIGINT and SIGTERM, while the run makes files, ask it to stop: it removes what it made and
// ends with 128 + the signal. Installed for the run and put back after it.
extern "C" void askToStop(int signal) { captureStopSignal = signal; }

class StopSignals {
public:
    StopSignals() {
        captureStopSignal = 0;
#ifdef _WIN32
        previousInterrupt_ = std::signal(SIGINT, askToStop);
        previousTerminate_ = std::signal(SIGTERM, askToStop);
#else
        // No SA_RESTART: a wait for ffmpeg returns at once to look at the request.
        struct sigaction action {};
        action.sa_handler = askToStop;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previousInterrupt_);
        ::sigaction(SIGTERM, &action, &previousTerminate_);
#endif
    }
    ~StopSignals() {
#ifdef _WIN32
        std::signal(SIGINT, previousInterrupt_);
        std::signal(SIGTERM, previousTerminate_);
#else
        ::sigaction(SIGINT, &previousInterrupt_, nullptr);
        ::sigaction(SIGTERM, &previousTerminate_, nullptr);
#endif
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
#ifdef _WIN32
    void (*previousInterrupt_)(int);
    void (*previousTerminate_)(int);
#else
    struct sigaction previousInterrupt_ {};
    struct sigaction previousTerminate_ {};
#endif
};

// The tick schedule from the command line, checked against the frames asked for.
int loadSchedule(const CaptureOptions& options, const std::string& startDir, TickSchedule& schedule) {
    std::string why;
    schedule.constant = options.ticks;
    if (!options.tickFile.empty() && !loadTickFile(absolutePath(options.tickFile, startDir), schedule, why))
        return fail(captureExitUsage, why);
    if (options.frames > 0 && schedule.fromFile && options.frames > schedule.length())
        return fail(captureExitUsage, options.tickFile + " has ticks for " + std::to_string(schedule.length()) +
                                          " frames, fewer than --frames " + std::to_string(options.frames));
    return 0;
}

// The demo's start-up and music start, with the virtual clock in place of the system's and the
// offline sound table in place of the audio device: bad data ends the process with the demo's status.
DemoHandle startDemo(PlatformHooks& hooks, VirtualClock& clock, OfflineSound& sound, WorkerThreads& workers,
                     LoopSet loops) {
    hooks.memory = startUpAllocator();
    hooks.files = posixFileAccess();
    hooks.clock = virtualClockSource(clock);
    hooks.sound = offlineSoundLibrary(sound);
    hooks.workers = workers.pool();
    hooks.loops = loops;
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
    return demo;
}

// Where the frame loop stopped: the frame count and the virtual time reached.
struct FramesRun {
    int64_t frames = 0;
    std::string why;   // set when the run failed
    int status = 0;
};

// The demo's frame loop under virtual time, every frame's outputs written as it is drawn.
FramesRun runFrames(const CaptureOptions& options, const TickSchedule& schedule, Demo& demo, VirtualClock& clock,
                    Outputs& out) {
    FramesRun result;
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
    int64_t& frame = result.frames;
    for (; frameLimit < 0 || frame < frameLimit; ++frame) {
        if (stopAsked(result.why)) return result;
        const float ticks = schedule.ticksFor(frame);
        if (untilEndPart) {
            if (inEndPart && clock.tickSum + ticks - endPartStart >= endPartShownTicks) break;
            if (!inEndPart && (clock.tickSum > maxTicksToEndPart || frame >= maxFramesToEndPart)) {
                result.status = captureExitUsage;
                result.why = "the run has not reached its last part after " + std::to_string(frame) +
                             " frames; give --frames";
                return result;
            }
        }

        // The demo's frame loop, with the clock advanced by the frame's ticks beforehand.
        advanceClock(clock, ticks);
        drawFrame(demo, ticks);
        if (readsPictures) {
            std::memcpy(picture.data(), chunkyBuffer(demo), chunkyBufferBytes);
            if (!writeFrame(out, frame, ticks, demo, picture.data(), result.why) ||
                !showPicture(out, picture, tickSumMilliseconds(clock.tickSum), frame == 0, result.why)) {
                result.status = captureExitOutput;
                return result;
            }
        }
        if (partNumber(demo) == endPartNumber && !inEndPart) {
            inEndPart = true;
            endPartStart = clock.tickSum;
        }
        progress.show(frame + 1, std::max(progressTotal, frame + 1), estimated, false);
    }
    progress.show(frame, frame, false, true);
    progress.finish();
    return result;
}

// The capture's steps; making names what they are making, for a failure to allocate it.
int captureSteps(const CaptureOptions& options, const char*& making) {
    making = "the tick schedule";
    std::string why;
    char cwdBuffer[4096];
    if (::getcwd(cwdBuffer, sizeof cwdBuffer) == nullptr)
        return fail(captureExitUsage, std::string("cannot read the current directory: ") + std::strerror(errno));
    const std::string startDir = cwdBuffer;

    TickSchedule schedule;
    if (const int status = loadSchedule(options, startDir, schedule); status != 0) return status;
    if (options.loopsGiven && !processorRuns(options.loops))
        return fail(captureExitUsage, std::string("this processor cannot run the ") + loopSetName(options.loops) +
                                          " loops (--loops)");

    making = "the outputs";
    Outputs out;
    if (!resolveOutputs(options, startDir, out, why)) return fail(captureExitOutput, why);
    if (!options.runDir.empty() && ::chdir(options.runDir.c_str()) != 0)
        return fail(captureExitUsage, "cannot enter the run directory " + options.runDir + ": " + std::strerror(errno));

    VirtualClock clock;
    OfflineSound sound;
    making = "the worker threads";
    WorkerThreads workers(options.workers > 0 ? options.workers : workersFromEnvironment(),
                          options.makeThread ? options.makeThread : WorkerThreads::startThread,
                          options.readRunnable);
    const std::string fewerThreads = threadsNotStarted(workers);
    if (!fewerThreads.empty()) std::fprintf(stderr, "tunnel-capture: %s\n", fewerThreads.c_str());
    PlatformHooks hooks;
    DemoHandle demo = startDemo(hooks, clock, sound, workers, options.loops);

    StopSignals stopSignals;
    auto failRun = [&](int status, const std::string& problem) {
        discardOutputs(out);
        releaseRun(*demo);
        if (captureStopSignal != 0)
            return fail(128 + captureStopSignal, std::string("stopped by ") +
                                                     (captureStopSignal == SIGINT ? "SIGINT" : "SIGTERM") +
                                                     "; the files it was making are removed");
        return fail(status, problem);
    };
    making = "the outputs";
    if (!openOutputs(out, why)) return failRun(captureExitOutput, why);

    making = "the frames' pictures";
    const FramesRun run = runFrames(options, schedule, *demo, clock, out);
    if (!run.why.empty()) return failRun(run.status, run.why);

    // The last frame is shown until the next one would have been drawn; when the schedule gives
    // no next frame, for as long as the one before it (one tick if that was none).
    const int64_t frame = run.frames;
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

volatile std::sig_atomic_t captureStopSignal = 0;

int runCapture(const CaptureOptions& options) {
    const char* making = "the capture";
#ifndef _WIN32
    // A file-size limit makes a write fail with EFBIG, which names the file, instead of ending
    // the process with half a file.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    try {
        return captureSteps(options, making);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tunnel-capture: memory ran out while making %s\n", making);
        return exitMemory;
    }
}
