// The millisecond clock over the multimedia timer, at 1 ms resolution for the demo's whole run.
#include "platform/win32/clock.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include <cstdlib>

namespace {

// timeBeginPeriod(1) sharpens timeGetTime and Sleep to a millisecond; it is undone at exit.
void endTimerPeriod() { timeEndPeriod(1); }

}  // namespace

ClockSource systemClock() {
    static bool periodSet = false;
    if (!periodSet && timeBeginPeriod(1) == TIMERR_NOERROR) {
        periodSet = true;
        std::atexit(endTimerPeriod);
    }
    ClockSource clock;
    clock.now = [](void*) -> uint32_t { return ::timeGetTime(); };
    return clock;
}
