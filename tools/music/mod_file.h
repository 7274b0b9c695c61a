// The 4-channel ProTracker module: samples, patterns and order list in memory, and the writer of its bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace music {

inline constexpr int kChannels = 4;
inline constexpr int kRows = 64;
inline constexpr int kSampleSlots = 31;
inline constexpr int kOrderSlots = 128;
inline constexpr int kTitleBytes = 20;
inline constexpr int kSampleNameBytes = 22;
inline constexpr int kSampleHeaderBytes = 30;
inline constexpr int kCellBytes = 4;
inline constexpr int kPatternBytes = kRows * kChannels * kCellBytes;
// Title, 31 sample headers, song length, restart byte, order table, signature.
inline constexpr int kHeaderBytes = kTitleBytes + kSampleSlots * kSampleHeaderBytes + 2 + kOrderSlots + 4;
static_assert(kHeaderBytes == 1084);
// A sample length is stored in 16-bit words.
inline constexpr std::size_t kMaxSampleBytes = 2 * 0xFFFF;

// Notes are numbered by semitone from C-1 (0) to B-3 (35), ProTracker's three octaves.
inline constexpr int kNoteCount = 36;

// ProTracker's period table for finetune 0: the Amiga sample period of each note.
inline constexpr std::array<std::uint16_t, kNoteCount> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // C-1 .. B-1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // C-2 .. B-2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // C-3 .. B-3
};

// Half the PAL Amiga colour clock: a sample played at period p advances p clock ticks a byte,
// so it runs at kPalClock / p bytes per second.
inline constexpr double kPalClock = 3546895.0;

// The standard effects used by the composition (effect nibble of a cell).
enum Effect : std::uint8_t {
  kArpeggio = 0x0,
  kPortaUp = 0x1,
  kPortaDown = 0x2,
  kTonePorta = 0x3,
  kVibrato = 0x4,
  kVolumeSlide = 0xA,
  kPositionJump = 0xB,
  kSetVolume = 0xC,
  kPatternBreak = 0xD,
  kExtended = 0xE,
  kSetSpeed = 0xF,
};

// One channel of one row. `sample` 0 and `note` < 0 mean "none"; effect 0 with parameter 0 is no effect.
struct Cell {
  std::uint8_t sample = 0;
  int note = -1;
  std::uint8_t effect = 0;
  std::uint8_t param = 0;
};

struct Pattern {
  std::array<std::array<Cell, kChannels>, kRows> rows{};
};

// 8-bit signed PCM. A one-shot sample has loopLength 0; the writer stores it with ProTracker's
// one-word "no loop" and the player repeats its first word, which should therefore be silent.
struct Sample {
  std::string name;
  std::vector<std::int8_t> pcm;
  int finetune = 0;  // -8 .. 7, eighths of a semitone
  int volume = 64;   // 0 .. 64
  std::size_t loopStart = 0;
  std::size_t loopLength = 0;
};

struct Module {
  std::string title;
  std::vector<Sample> samples;  // at most 31, numbered from 1 in the patterns
  std::vector<Pattern> patterns;
  std::vector<std::uint8_t> order;  // pattern numbers, 1 .. 128 entries
};

// Seconds per row at the given speed (ticks per row) and tempo (beats per minute): a tick lasts 2.5 / tempo s.
constexpr double rowSeconds(int speed, int tempo) { return speed * 2.5 / tempo; }

// The bytes of the module file. Throws std::invalid_argument naming what is wrong when the module
// cannot be stored (odd sample sizes, loops outside their sample, unknown notes or patterns, ...).
std::vector<std::uint8_t> writeMod(const Module& module);

}  // namespace music
