// The display layer over SDL2: Console (platform/display/display_objects.h) as an SDL window,
// renderer and streaming texture. update() waits for the display where the renderer can, and
// paces to about 60 frames per second where it cannot.
#pragma once

#include "platform/display/display_objects.h"
