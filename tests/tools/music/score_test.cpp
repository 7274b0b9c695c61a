// The score notation: pitch names to note indices per instrument, line and drum tokens to cells.
#include "tools/music/score.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace music {
namespace {

// The first number is the sample written to the cells, the second the octave in which note 24
// sounds. Notes 0 to 35 therefore span C1 to B3 here and C3 to B5 for kHigh.
constexpr Instrument kLow{5, 3};   // C-3 sounds C3
constexpr Instrument kHigh{6, 5};  // C-3 sounds C5

TEST(Score, NamesPitchesWithinEachInstrumentsOctaves) {
  struct Case {
    Instrument instrument;
    const char* pitch;
    int note;
  };
  const Case cases[] = {
      {kLow, "C3", 24}, {kLow, "C1", 0},   {kLow, "B3", 35}, {kLow, "A2", 21},  {kLow, "C#2", 13},
      {kLow, "E2", 16}, {kHigh, "C5", 24}, {kHigh, "A4", 21}, {kHigh, "G#4", 20}, {kHigh, "B5", 35},
  };
  // G#4 on kHigh is 24 + 12 * (4 - 5) + 8 = 20.
  for (const Case& c : cases) EXPECT_EQ(noteFor(c.instrument, c.pitch), c.note) << c.pitch;

  // C4 and B0 lie one semitone outside kLow's range; the others are malformed: an unknown or
  // lower-case letter, a flat, a missing octave, a trailing digit.
  for (const char* bad : {"C4", "B0", "H3", "C", "Cb3", "c3", "C#", "C33"}) {
    EXPECT_THROW(noteFor(kLow, bad), std::invalid_argument) << bad;
  }
  // B2 is valid on kLow, but here it would come to 24 + 12 * (2 - 5) + 11 = -1, the value that
  // marks a cell without a note.
  EXPECT_THROW(noteFor(kHigh, "B2"), std::invalid_argument);
}

TEST(Score, LinesPlaceOneTokenPerRow) {
  Pattern p;
  // Six tokens fill rows 10 to 15; the bar line takes no row, so B2 lands on 15.
  placeLine(p, 2, kLow, 10, "A2 . - C3:40 ~E3 | B2", 0x0C);
  const auto& r = p.rows;
  EXPECT_EQ(r[10][2].note, 21);
  EXPECT_EQ(r[10][2].sample, 5);
  EXPECT_EQ(r[10][2].effect, 0);
  // A dot leaves its cell empty, while the dash in the next row silences the channel by setting
  // volume 0.
  EXPECT_EQ(r[11][2].note, -1);
  EXPECT_EQ(r[12][2].note, -1);
  EXPECT_EQ(r[12][2].effect, kSetVolume);
  EXPECT_EQ(r[12][2].param, 0);
  EXPECT_EQ(r[13][2].note, 24);
  EXPECT_EQ(r[13][2].effect, kSetVolume);
  // Volumes after the colon are decimal: 40, not 0x40.
  EXPECT_EQ(r[13][2].param, 40);
  // A glide carries no sample number, so the sounding note keeps its volume.
  EXPECT_EQ(r[14][2].note, 28);
  EXPECT_EQ(r[14][2].sample, 0);
  EXPECT_EQ(r[14][2].effect, kTonePorta);
  EXPECT_EQ(r[14][2].param, 0x0C);
  EXPECT_EQ(r[15][2].note, 23);
  // Nothing spills into the other channels or rows.
  for (int row = 0; row < kRows; ++row) {
    for (int ch = 0; ch < kChannels; ++ch) {
      if (ch == 2 && row >= 10 && row <= 15) continue;
      const Cell& c = r[static_cast<std::size_t>(row)][static_cast<std::size_t>(ch)];
      EXPECT_TRUE(c.note == -1 && c.sample == 0 && c.effect == 0 && c.param == 0) << row << "," << ch;
    }
  }
}

TEST(Score, DrumLettersPlayTheirKit) {
  // Letter, sample, note and volume; a volume of -1 writes no effect.
  const std::vector<DrumHit> kit = {{'K', 1, 24, -1}, {'h', 3, 35, 20}};
  Pattern p;
  // The space takes no row, so the second h falls on row 52 and the last K on 53.
  placeDrums(p, 1, kit, 48, "K.h. hK");
  EXPECT_EQ(p.rows[48][1].sample, 1);
  EXPECT_EQ(p.rows[48][1].note, 24);
  EXPECT_EQ(p.rows[48][1].effect, 0);
  EXPECT_EQ(p.rows[49][1].sample, 0);
  EXPECT_EQ(p.rows[50][1].sample, 3);
  EXPECT_EQ(p.rows[50][1].note, 35);
  EXPECT_EQ(p.rows[50][1].effect, kSetVolume);
  EXPECT_EQ(p.rows[50][1].param, 20);
  EXPECT_EQ(p.rows[52][1].sample, 3);
  EXPECT_EQ(p.rows[53][1].sample, 1);
  EXPECT_THROW(placeDrums(p, 1, kit, 0, "K.X."), std::invalid_argument);
}

TEST(Score, RefusesMistakes) {
  Pattern p;
  EXPECT_THROW(placeLine(p, 0, kLow, 62, "A2 . A2"), std::invalid_argument);  // past row 63
  EXPECT_THROW(placeLine(p, 4, kLow, 0, "A2"), std::invalid_argument);        // no fifth channel
  // 64 is the loudest volume a module can hold.
  EXPECT_THROW(placeLine(p, 0, kLow, 0, "A2:65"), std::invalid_argument);
  EXPECT_THROW(placeLine(p, 0, kLow, 0, "A2:x"), std::invalid_argument);
  placeLine(p, 1, kLow, 0, "A2:30");
  // A cell has room for one effect, so the second is refused and the first must survive.
  EXPECT_THROW(setEffect(p, 0, 1, kVibrato, 0x44), std::invalid_argument);  // the volume is already there
  EXPECT_EQ(p.rows[0][1].effect, kSetVolume);
}

}  // namespace
}  // namespace music
