// A reader of the machine's runnable threads that always finds nothing else running, so that a
// test's pool shares out however busy the machine running the tests is.
#pragma once

#include <cstdint>

inline bool quietMachine(int32_t& runnable) {
    runnable = 0;
    return true;
}
