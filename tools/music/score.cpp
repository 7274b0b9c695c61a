// Parses the score notation into pattern cells.
#include "tools/music/score.h"

#include <stdexcept>
#include <string>

namespace music {
namespace {

[[noreturn]] void fail(const std::string& what) { throw std::invalid_argument("score: " + what); }

// Splits on spaces; every token is one row.
std::vector<std::string_view> tokens(std::string_view line) {
  // Newlines and '|' also separate, so a line can be wrapped or carry bar marks without using up
  // rows. The views point into the text of `line` and must not outlive it.
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\n' || line[i] == '|')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\n' && line[i] != '|') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The line writers and setEffect reach cells through this check, so a row past 63 throws instead
// of being written. Rows placed before the failure keep their contents.
Cell& cellAt(Pattern& pattern, int row, int channel) {
  if (row < 0 || row >= kRows) fail("row " + std::to_string(row) + " is outside the pattern");
  if (channel < 0 || channel >= kChannels) fail("channel " + std::to_string(channel) + " does not exist");
  return pattern.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(channel)];
}

int parseVolume(std::string_view text, std::string_view token) {
  // At most two digits keep `v` at 99 or below, so one range check after the loop is enough.
  if (text.empty() || text.size() > 2) fail("bad volume in \"" + std::string(token) + "\"");
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') fail("bad volume in \"" + std::string(token) + "\"");
    v = v * 10 + (c - '0');
  }
  if (v > 64) fail("volume above 64 in \"" + std::string(token) + "\"");
  return v;
}

}  // namespace

// With `octaveAtC3` 5, "A4" gives 24 - 12 + 9 = 21 and "C#5" gives 24 + 0 + 1 = 25. "B#4" reaches
// semitone 12 and lands on 24, the same note as "C5".
int noteFor(const Instrument& instrument, std::string_view pitch) {
  static constexpr int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const std::string name(pitch);
  if (pitch.size() < 2 || pitch.size() > 3 || pitch[0] < 'A' || pitch[0] > 'G') fail("bad pitch \"" + name + "\"");
  int semitone = kSemitones[pitch[0] - 'A'];
  std::size_t pos = 1;
  if (pitch[pos] == '#') {
    ++semitone;
    ++pos;
  }
  // The length test must come first: for "C#" `pos` equals the size, and the test fails before a
  // digit is read past the end.
  if (pos + 1 != pitch.size() || pitch[pos] < '0' || pitch[pos] > '9') fail("bad pitch \"" + name + "\"");
  const int octave = pitch[pos] - '0';
  // C-3 (index 24) sounds the C of octaveAtC3.
  const int note = 24 + (octave - instrument.octaveAtC3) * 12 + semitone;
  if (note < 0 || note >= kNoteCount) fail("pitch \"" + name + "\" is outside the instrument's range");
  return note;
}

void placeLine(Pattern& pattern, int channel, const Instrument& instrument, int firstRow, std::string_view line,
               std::uint8_t glideSpeed) {
  int row = firstRow;
  for (std::string_view token : tokens(line)) {
    // Looked up even for ".", so a line that is too long throws even when its surplus tokens are
    // empty.
    Cell& cell = cellAt(pattern, row, channel);
    if (token == "-") {
      setEffect(pattern, row, channel, kSetVolume, 0);
    } else if (token[0] == '~') {
      // No sample number: the glide keeps the sounding note's volume.
      cell.note = noteFor(instrument, token.substr(1));
      setEffect(pattern, row, channel, kTonePorta, glideSpeed);
    } else if (token != ".") {
      const std::size_t colon = token.find(':');
      cell.sample = instrument.sample;
      cell.note = noteFor(instrument, token.substr(0, colon));
      if (colon != std::string_view::npos) {
        setEffect(pattern, row, channel, kSetVolume,
                  static_cast<std::uint8_t>(parseVolume(token.substr(colon + 1), token)));
      }
    }
    ++row;
  }
}

void placeDrums(Pattern& pattern, int channel, const std::vector<DrumHit>& kit, int firstRow, std::string_view line) {
  int row = firstRow;
  for (std::string_view token : tokens(line)) {
    // Tokens only group the symbols here: "x.x. x..." fills eight rows, one per character.
    for (char symbol : token) {
      if (symbol != '.') {
        const DrumHit* hit = nullptr;
        // The search goes on after a match, so the last entry wins if a kit lists a symbol twice.
        for (const DrumHit& h : kit) {
          if (h.symbol == symbol) hit = &h;
        }
        if (!hit) fail(std::string("no drum for '") + symbol + "'");
        Cell& cell = cellAt(pattern, row, channel);
        cell.sample = hit->sample;
        cell.note = hit->note;
        // A negative volume leaves the effect column empty, free for a later command.
        if (hit->volume >= 0) setEffect(pattern, row, channel, kSetVolume, static_cast<std::uint8_t>(hit->volume));
      } else {
        // Called only for its bounds check; the cell stays as it is.
        cellAt(pattern, row, channel);
      }
      ++row;
    }
  }
}

void setEffect(Pattern& pattern, int row, int channel, std::uint8_t effect, std::uint8_t param) {
  Cell& cell = cellAt(pattern, row, channel);
  // Effect 0 with parameter 0 is the empty state, so a volume of 0 (C00) still counts as taken.
  if (cell.effect != 0 || cell.param != 0) {
    fail("row " + std::to_string(row) + " channel " + std::to_string(channel) + " already has an effect");
  }
  if (effect > 0x0F) fail("effect number above F");
  cell.effect = effect;
  cell.param = param;
}

}  // namespace music
