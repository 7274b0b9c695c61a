// Fits the rows of a module onto a timeline of 20 ms ticks, so that chosen rows start at chosen ticks.
//
// At tempo 125 a tracker tick lasts 2.5 / 125 s = 20 ms exactly: 882 samples at 44.1 kHz, 960 at
// 48 kHz, so no player rounds it and no drift builds up, whatever the output rate. A row lasts as
// many ticks as the speed says; a beat of four rows is given 25 ticks (speeds 6 7 6 6), which is
// 120 beats a minute, or 24 or 26 where a span needs a tick less or more to land its last row on
// time. Every tick of the music then falls on a frame tick of the pictures at 50 frames a second.
#pragma once

#include <vector>

#include "tools/music/mod_file.h"

namespace music {

inline constexpr int kTickTempo = 125;  // the tempo whose tick lasts 20 ms
inline constexpr int kRowsPerBeat = 4;
inline constexpr int kBeatTicks = 25;   // 0.5 s: 120 beats a minute

// A row of the song as it is played: its place in the order list and in its pattern.
struct PlayedRow {
  int order = 0;
  int row = 0;
};

// The rows in the order they are played from the start, following pattern breaks (Dxx) and ending
// at the end of the order list or at a position jump (Bxx), which closes the loop. Throws
// std::invalid_argument if a pattern number in the order list does not exist.
std::vector<PlayedRow> playedRows(const Module& module);

// A row that must start at a tick counted from the start of the song. The end of the song is the
// cue whose order is the number of played orders (row 0).
struct Cue {
  int order = 0;
  int row = 0;
  int tick = 0;
};

// Sets tempo 125 at the song's first row and the speed of every row, so that each cue's row starts
// at its tick: the rows between two cues, a whole number of beats, share the ticks between them
// beat by beat (25 a beat, the last beats before the later cue giving or taking one).
// A speed command goes into a free effect column wherever the speed changes and on every pattern's
// first row, so that a pattern plays the same wherever it stands. Throws std::invalid_argument
// when the cues are out of order, a span is not whole beats or cannot be fitted, a pattern is played
// twice at different speeds, or a row has no free effect column.
void fitToTicks(Module& module, const std::vector<Cue>& cues);

// Puts a global command (speed, tempo, break, jump) into the first free effect column of the row,
// trying the channels in the given order. Throws std::invalid_argument when every column is taken.
void placeGlobal(Pattern& pattern, int row, std::uint8_t effect, std::uint8_t param);

// The speeds of the four rows of a beat of `ticks` (22 to 28) ticks: a beat of 24 is 6 6 6 6; the
// extra ticks go first to the second and fourth rows, so the off-beat eighth stays nearest its place.
std::vector<int> beatSpeeds(int ticks);

}  // namespace music
