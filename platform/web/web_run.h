// The demo's frame loop turned inside out for a browser, which calls the page once per display
// frame instead of letting a loop wait for the display.
#pragma once

#include <cstdint>

struct Demo;

struct WebRun {
    bool keyPressed = false;   // a key has been pressed since the last frame
    int64_t framesDrawn = 0;
    uint32_t frameStart = 0;   // the clock when the last frame was drawn
    float frameTicks = 0.0f;   // the ticks the last frame was drawn with
};

// One pass of the frame loop, called at each display frame with the clock reading that frame's
// time. A key pressed since the previous call ends the run in the orderly way (the music stops,
// status 0) through the exit routine; otherwise drawStep (drawFrame in the page) draws the frame
// into the chunky buffer for the page to show, with the ticks since the previous call (the
// previous frame drawn and shown), 0 for the first.
void runFrame(Demo& demo, WebRun& run, void (*drawStep)(Demo&, float ticks));
