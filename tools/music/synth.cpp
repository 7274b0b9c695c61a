// Synthesizes the module's instruments: additive looped tones in exact tune and decaying drum one-shots.
#include "tools/music/synth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace music {
namespace {

// Harmonics stay below this many cycles per byte, under the 0.5 of the sample's own Nyquist limit.
constexpr double kHarmonicLimit = 0.42;

// Per-sample factor of an exponential decay with time constant `seconds`.
double decayFactor(double seconds, double rate) { return 1.0 - 1.0 / (seconds * rate); }

// One oscillator of an additive tone: `cycles` periods in the loop, at `gain`, from `phase` turns.
struct Voice {
  int cycles;
  double gain;
  double phase;
};

// Amplitude of harmonic k when the tone's brightness (its cut-off harmonic) is `bright`.
using Spectrum = double (*)(int k, double bright);

double lowpass(int k, double bright) { return 1.0 / (1.0 + (k / bright) * (k / bright)); }
double saw(int k, double bright) { return lowpass(k, bright) / k; }
double squareSaw(int k, double bright) { return (k % 2 == 1 ? 1.0 : 0.4) * lowpass(k, bright) / k; }
// A 25 % pulse: the duty cycle shapes the harmonics as sin(pi k / 4) / k.
double pulse(int k, double bright) { return sineTurns(k / 8.0) * lowpass(k, bright) / k; }

struct ToneShape {
  Spectrum spectrum;
  double brightStart, brightLoop;  // the cut-off glides from the first to the second during the attack
  double ampStart, ampLoop;        // and so does the amplitude
  double attackSeconds;            // the loop starts when the attack ends
};

// An additive tone whose loop of `loop.length` bytes is seamless: every harmonic of every voice
// makes a whole number of cycles in it, and its phase is taken from integer arithmetic modulo the loop.
Sample renderTone(const char* name, const LoopFit& loop, const std::vector<Voice>& voices, const ToneShape& shape,
                  int volume) {
  const std::size_t attack = 2 * static_cast<std::size_t>(shape.attackSeconds * kRateAtC3 / 2.0);
  const std::size_t total = attack + loop.length;
  std::vector<double> wave(total, 0.0);
  const std::uint64_t length = loop.length;
  for (std::size_t i = 0; i < total; ++i) {
    const double t = attack == 0 || i >= attack ? 1.0 : static_cast<double>(i) / static_cast<double>(attack);
    const double bright = shape.brightStart + (shape.brightLoop - shape.brightStart) * t;
    const double amp = shape.ampStart + (shape.ampLoop - shape.ampStart) * t;
    double sum = 0.0;
    for (const Voice& v : voices) {
      for (int k = 1; static_cast<double>(k) * v.cycles / static_cast<double>(length) < kHarmonicLimit; ++k) {
        const std::uint64_t turns = (static_cast<std::uint64_t>(k) * static_cast<std::uint64_t>(v.cycles) * i) % length;
        sum += v.gain * shape.spectrum(k, bright) * sineTurns(static_cast<double>(turns) / static_cast<double>(length) + k * v.phase);
      }
    }
    wave[i] = amp * sum;
  }
  Sample s;
  s.name = name;
  s.pcm = toPcm(wave);
  s.volume = volume;
  s.loopStart = attack;
  s.loopLength = loop.length;
  return s;
}

// A one-shot: two silent bytes first (the word a player repeats after the end), then the sound,
// whose last tenth fades to silence so it never ends on a click; padded to a whole word.
Sample oneShot(const char* name, std::vector<double> body, int volume) {
  const std::size_t fade = body.size() / 10;
  for (std::size_t i = 0; i < fade; ++i) body[body.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
  body.insert(body.begin(), 2, 0.0);
  if (body.size() % 2 != 0) body.push_back(0.0);
  Sample s;
  s.name = name;
  s.pcm = toPcm(body);
  s.volume = volume;
  return s;
}

// A soft saturation that thickens a drum without hard clipping.
double saturate(double x) { return x / (1.0 + std::fabs(x)); }

}  // namespace

double Noise::next() {
  state = state * 1664525u + 1013904223u;
  return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
}

double sineTurns(double x) {
  double r = x - std::floor(x);  // [0, 1)
  double sign = 1.0;
  if (r >= 0.5) {
    r -= 0.5;
    sign = -1.0;
  }
  if (r > 0.25) r = 0.5 - r;  // sin(pi - a) = sin(a)
  const double a = r * 6.283185307179586;  // [0, pi/2]
  const double a2 = a * a;
  // Taylor series to a^13: error below 1e-9 on [0, pi/2].
  double p = 1.0 / 6227020800.0;
  p = -1.0 / 39916800.0 + a2 * p;
  p = 1.0 / 362880.0 + a2 * p;
  p = -1.0 / 5040.0 + a2 * p;
  p = 1.0 / 120.0 + a2 * p;
  p = -1.0 / 6.0 + a2 * p;
  p = 1.0 + a2 * p;
  return sign * a * p;
}

LoopFit fitLoop(double cyclesPerByte, std::size_t minLength, std::size_t maxLength, int cycleMultiple) {
  LoopFit best;
  double bestError = 1e9;
  for (std::size_t length = minLength + minLength % 2; length <= maxLength; length += 2) {
    const double exact = cyclesPerByte * static_cast<double>(length) / cycleMultiple;
    const int cycles = static_cast<int>(std::floor(exact + 0.5)) * cycleMultiple;
    if (cycles <= 0) continue;
    const double error = std::fabs(cycles / (cyclesPerByte * static_cast<double>(length)) - 1.0);
    if (error < bestError) {
      bestError = error;
      best = {length, cycles};
    }
  }
  if (best.length == 0) throw std::invalid_argument("no loop length fits the requested pitch");
  return best;
}

std::vector<std::int8_t> toPcm(const std::vector<double>& wave) {
  double peak = 0.0;
  for (double v : wave) peak = std::max(peak, std::fabs(v));
  const double scale = peak > 0.0 ? 127.0 / peak : 0.0;
  std::vector<std::int8_t> pcm(wave.size());
  for (std::size_t i = 0; i < wave.size(); ++i) {
    const double v = std::clamp(std::floor(wave[i] * scale + 0.5), -127.0, 127.0);
    pcm[i] = static_cast<std::int8_t>(v);
  }
  return pcm;
}

Sample makeKick() {
  const double rate = kRateAtC3;
  const std::size_t n = static_cast<std::size_t>(0.30 * rate);
  std::vector<double> body(n);
  Noise noise;
  double phase = 0.0, sweep = 1.0, env = 1.0, click = 1.0;
  const double sweepDecay = decayFactor(0.028, rate), envDecay = decayFactor(0.16, rate),
               clickDecay = decayFactor(0.002, rate);
  for (std::size_t i = 0; i < n; ++i) {
    const double freq = 46.0 + 130.0 * sweep;  // a quick drop from 176 Hz to the 46 Hz body
    phase += freq / rate;
    body[i] = saturate(2.2 * env * sineTurns(phase)) + 0.25 * click * noise.next();
    sweep *= sweepDecay;
    env *= envDecay;
    click *= clickDecay;
  }
  return oneShot("kick", body, 64);
}

Sample makeSnare() {
  const double rate = kRateAtC3;
  const std::size_t n = static_cast<std::size_t>(0.24 * rate);
  std::vector<double> body(n);
  Noise noise;
  double phase = 0.0, toneEnv = 1.0, noiseEnv = 1.0, low = 0.0, prev = 0.0;
  const double toneDecay = decayFactor(0.045, rate), noiseDecay = decayFactor(0.075, rate);
  for (std::size_t i = 0; i < n; ++i) {
    phase += (180.0 + 60.0 * toneEnv) / rate;
    const double white = noise.next();
    low += 0.55 * (white - low);  // soften the top a little
    const double bright = low - 0.6 * prev;  // and take away the low rumble
    prev = low;
    body[i] = 0.7 * toneEnv * sineTurns(phase) + 0.9 * noiseEnv * bright;
    toneEnv *= toneDecay;
    noiseEnv *= noiseDecay;
  }
  return oneShot("snare", body, 64);
}

Sample makeHat(bool open, double playbackRate) {
  const std::size_t n = static_cast<std::size_t>((open ? 0.32 : 0.07) * playbackRate);
  std::vector<double> body(n);
  Noise noise;
  noise.state = open ? 0x9E3779B9u : 0x7F4A7C15u;
  double env = 1.0, prev1 = 0.0, prev2 = 0.0;
  const double decay = decayFactor(open ? 0.11 : 0.018, playbackRate);
  for (std::size_t i = 0; i < n; ++i) {
    const double white = noise.next();
    body[i] = env * (white - 2.0 * prev1 + prev2);  // second difference: only the hiss stays
    prev2 = prev1;
    prev1 = white;
    env *= decay;
  }
  return oneShot(open ? "open hat" : "closed hat", body, 64);
}

Sample makeBass() {
  const LoopFit loop = fitLoop(kC3Hz / kRateAtC3, 1600, 2600, 1);
  return renderTone("bass", loop, {{loop.cycles, 1.0, 0.0}}, {saw, 16.0, 4.5, 1.0, 0.75, 0.16}, 64);
}

Sample makeLead() {
  // Two saw-square oscillators a cycle apart in the loop beat a few times a second: a chorus.
  const LoopFit loop = fitLoop(kC5Hz / kRateAtC3, 3600, 4600, 1);
  return renderTone("lead", loop, {{loop.cycles, 1.0, 0.0}, {loop.cycles + 1, 0.7, 0.31}},
                    {squareSaw, 11.0, 6.0, 1.0, 0.85, 0.07}, 64);
}

Sample makePluck() {
  const LoopFit loop = fitLoop(kC5Hz / kRateAtC3, 1000, 1700, 1);
  return renderTone("pluck", loop, {{loop.cycles, 1.0, 0.0}}, {pulse, 14.0, 5.0, 1.0, 0.55, 0.09}, 64);
}

Sample makePad(bool minor) {
  // Just intonation keeps the triad still: 4:5:6 for major, 10:12:15 for minor. Every note has a
  // twin one cycle sharp in the loop for a slow shimmer, and the root an octave down for warmth.
  const int multiple = minor ? 10 : 4;
  const LoopFit loop = fitLoop(kC4Hz / kRateAtC3, 7400, 9200, multiple);
  const int root = loop.cycles;
  const int third = minor ? root * 6 / 5 : root * 5 / 4;
  const int fifth = root * 3 / 2;
  const std::vector<Voice> voices = {
      {root, 1.0, 0.0},      {root + 1, 0.8, 0.13},  {third, 0.8, 0.41}, {third + 1, 0.6, 0.77},
      {fifth, 0.8, 0.59},    {fifth + 1, 0.6, 0.23}, {root / 2, 0.6, 0.0},
  };
  return renderTone(minor ? "pad minor" : "pad major", loop, voices, {saw, 2.5, 4.0, 0.0, 1.0, 0.2}, 64);
}

}  // namespace music
