// The millisecond clock: a 32-bit count from a monotonic clock, wrapping like a system tick count.
#pragma once

#include <cstdint>

#include "ground/platform_hooks.h"

uint32_t monotonicMilliseconds();
ClockSource systemClock();
