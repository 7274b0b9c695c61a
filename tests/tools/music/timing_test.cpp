// Row timing: the played rows through breaks, the speeds that land cued rows on their ticks (as
// libopenmpt plays them, at 44.1 and 48 kHz alike), and the timelines that cannot be met.
#include "tools/music/timing.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <numeric>
#include <stdexcept>
#include <string>

#include "tools/music/synth.h"

namespace music {
namespace {

// Pattern 0 is played twice, once after a break into pattern 1's row 8; pattern 2 stops at row 15.
Module breakingModule() {
  Module m;
  m.title = "timing";
  m.samples = {makeKick()};
  m.patterns.resize(3);
  m.patterns[0].rows[0][2] = {1, 24, 0, 0};
  m.patterns[0].rows[63][0] = {0, -1, kPatternBreak, 0x08};
  m.patterns[2].rows[15][3] = {0, -1, kPatternBreak, 0x00};
  m.order = {0, 1, 2, 0};
  return m;
}

TEST(Timing, PlayedRowsFollowBreaksAndStopAtTheJumpBack) {
  Module m = breakingModule();
  m.patterns[1].rows[40][1] = {0, -1, kPositionJump, 0x00};
  const std::vector<PlayedRow> rows = playedRows(m);
  ASSERT_EQ(rows.size(), 64u + 33u);
  EXPECT_EQ(rows[64].order, 1);
  EXPECT_EQ(rows[64].row, 8);  // D08: the next pattern from row 8
  EXPECT_EQ(rows.back().order, 1);
  EXPECT_EQ(rows.back().row, 40);
}

TEST(Timing, BeatsOfTwentyFourToTwentySixTicksKeepTheOffBeatNearItsPlace) {
  struct Case {
    int ticks;
    std::vector<int> speeds;
  };
  const Case cases[] = {{24, {6, 6, 6, 6}}, {25, {6, 7, 6, 6}}, {26, {6, 7, 6, 7}}, {23, {6, 6, 6, 5}}};
  for (const Case& c : cases) EXPECT_EQ(beatSpeeds(c.ticks), c.speeds) << c.ticks;
  for (int ticks = 22; ticks <= 28; ++ticks) {
    const std::vector<int> speeds = beatSpeeds(ticks);
    EXPECT_EQ(std::accumulate(speeds.begin(), speeds.end(), 0), ticks);
  }
  EXPECT_THROW(beatSpeeds(21), std::invalid_argument);
  EXPECT_THROW(beatSpeeds(29), std::invalid_argument);
}

// Rows of the fitted module start on their cues' ticks, 20 ms each, at either common output rate.
TEST(Timing, CuedRowsStartOnTheirTicksAtAnyRate) {
  Module m = breakingModule();
  // Beats of 25 ticks, the last before a cue a tick longer or shorter where the span asks for it;
  // pattern 0 lasts 401 ticks both times it is played.
  const std::vector<Cue> cues = {{0, 0, 0}, {0, 32, 200}, {1, 8, 401}, {2, 0, 750}, {3, 0, 850}, {4, 0, 1251}};
  fitToTicks(m, cues);
  const std::vector<std::uint8_t> bytes = writeMod(m);
  for (int rate : {44100, 48000}) {
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(mod, nullptr);
    std::int16_t frame[2];
    openmpt_module_read_interleaved_stereo(mod, rate, 1, frame);
    EXPECT_EQ(openmpt_module_get_current_tempo(mod), kTickTempo);
    for (const Cue& cue : cues) {
      if (cue.order >= 3) continue;  // order 3 plays pattern 0 again: libopenmpt finds its first visit
      EXPECT_NEAR(openmpt_module_set_position_order_row(mod, cue.order, cue.row), cue.tick * 0.020, 1e-9)
          << "order " << cue.order << " row " << cue.row << " at " << rate << " Hz";
    }
    EXPECT_NEAR(openmpt_module_get_duration_seconds(mod), 1251 * 0.020, 1e-9) << rate << " Hz";
    openmpt_module_destroy(mod);
  }
}

TEST(Timing, TimelinesThatCannotBeMetAreRefused) {
  struct Case {
    const char* what;
    std::vector<Cue> cues;
  };
  const Case cases[] = {
      {"a span of rows that is not whole beats", {{0, 0, 0}, {0, 30, 190}, {4, 0, 1250}}},
      {"more ticks than 26 a beat", {{0, 0, 0}, {0, 32, 209}, {4, 0, 1250}}},
      {"a cue before the one it follows", {{0, 0, 0}, {1, 8, 401}, {0, 32, 201}, {4, 0, 1250}}},
      {"a row that is never played", {{0, 0, 0}, {1, 4, 401}, {4, 0, 1250}}},
      {"no cue at the song's end", {{0, 0, 0}, {2, 0, 750}}},
      // Pattern 0 is played at orders 0 and 3: the second time in beats of 24 ticks.
      {"a pattern played twice at different speeds", {{0, 0, 0}, {3, 0, 850}, {4, 0, 1236}}},
  };
  for (const Case& c : cases) {
    Module m = breakingModule();
    EXPECT_THROW(fitToTicks(m, c.cues), std::invalid_argument) << c.what;
  }
}

TEST(Timing, AGlobalCommandTakesAFreeColumnOrIsRefused) {
  Pattern p;
  p.rows[4][1] = {0, -1, kSetVolume, 0x20};
  p.rows[4][0] = {0, -1, kVibrato, 0x42};
  placeGlobal(p, 4, kSetSpeed, 7);
  EXPECT_EQ(p.rows[4][3].effect, kSetSpeed);
  EXPECT_EQ(p.rows[4][3].param, 7);
  placeGlobal(p, 4, kPatternBreak, 0);
  EXPECT_EQ(p.rows[4][2].effect, kPatternBreak);
  EXPECT_THROW(placeGlobal(p, 4, kSetSpeed, 6), std::invalid_argument);
}

}  // namespace
}  // namespace music
