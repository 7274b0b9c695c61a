// The frame loop and the orderly end, written once over any console and surface type, so the
// demo runs it on the real display and tests on recording stand-ins.
#pragma once

#include <cstdint>

#include "run/demo.h"
#include "run/music.h"

// The frames until a key. Console needs key() and update(); Surface needs lock() returning the
// pixel memory, unlock() and copy(Console&); drawStep(demo) draws one frame into the chunky
// buffer (drawFrame in the demo).
template <typename Console, typename Surface, typename DrawStep>
void runFrameLoop(Demo& demo, Console& console, Surface& surface, DrawStep drawStep) {
    Shell& shell = demo.shell;
    shell.counter.secondStart = timeGetTime(demo.platform.clock);
    while (!console.key()) {
        shell.frameStart = timeGetTime(demo.platform.clock);
        drawStep(demo);
        copyChunkyBuffer(demo, surface.lock());
        surface.unlock();
        surface.copy(console);
        console.update();
        // Unsigned difference read as signed: a wrap of the millisecond clock still measures right.
        int32_t elapsed = static_cast<int32_t>(timeGetTime(demo.platform.clock) - shell.frameStart);
        shell.frameTicks = ticksFromElapsed(elapsed);
    }
}

// Everything after the display is open: the music, the frames until a key, then the orderly
// end. The console and surface stay open until the process ends.
template <typename Console, typename Surface>
[[noreturn]] void runDemo(Demo& demo, Console& console, Surface& surface) {
    if (!startMusic(demo.platform.sound)) exitDemo(demo, "memory error", exitMemory);
    runFrameLoop(demo, console, surface, drawFrame);
    stopMusic(demo.platform.sound);
    exitDemo(demo, "Program terminated successfully", exitSuccess);
}
