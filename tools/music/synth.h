// Sample synthesis for the module: drums, bass, lead, pluck and chord pads as 8-bit signed PCM.
//
// Tuning: ProTracker's C-3 is period 214, which on a PAL Amiga plays a sample at
// 3546895 / 214 = 16574.27 bytes per second. Every pitched sample here is rendered at that
// rate with an exact whole number of waveform cycles in its loop, so that C-3 sounds the
// sample's stated C (its `pitchAtC3`) within a cent, and every other note of the period
// table is in tune with it. Drums are rendered at the rate of the note they are played at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/music/mod_file.h"

namespace music {

inline constexpr double kRateAtC3 = kPalClock / 214.0;

// Scientific pitches of the Cs that C-3 stands for in each pitched sample.
inline constexpr double kC3Hz = 130.81278265029931;
inline constexpr double kC4Hz = 261.62556530059862;
inline constexpr double kC5Hz = 523.25113060119725;

// Deterministic noise: the same 32-bit linear congruential sequence on every platform.
struct Noise {
  std::uint32_t state = 0x2545F491u;
  // Uniform in [-1, 1).
  double next();
};

// sin(2 pi x) with x in turns, by range reduction and a polynomial: the same bits everywhere,
// unlike the C library's sine, so the module is identical wherever it is built.
double sineTurns(double x);

// A loop of `length` bytes (even) holding exactly `cycles` periods of the waveform.
struct LoopFit {
  std::size_t length = 0;
  int cycles = 0;
};

// The loop length in [minLength, maxLength] whose whole number of cycles (a multiple of
// `cycleMultiple`) comes closest to `cyclesPerByte`.
LoopFit fitLoop(double cyclesPerByte, std::size_t minLength, std::size_t maxLength, int cycleMultiple);

// Scales a waveform to full 8-bit range (peak at +-127) and rounds it to signed bytes.
std::vector<std::int8_t> toPcm(const std::vector<double>& wave);

// The instruments. Pitched ones loop; drums are one-shots that start with a silent word.
Sample makeKick();
Sample makeSnare();
Sample makeHat(bool open, double playbackRate);
Sample makeBass();   // C-3 sounds C3
Sample makeLead();   // C-3 sounds C5
Sample makePluck();  // C-3 sounds C5
Sample makePad(bool minor);  // a just-intoned triad on C4 at C-3

// The frequency C-3 sounds for a sample whose loop holds `cycles` periods in `length` bytes.
inline double pitchAtC3(const LoopFit& loop) { return kRateAtC3 * loop.cycles / static_cast<double>(loop.length); }

}  // namespace music
