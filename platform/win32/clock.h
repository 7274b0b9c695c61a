// The millisecond clock: the multimedia timer's 32-bit count, which wraps like a system tick count.
#pragma once

#include "ground/platform_hooks.h"

// The clock the demo reads; the first call sets the timer resolution to 1 ms for the process.
ClockSource systemClock();
