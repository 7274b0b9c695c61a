// Row speeds from a timeline of cues: the walk of the played rows and the beat-by-beat share of ticks.
#include "tools/music/timing.h"

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace music {
namespace {

[[noreturn]] void fail(const std::string& what) { throw std::invalid_argument("timing: " + what); }

// ProTracker writes a break's target row in decimal digits: D10 goes to row 10.
int breakTarget(std::uint8_t param) { return (param >> 4) * 10 + (param & 0x0F); }

// Checks the pattern number but not `order` itself, which the caller must keep inside the order
// list.
const Pattern& patternAt(const Module& module, int order) {
  const std::size_t index = module.order[static_cast<std::size_t>(order)];
  if (index >= module.patterns.size()) fail("order " + std::to_string(order) + " plays a pattern that does not exist");
  return module.patterns[index];
}

std::string where(int order, int row) { return "order " + std::to_string(order) + " row " + std::to_string(row); }

}  // namespace

// Each pass records the current row and then works out the next one from the effects on it. The
// order never goes back and the row rises within an order, so the walk ends and no order and row
// pair occurs twice.
std::vector<PlayedRow> playedRows(const Module& module) {
  std::vector<PlayedRow> rows;
  const int orders = static_cast<int>(module.order.size());
  int order = 0, row = 0;
  while (order < orders) {
    const Pattern& pattern = patternAt(module, order);
    rows.push_back({order, row});
    int nextOrder = order, nextRow = row + 1;
    bool jumped = false;
    // All four channels are read before moving on. If several hold a break, the rightmost one sets
    // the target row, and a jump in any column overrides them.
    for (const Cell& cell : pattern.rows[static_cast<std::size_t>(row)]) {
      if (cell.effect == kPatternBreak) {
        nextOrder = order + 1;
        nextRow = breakTarget(cell.param);
      } else if (cell.effect == kPositionJump) {
        jumped = true;
      }
    }
    if (jumped) break;  // the loop back: the song ends here
    // Handles both the ordinary end of a pattern and a break whose target is past row 63. After a
    // break `nextOrder` is already one ahead, so setting it again skips nothing.
    if (nextRow >= kRows) {
      nextOrder = order + 1;
      nextRow = 0;
    }
    order = nextOrder;
    row = nextRow;
  }
  return rows;
}

// Starts from 6 6 6 6 and moves one row at a time by a single tick: 25 gives 6 7 6 6, 26 gives 6 7
// 6 7 and 23 gives 6 6 6 5.
std::vector<int> beatSpeeds(int ticks) {
  // The upper limit also keeps `ticks - 24` within the four entries of `kLonger`.
  if (ticks < 22 || ticks > 28) fail("a beat of " + std::to_string(ticks) + " ticks is too far from 25");
  std::vector<int> speeds(kRowsPerBeat, 6);
  static constexpr int kLonger[4] = {1, 3, 0, 2};
  static constexpr int kShorter[4] = {3, 1, 2, 0};
  for (int i = 0; i < ticks - 24; ++i) ++speeds[static_cast<std::size_t>(kLonger[i])];
  for (int i = 0; i < 24 - ticks; ++i) --speeds[static_cast<std::size_t>(kShorter[i])];
  return speeds;
}

// Unlike setEffect it looks for room instead of insisting on one channel. `row` is not checked
// here and must lie in 0..63.
void placeGlobal(Pattern& pattern, int row, std::uint8_t effect, std::uint8_t param) {
  // Drums first: their column holds only the odd volume; the melodic channels' hold their colour.
  static constexpr int kChannelOrder[kChannels] = {1, 0, 3, 2};
  for (int channel : kChannelOrder) {
    Cell& cell = pattern.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(channel)];
    if (cell.effect == 0 && cell.param == 0) {
      cell.effect = effect;
      cell.param = param;
      return;
    }
  }
  fail("row " + std::to_string(row) + " has no free effect column for a global command");
}

// Works out and checks every speed before it touches the module, so bad cues leave it unchanged. A
// conflict found while the commands are being written leaves the earlier ones in place.
void fitToTicks(Module& module, const std::vector<Cue>& cues) {
  // This list stays valid while commands are added below, because speed and tempo do not alter
  // which rows are played.
  const std::vector<PlayedRow> rows = playedRows(module);
  // Counted from the rows played, not from the order list, since a position jump can end the song
  // early.
  const int orders = rows.empty() ? 0 : rows.back().order + 1;
  // The index in `rows` of each cue; the song's end is one past the last row.
  auto indexOf = [&](const Cue& cue) {
    if (cue.order == orders && cue.row == 0) return static_cast<int>(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].order == cue.order && rows[i].row == cue.row) return static_cast<int>(i);
    }
    fail(where(cue.order, cue.row) + " is never played");
  };
  if (cues.empty() || indexOf(cues.front()) != 0 || cues.front().tick != 0) fail("the first cue must be the song's start at tick 0");

  // Runs parallel to `rows`. The cues start at row 0, follow each other without gaps and must end
  // at the song's end, so no zero is left.
  std::vector<int> speeds(rows.size(), 0);
  for (std::size_t c = 1; c < cues.size(); ++c) {
    const int first = indexOf(cues[c - 1]), last = indexOf(cues[c]);
    const int span = last - first, ticks = cues[c].tick - cues[c - 1].tick;
    if (span <= 0 || ticks <= 0) fail("the cue at " + where(cues[c].order, cues[c].row) + " is out of order");
    if (span % kRowsPerBeat != 0) fail("the rows before " + where(cues[c].order, cues[c].row) + " are not whole beats");
    const int beats = span / kRowsPerBeat;
    // For 16 rows in 102 ticks there are 4 beats and `extra` is 102 - 100 = 2, so the beats last
    // 25, 25, 26 and 26 ticks.
    int extra = ticks - beats * kBeatTicks;
    // A beat can absorb only one odd tick, so this bound guarantees that `extra` reaches 0 in the
    // loop below.
    if (extra > beats || -extra > beats)
      fail("the rows before " + where(cues[c].order, cues[c].row) + " cannot last " + std::to_string(ticks) + " ticks");
    // The beats nearest the later cue give or take the odd ticks.
    for (int beat = beats - 1; beat >= 0; --beat) {
      const int delta = extra > 0 ? 1 : extra < 0 ? -1 : 0;
      extra -= delta;
      const std::vector<int> beatRows = beatSpeeds(kBeatTicks + delta);
      for (int i = 0; i < kRowsPerBeat; ++i)
        speeds[static_cast<std::size_t>(first + beat * kRowsPerBeat + i)] = beatRows[static_cast<std::size_t>(i)];
    }
  }
  if (indexOf(cues.back()) != static_cast<int>(rows.size())) fail("the last cue must be the song's end");

  // One speed per row of each pattern, whichever order plays it.
  std::map<std::pair<std::size_t, int>, int> patternSpeeds;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t pattern = module.order[static_cast<std::size_t>(rows[i].order)];
    // emplace keeps the speed stored by the first playing, which later playings of the same row
    // must match.
    auto [it, added] = patternSpeeds.emplace(std::make_pair(pattern, rows[i].row), speeds[i]);
    if (!added && it->second != speeds[i])
      fail("pattern " + std::to_string(pattern) + " row " + std::to_string(rows[i].row) + " is played at two speeds");
  }
  // The tempo shares effect F with the speed, and the song's first row also gets a speed, so that
  // row needs two free columns unless it already holds the right speed.
  placeGlobal(module.patterns[module.order[0]], 0, kSetSpeed, kTickTempo);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Compares order entries, not pattern numbers, so a pattern repeated back to back still counts
    // as a new start. After a break the first played row may not be row 0.
    const bool patternStart = i == 0 || rows[i].order != rows[i - 1].order;
    // A speed holds until the next command, so an unchanged row needs none.
    if (!patternStart && speeds[i] == speeds[i - 1]) continue;
    Pattern& pattern = module.patterns[module.order[static_cast<std::size_t>(rows[i].order)]];
    const Cell* existing = nullptr;
    for (const Cell& cell : pattern.rows[static_cast<std::size_t>(rows[i].row)]) {
      // Parameters from 0x20 up set the tempo, so the 125 placed above is not mistaken for a
      // speed.
      if (cell.effect == kSetSpeed && cell.param < 0x20) existing = &cell;
    }
    // A pattern played twice meets its own commands the second time.
    if (existing != nullptr && existing->param == speeds[i]) continue;
    if (existing != nullptr) fail(where(rows[i].order, rows[i].row) + " already sets another speed");
    // placeGlobal knows only the row, so its error is replaced by one that also names the order.
    try {
      placeGlobal(pattern, rows[i].row, kSetSpeed, static_cast<std::uint8_t>(speeds[i]));
    } catch (const std::invalid_argument&) {
      fail(where(rows[i].order, rows[i].row) + " has no free effect column for its speed");
    }
  }
}

}  // namespace music
