// The data maker's own fixed generator, so every run writes the same bytes on every machine.
#pragma once

#include <cstdint>

namespace datamaker {

// xorshift64*: small, fast and fully specified; never seeded from time or the environment.
class DataRandom {
public:
    explicit DataRandom(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    // Uniform in [0, 1), from the top 24 bits.
    float unit() { return float(next() >> 40) * (1.0f / 16777216.0f); }
    int below(int n) { return int((next() >> 33) % uint64_t(n)); }

private:
    uint64_t state_;
};

}  // namespace datamaker
