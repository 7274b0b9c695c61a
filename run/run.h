// State of the demo shell: the chunky buffer, the frame ticks and the frame-rate counter.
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
    float frameTicks = 0.0f;            // previous frame's duration in ticks of 20 ms
    uint32_t frameStart = 0;
    FrameRateCounter counter;
};

// Frame ticks from a measured frame duration: elapsed * 0.05 in double, rounded once to float.
float ticksFromElapsed(int32_t elapsedMs);

void startUp(Demo& demo);
void clearChunkyBuffer(Demo& demo);
void copyChunkyBuffer(const Demo& demo, void* surfaceMemory);

// The work of one frame shared by the demo and the capture: the script draws the picture,
// then the frame-rate counter is counted and drawn over it.
void drawFrame(Demo& demo);

// The one way the program ends on its own: release every start-up block, exit with status.
[[noreturn]] void exitDemo(Demo& demo, const char* reason, int status);
// The exit routine's release, also for a harness that ends a run itself: every start-up block
// back to the platform's allocator (the chunky buffer stays).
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
