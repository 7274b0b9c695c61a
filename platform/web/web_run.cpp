// The browser's frame loop: the steps of the desktop loop, split at the wait for the display.
#include "platform/web/web_run.h"

#include "run/run.h"

void runFrame(Demo& demo, WebRun& run, void (*drawStep)(Demo&, float)) {
    const ClockSource& clock = runClock(demo);
    // The previous frame lasted until the display asked for this one: its drawing, its copy to
    // the screen and the wait for the display, as the desktop's measure covers.
    const float ticks = run.framesDrawn > 0 ? ticksSince(clock, run.frameStart) : 0.0f;
    if (run.keyPressed) finishRun(demo, exitSuccess);
    run.frameStart = readClock(clock);
    run.frameTicks = ticks;
    drawStep(demo, ticks);
    ++run.framesDrawn;
}
