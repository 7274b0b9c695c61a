// A small score notation for writing patterns: pitches by name, one token a row, drums by letter.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/music/mod_file.h"

namespace music {

// A sample as the score plays it: its slot (from 1) and the scientific octave of the C that its C-3 sounds.
struct Instrument {
  std::uint8_t sample;
  int octaveAtC3;
};

// The note index (0 = C-1 .. 35 = B-3) that makes `instrument` sound `pitch`, a scientific name
// such as "A4" or "C#5" (sharps only). Throws std::invalid_argument when the name is malformed
// or the pitch lies outside the instrument's three octaves.
int noteFor(const Instrument& instrument, std::string_view pitch);

// Writes a melodic line into `channel` from `firstRow`, one whitespace-separated token a row:
//   "."          nothing new; a playing note goes on sounding
//   "-"          silence the channel (volume 0)
//   "A4"         the pitch, at the sample's own volume
//   "A4:40"      the pitch at volume 40 (decimal, 0..64)
//   "~A4"        glide from the sounding note to the pitch (tone portamento at `glideSpeed`)
// Throws std::invalid_argument on a bad token or a line that runs past the pattern's end.
void placeLine(Pattern& pattern, int channel, const Instrument& instrument, int firstRow, std::string_view line,
               std::uint8_t glideSpeed = 0x0C);

// One drum of a kit: the letter that stands for it and what it plays.
struct DrumHit {
  char symbol;
  std::uint8_t sample;
  int note;
  int volume;  // -1: the sample's own
};

// Writes a drum line: one letter a row from the kit, "." for nothing.
void placeDrums(Pattern& pattern, int channel, const std::vector<DrumHit>& kit, int firstRow, std::string_view line);

// Puts an effect on a cell. Throws std::invalid_argument if the cell already carries one, so
// that two layers of the score never overwrite each other silently.
void setEffect(Pattern& pattern, int row, int channel, std::uint8_t effect, std::uint8_t param);

}  // namespace music
