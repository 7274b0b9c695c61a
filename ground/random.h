// The demo's random generator: the 0..32767 sequence of the original C runtime, never seeded.
#pragma once

#include <cstdint>

struct Random {
    uint32_t state = 1;

    // One draw: state := state * 214013 + 2531011 (mod 2^32), result (state >> 16) & 0x7FFF.
    int rand() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }
};
