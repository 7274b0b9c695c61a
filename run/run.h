// The one run every host drives (the desktop's frame loop, the web page, the capture, the bench):
// the run's state made from the platform's table, start-up, begin, one frame at a time with its
// ticks, the end; and what a host reads back: the picture, the part and the part's clock.
#pragma once

#include <cstdint>
#include <memory>

#include "ground/platform_hooks.h"
#include "ground/screen.h"

// The whole state of one run; only run/ sees inside it.
struct Demo;

// Exit statuses and the reasons that go with them.
constexpr int exitSuccess = 0;
constexpr int exitDisplayError = 1;
constexpr int exitChunkyBuffer = 22;
constexpr int exitMemory = 66;
constexpr int exitFile = 67;

// A run's state, made before start-up around the platform's table; dropping it frees the record
// alone (what start-up allocated stays with the process, as in the demo; see releaseRun).
struct DemoDeleter {
    void operator()(Demo* demo) const;
};
using DemoHandle = std::unique_ptr<Demo, DemoDeleter>;
DemoHandle makeDemo(const PlatformHooks& platform);

// Frame ticks from a measured frame duration: elapsed * 0.05 in double, rounded once to float.
float ticksFromElapsed(int32_t elapsedMs);
// The ticks from a clock reading `start` to now. The unsigned difference is read as signed, so a
// wrap of the millisecond clock still measures right.
float ticksSince(const ClockSource& clock, uint32_t start);

// The loops the platform asks for, every data file loaded and every table made (the start-up
// stages), then the chunky buffer cleared. A failure ends the run through the exit routine.
void startUp(Demo& demo);
// Starts the music and then the frame-rate counter's first second (startRunMusic, beginFrames):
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
// The end of a run that a harness (the capture, the bench) ends itself, inside a process that
// goes on: every start-up block and the chunky buffer back to the platform's allocator.
void releaseRun(Demo& demo);

// What a host reads back: the 320x200 RGB565 picture (nullptr before start-up), the clock the run
// reads, the script's part and the part's clock.
const uint16_t* chunkyBuffer(const Demo& demo);
const ClockSource& runClock(const Demo& demo);
float partNumber(const Demo& demo);
float partClock(const Demo& demo);
