// The capture tool: the demo's start-up and frame function under virtual time, frames to files.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ground/loop_variants.h"
#include "ground/platform_hooks.h"
#include "platform/frame_log/frame_log.h"

// Exit statuses of the tool's own failures; start-up keeps the demo's statuses (22, 66, 67).
constexpr int captureExitUsage = 2;   // a bad command line
constexpr int captureExitOutput = 3;  // an output that cannot be written, or ffmpeg failing

// Pictures for the video are taken once per tick of 20 ms: 50 frames per second.
constexpr int videoFramesPerSecond = 50;
// The capture ends this many ticks after the first frame of the last part (5 s of virtual time).
constexpr double endPartShownTicks = 250.0;
constexpr float endPartNumber = 10.0f;
// The length of the whole run in ticks, as measured at 1 tick a frame: used to estimate the
// number of frames for the progress line, and to refuse a tick too small to ever end the run.
constexpr double nominalRunTicks = 5847.0;
// A run that has not reached the last part after this much virtual time, or this many frames,
// never will.
constexpr double maxTicksToEndPart = 180000.0;  // one hour
constexpr int64_t maxFramesToEndPart = 2000000;
// The longest line a tick file may have; a longer one is no number of ticks.
constexpr size_t maxTickLineBytes = 256;

// ---------------------------------------------------------------------------------------------
// Command line

struct CaptureOptions {
    std::string runDir;           // empty: the current directory
    int64_t frames = -1;          // -1: until the last part has been shown for 5 s
    float ticks = 1.0f;           // frameTicks of every frame after the first
    std::string tickFile;         // or one value a line, line N + 1 for frame N (frame 0 gets 0)
    int64_t every = 1;            // pictures are written for frames 0, K, 2K, ...
    std::vector<int64_t> only;    // or only for these frames
    std::string rawDir;
    std::string pngDir;
    int scale = 1;                // nearest-neighbour scale of PNG and video pictures
    std::string logPath;
    std::string wavPath;
    std::string videoPath;
    int32_t workers = 0;          // threads to draw with; 0: TUNNEL_WORKERS or every processor
    LoopSet loops = widestLoopSet();  // the inner loops to draw with
    bool loopsGiven = false;          // --loops was given: a set the processor lacks is refused
    // How the drawing threads are made (empty: std::thread); tests make it fail.
    std::function<std::thread(std::function<void()>)> makeThread;
    // How the machine's count of threads ready to run is read (empty: as the system tells it);
    // tests make the processors look busy and free in turn.
    std::function<bool(int32_t& runnable)> readRunnable;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Parses argv[1..argc-1]. Returns false with why set on a bad command line.
bool parseOptions(int argc, const char* const* argv, CaptureOptions& options, std::string& why);
const char* usageText();

// A frameTicks value: a decimal number read with strtod, rounded once to float, finite and not
// negative. Surrounding white space is allowed, anything else is not.
bool parseTickValue(const char* text, float& ticks);

// ---------------------------------------------------------------------------------------------
// Virtual time

// The frameTicks of every frame: frame 0 always 0, then either one constant or the lines of a
// tick file (line N + 1 for frame N, counting lines from 1; the first line is checked but frame 0
// always runs with 0).
struct TickSchedule {
    float constant = 1.0f;
    bool fromFile = false;
    std::vector<float> lines;  // lines[0] is unused

    // Frames the schedule can give ticks for; -1 when it never runs out.
    int64_t length() const { return fromFile ? static_cast<int64_t>(lines.size()) : -1; }
    float ticksFor(int64_t frame) const;
};

// Reads a tick file into schedule. Returns false with why naming the file and line on error.
bool loadTickFile(const std::string& path, TickSchedule& schedule, std::string& why);

// The millisecond clock seen by the frames: before frame 0 it reads 0; during frame i it reads
// floor(20 * the sum of frameTicks of frames 0..i), each float widened exactly and summed in
// double, taken modulo 2^32.
struct VirtualClock {
    double tickSum = 0.0;
    uint32_t now = 0;
};

// Adds one frame's ticks before that frame is drawn.
void advanceClock(VirtualClock& clock, float frameTicks);
// floor(20 * tickSum) as an unwrapped millisecond count (tickSum >= 0).
int64_t tickSumMilliseconds(double tickSum);
ClockSource virtualClockSource(VirtualClock& clock);

// Video frames whose time lies before the given millisecond: frame j shows at 20 * j ms.
int64_t videoFramesBefore(int64_t milliseconds);

// ---------------------------------------------------------------------------------------------
// Frame outputs

// "frame_NNNNNN.<extension>", six digits of the frame index.
std::string frameFileName(int64_t frame, const char* extension);

// The 320x200 RGB565 picture as 16-bit little-endian bytes, as written to raw files and ffmpeg.
void toLittleEndianBytes(const uint16_t* pixels, uint8_t* bytes);

// The picture as 8-bit RGB by bit replication, each pixel repeated scale x scale times.
void expandToRgb8(const uint16_t* pixels, int scale, uint8_t* rgb);

// Each file is written whole under a fresh name beside path (temporary), to be renamed onto path
// when the run has succeeded; on failure nothing is left and why names path and the reason.
bool stageRawFrame(const std::string& path, const uint16_t* pixels, std::string& temporary, std::string& why);
// Reused between frames: the expanded picture and its encoding.
struct PngScratch {
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> png;
};
bool stagePngFrame(const std::string& path, const uint16_t* pixels, int scale, PngScratch& scratch,
                   std::string& temporary, std::string& why);

// A 16-bit stereo PCM WAV file of the interleaved samples at the given rate.
bool stageWavFile(const std::string& path, const std::vector<int16_t>& samples, int32_t sampleRate,
                  std::string& temporary, std::string& why);

// ---------------------------------------------------------------------------------------------
// Video through the ffmpeg program

// The full path of an executable named program on PATH, or empty.
std::string findOnPath(const char* program);

struct VideoEncoder {
    std::string outputPath;
    // A private folder made beside the output (so that the finished video is renamed into place
    // on one file system): a trial of the output's kind of file, the pictures before the music is
    // added, the music when no --wav is asked for, ffmpeg's messages, and the joined video until it
    // is complete. It is removed with what it holds; nothing outside it is.
    std::string workDir;
    int scale = 1;
    int pipe = -1;                 // ffmpeg's standard input
    int pid = -1;
    std::vector<uint8_t> bytes;    // one picture as little-endian bytes
};

// Whether ffmpeg and ffprobe can be run; otherwise why names the missing program and its package.
bool videoEncoderAvailable(std::string& why);
// Makes the private folder beside the output, tries ffmpeg on the output's kind of file (its
// extension) and starts ffmpeg encoding 320x200 pictures at 50 per second into the folder. Fails,
// naming the program, when ffmpeg is not on PATH, and naming the output when its kind will not do.
bool startVideo(VideoEncoder& video, const std::string& outputPath, int scale, std::string& why);
// The music file in the private folder, for a video whose music is not asked for on its own.
std::string videoMusicPath(const VideoEncoder& video);
// Sends the picture count times (a frame shown for count video frames).
bool sendVideoFrames(VideoEncoder& video, const uint16_t* pixels, int64_t count, std::string& why);
// Ends the pictures and joins them with the WAV file into joined, in the private folder, checked
// to read back as a video with music; the caller renames it onto the output path.
bool finishVideo(VideoEncoder& video, const std::string& wavPath, std::string& joined, std::string& why);
// Stops ffmpeg if it runs and removes the private folder with what it holds.
void abandonVideo(VideoEncoder& video);

// The signal (SIGINT, SIGTERM) that asked the running capture to stop, or 0. Set by the capture's
// handler; long steps look at it and end, and the run then removes what it made.
extern volatile std::sig_atomic_t captureStopSignal;

// ---------------------------------------------------------------------------------------------
// Progress on standard error

// "[#####-----]  1234/5856 frames  812 fps"; an estimated total is marked with "~".
std::string formatProgress(int64_t done, int64_t total, bool totalEstimated, double framesPerSecond,
                           int barWidth);

// ---------------------------------------------------------------------------------------------
// The run

// Runs the demo's start-up from the run directory, then the frames under virtual time, writing
// every output asked for. Returns the exit status; start-up failures end the process there, with
// the demo's own status.
int runCapture(const CaptureOptions& options);
