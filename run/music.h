// Music start and stop in the core, through the platform's sound-library table.
#pragma once

#include "ground/platform_hooks.h"

// Starts "galaxy.mod" before the first frame; a library of another version leaves the demo
// silent with a message on standard output. Returns false, after one line on standard error,
// when no sound output can be opened or the module cannot be loaded (the line also goes to the
// notice, where the platform has one): the caller then ends the run with "memory error" (66).
bool startMusic(const SoundLibrary& sound, const FailureNotice& notice = {});
// Stops the output and releases the library; called at the orderly end in every case.
void stopMusic(const SoundLibrary& sound);
