// The instruments: the portable sine, tuning against the period table, seamless loops, clean one-shots.
#include "tools/music/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace music {
namespace {

TEST(Synth, SineTurnsMatchesTheLibrarySine) {
  for (double x : {0.0, 0.01, 0.125, 0.2499, 0.25, 0.3, 0.5, 0.61, 0.75, 0.99, -0.2, -1.37, 12.4, 1234.5678}) {
    EXPECT_NEAR(sineTurns(x), std::sin(2.0 * M_PI * x), 1e-9) << x;
  }
}

// Magnitude of DFT bin `bin` over pcm[start, start + length).
double binMagnitude(const std::vector<std::int8_t>& pcm, std::size_t start, std::size_t length, int bin) {
  double re = 0.0, im = 0.0;
  for (std::size_t i = 0; i < length; ++i) {
    const double a = 2.0 * M_PI * bin * static_cast<double>(i) / static_cast<double>(length);
    re += pcm[start + i] * std::cos(a);
    im += pcm[start + i] * std::sin(a);
  }
  return std::hypot(re, im) / static_cast<double>(length);
}

// Looks at the loop of a pitched sample: each frequency in `expectHz` (as sounded at C-3, the
// sample played at 3546895 / 214 bytes a second) must fall within two cents of a DFT bin of the
// loop, and that bin must be strong; each in `absentHz` must be weak.
void expectLoopSpectrum(const Sample& s, const std::vector<double>& expectHz, const std::vector<double>& absentHz) {
  SCOPED_TRACE(s.name);
  ASSERT_GT(s.loopLength, 0u);
  const double rate = 3546895.0 / 214.0;
  const double binHz = rate / static_cast<double>(s.loopLength);
  double strongest = 0.0;
  for (int bin = 1; bin * binHz < 2000.0; ++bin) {
    strongest = std::max(strongest, binMagnitude(s.pcm, s.loopStart, s.loopLength, bin));
  }
  for (double hz : expectHz) {
    const double exact = hz / binHz;
    const int bin = static_cast<int>(std::lround(exact));
    EXPECT_LT(std::fabs(1200.0 * std::log2(bin / exact)), 2.0) << hz << " Hz";
    EXPECT_GT(binMagnitude(s.pcm, s.loopStart, s.loopLength, bin), 0.3 * strongest) << hz << " Hz";
  }
  for (double hz : absentHz) {
    const int bin = static_cast<int>(std::lround(hz / binHz));
    EXPECT_LT(binMagnitude(s.pcm, s.loopStart, s.loopLength, bin), 0.1 * strongest) << hz << " Hz";
  }
}

TEST(Synth, PitchedSamplesSoundTheirCAtC3) {
  const double c3 = 130.8128, c4 = 261.6256, c5 = 523.2511;
  // C-3 sounds C, and not the semitone or the octave around it.
  expectLoopSpectrum(makeBass(), {c3}, {c3 * 1.0595, c3 / 1.0595});
  expectLoopSpectrum(makeLead(), {c5}, {c5 / 2, c5 * 1.0595});
  expectLoopSpectrum(makePluck(), {c5}, {c5 / 2, c5 * 1.0595});
  // The pads are triads on C4: minor C Eb G and major C E G, each without the other's third.
  expectLoopSpectrum(makePad(true), {c4, c4 * 6 / 5, c4 * 3 / 2}, {c4 * 5 / 4});
  expectLoopSpectrum(makePad(false), {c4, c4 * 5 / 4, c4 * 3 / 2}, {c4 * 6 / 5});
}

TEST(Synth, LoopsAreSeamless) {
  for (const Sample& s : {makeBass(), makeLead(), makePluck(), makePad(true), makePad(false)}) {
    SCOPED_TRACE(s.name);
    ASSERT_GE(s.loopLength, 4u);
    EXPECT_EQ(s.loopStart + s.loopLength, s.pcm.size());
    int largestStep = 0;
    for (std::size_t i = s.loopStart + 1; i < s.pcm.size(); ++i) {
      largestStep = std::max(largestStep, std::abs(s.pcm[i] - s.pcm[i - 1]));
    }
    // Wrapping from the loop's last byte to its first is no bigger a step than any inside it.
    EXPECT_LE(std::abs(s.pcm[s.loopStart] - s.pcm.back()), largestStep);
  }
}

TEST(Synth, DrumsStartSilentAndDieAway) {
  const double hatRate = 3546895.0 / 113.0;
  for (const Sample& s : {makeKick(), makeSnare(), makeHat(false, hatRate), makeHat(true, hatRate)}) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.loopLength, 0u);
    EXPECT_EQ(s.pcm.size() % 2, 0u);
    ASSERT_GT(s.pcm.size(), 64u);
    // The word a player repeats after a one-shot is silent...
    EXPECT_EQ(s.pcm[0], 0);
    EXPECT_EQ(s.pcm[1], 0);
    // ...the sound itself is loud at the start and has faded out by the end.
    int early = 0, late = 0;
    for (std::size_t i = 2; i < 2 + s.pcm.size() / 8; ++i) early = std::max(early, std::abs(s.pcm[i]));
    for (std::size_t i = s.pcm.size() - 16; i < s.pcm.size(); ++i) late = std::max(late, std::abs(s.pcm[i]));
    EXPECT_GT(early, 100);
    EXPECT_LE(late, 2);
  }
}

}  // namespace
}  // namespace music
