// The display layer over Win32 GDI: Console (platform/display/display_objects.h) as a window
// showing a 16-bit bitfield DIB stretched nearest-neighbour into the client area with the aspect
// kept. update() paces to about 60 frames per second (GDI offers no wait for the display).
#pragma once

#include "platform/display/display_objects.h"
