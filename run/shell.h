// The run's own state beside the subsystems' records (the chunky buffer and the frame-rate
// counter), the loop set's distribution, and the exit routine every failure ends through.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ground/platform_hooks.h"
#include "run/run.h"

struct FrameRateCounter {
    int32_t framesCounted = 0;
    int32_t shownRate = 0;
    uint32_t secondStart = 0;
    bool secondOver = false;
};

struct Shell {
    uint16_t* chunkyBuffer = nullptr;   // 320x200 RGB565, never released by the demo
    FrameRateCounter counter;
};

// Puts the loop set into every record whose inner loops it picks; a set the processor cannot
// run is replaced by the widest it can (hosts that let the user choose refuse such a set first).
void useLoops(Demo& demo, LoopSet loops);

// The chunky buffer becomes the run's picture and the renderer's target.
void attachChunkyBuffer(Demo& demo, uint16_t* buffer);
void clearChunkyBuffer(Demo& demo);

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
