// The browser's frame loop: the steps of the desktop loop, split at the wait for the display.
#include "platform/web/web_run.h"

#include "run/demo.h"
#include "run/music.h"

void runFrame(Demo& demo, WebRun& run, void (*drawStep)(Demo&)) {
    Shell& shell = demo.shell;
    // The previous frame lasted until the display asked for this one: its drawing, its copy to
    // the screen and the wait for the display, as the desktop's measure covers.
    if (run.framesDrawn > 0) {
        int32_t elapsed = static_cast<int32_t>(timeGetTime(demo.platform.clock) - shell.frameStart);
        shell.frameTicks = ticksFromElapsed(elapsed);
    }
    if (run.keyPressed) {
        stopMusic(demo.platform.sound);
        exitDemo(demo, "Program terminated successfully", exitSuccess);
    }
    shell.frameStart = timeGetTime(demo.platform.clock);
    drawStep(demo);
    ++run.framesDrawn;
}
