// The millisecond clock over CLOCK_MONOTONIC.
#include "platform/posix/clock.h"

#include <ctime>

// Reads the monotonic clock in milliseconds and offers it as a clock table.
uint32_t monotonicMilliseconds() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 2 s and 5999999 ns give 2005: the fraction is dropped.
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

ClockSource systemClock() {
    ClockSource clock;
    clock.now = [](void*) { return monotonicMilliseconds(); };
    return clock;
}
