// The frame loop and the orderly end, written once over any console and surface type, so the
// demo runs it on the real display and tests on recording stand-ins.
#pragma once

#include <cstdint>
#include <cstring>

#include "run/run.h"

// The frames until a key. Console needs key() and update(); Surface needs lock() returning the
// pixel memory, unlock() and copy(Console&); drawStep(demo, ticks) draws one frame into the
// chunky buffer (drawFrame in the demo). Each frame is timed from just before its drawing to
// just after it is shown, and that time is the next frame's ticks; the first frame's are 0.
template <typename Console, typename Surface, typename DrawStep>
void runFrameLoop(Demo& demo, Console& console, Surface& surface, DrawStep drawStep) {
    const ClockSource& clock = runClock(demo);
    float ticks = 0.0f;
    while (!console.key()) {
        const uint32_t frameStart = readClock(clock);
        drawStep(demo, ticks);
        std::memcpy(surface.lock(), chunkyBuffer(demo), chunkyBufferBytes);
        surface.unlock();
        surface.copy(console);
        console.update();
        ticks = ticksSince(clock, frameStart);
    }
}

// Everything after the display is open: the music, the frames until a key, then the orderly
// end. The console and surface stay open until the process ends.
template <typename Console, typename Surface>
[[noreturn]] void runDemo(Demo& demo, Console& console, Surface& surface) {
    const int status = beginRun(demo);
    if (status == exitSuccess) runFrameLoop(demo, console, surface, drawFrame);
    finishRun(demo, status);
}
