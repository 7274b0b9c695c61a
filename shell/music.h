// Music start and stop in the core, through the platform's sound-library table.
#pragma once

#include "shell/platform_hooks.h"

struct Demo;

// Starts "galaxy.mod" before the first frame; a library of another version leaves the demo
// silent with a message on standard output; no sound output or no module ends with 66.
void startMusic(Demo& demo);
// Stops the output and releases the library; called at the orderly end in every case.
void stopMusic(Demo& demo);
