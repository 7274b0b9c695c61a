// File access over the C++ standard library, so that the core's tests read data files without
// linking any platform.
#pragma once

#include "ground/platform_hooks.h"

// Any file std::fopen opens for reading (no check for a regular file); size by seeking to the end.
FileAccess standardFileAccess();
