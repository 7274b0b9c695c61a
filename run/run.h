// The one run every host drives (the desktop's frame loop, the web page, the capture, the bench):
// start-up, begin, one frame at a time with the time passed in, and the end; and the state of the
// run: the chunky buffer, the frame ticks and the frame-rate counter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ground/platform_hooks.h"
#include "ground/screen.h"

struct Demo;

// Exit statuses and the reasons that go with them.
constexpr int exitSuccess = 0;
constexpr int exitDisplayError = 1;
constexpr int exitChunkyBuffer = 22;
constexpr int exitMemory = 66;
constexpr int exitFile = 67;

struct FrameRateCounter {
    int32_t framesCounted = 0;
    int32_t shownRate = 0;
    uint32_t secondStart = 0;
    bool secondOver = false;
};

struct Shell {
    uint16_t* chunkyBuffer = nullptr;   // 320x200 RGB565, never released
    float frameTicks = 0.0f;            // the frame's advance: the previous frame's duration in ticks of 20 ms
    FrameRateCounter counter;
};

// Frame ticks from a measured frame duration: elapsed * 0.05 in double, rounded once to float.
float ticksFromElapsed(int32_t elapsedMs);
// The ticks from a clock reading `start` to now. The unsigned difference is read as signed, so a
// wrap of the millisecond clock still measures right.
float ticksSince(const ClockSource& clock, uint32_t start);

// The loops the platform asks for (useLoops), every data file loaded and every table made (the
// start-up stages), then the chunky buffer cleared. A failure ends the run through the exit routine.
void startUp(Demo& demo);
// Puts the loop set into every record whose inner loops it picks; a set the processor cannot
// run is replaced by the widest it can (hosts that let the user choose refuse such a set first).
void useLoops(Demo& demo, LoopSet loops);
// Starts the music and then the frame-rate counter's first second (startMusic, beginFrames):
// exitSuccess when the frames may begin, otherwise the status the run ends with (finishRun).
int beginRun(Demo& demo);
// Starts "galaxy.mod": exitSuccess, or "memory error" (66) after one line on standard error when
// no sound output opens or the module does not load.
int startRunMusic(Demo& demo);
// The frame-rate counter's first second begins at the clock's time now: just before the first
// frame. A host that waits between the music and the frames (the web page) calls it itself.
void beginFrames(Demo& demo);
// One frame, advancing every animation by `ticks` (0 for the first frame, then the previous
// frame's measured duration, or a virtual one): the script draws the picture, then the
// frame-rate counter is counted and drawn over it.
void drawFrame(Demo& demo, float ticks);
// The end of a run begun by beginRun: with exitSuccess the orderly end (the music stops, then
// "Program terminated successfully"); with another status the exit for it. Never returns.
[[noreturn]] void finishRun(Demo& demo, int status);

// The chunky buffer becomes the run's picture and the renderer's target.
void attachChunkyBuffer(Demo& demo, uint16_t* buffer);
void clearChunkyBuffer(Demo& demo);
void copyChunkyBuffer(const Demo& demo, void* surfaceMemory);

// The one way the program ends on its own: release every start-up block, exit with status.
[[noreturn]] void exitDemo(Demo& demo, const char* reason, int status);
// The exit routine's release, also for a harness that ends a run itself: every start-up block and
// the image of an object file being parsed back to the platform's allocator (the chunky buffer
// stays).
void releaseBlocks(Demo& demo);
// A data file failure: one line on standard error naming the file, then "file error" (67).
[[noreturn]] void failFile(Demo& demo, const char* path, const char* problem);
// An allocation failure: one line on standard error, then "memory error" (66).
[[noreturn]] void failMemory(Demo& demo, const char* what);

// Frame-rate counter: counts the frame against the clock; draws the rate of the last completed
// second in the digit font's white glyphs at the top left of the screen.
void countFrame(FrameRateCounter& counter, const ClockSource& clock);
void drawFrameRate(const FrameRateCounter& counter, const uint8_t* digitFont, uint16_t* screen);
void drawDigit(const FrameRateCounter& counter, const uint8_t* digitFont, uint16_t* screen, int placeValue,
               int column);
