// The composition: an intro under the logo, a build-up, the theme, a break, the theme again and an outro.
//
// Key of A minor. The theme runs over Am F C G, a chord a bar; the break over Dm Am F E.
// A pattern is four bars of sixteen rows; at speed 6 and 125 BPM a row lasts 0.12 s and a pattern 7.68 s.
// Channels (Amiga panning left, right, right, left): bass, drums, chords (pad or arpeggio), lead.
#include "tools/music/galaxy.h"

#include <string>
#include <vector>

#include "tools/music/score.h"
#include "tools/music/synth.h"

namespace music {
namespace {

enum Slot : std::uint8_t { kKick = 1, kSnare, kHat, kOpenHat, kBass, kLead, kPluck, kPadMinor, kPadMajor };

constexpr Instrument kBassPart{kBass, 3};
constexpr Instrument kLeadPart{kLead, 5};
constexpr Instrument kPluckPart{kPluck, 5};
constexpr Instrument kPadMinorPart{kPadMinor, 4};
constexpr Instrument kPadMajorPart{kPadMajor, 4};
constexpr Instrument kSnarePart{kSnare, 3};

constexpr int kBassCh = 0, kDrumCh = 1, kChordCh = 2, kLeadCh = 3;
constexpr int kBarRows = 16;
constexpr int kDrumNote = 24;  // C-3: kick and snare are rendered at that rate
constexpr int kHatNote = 35;   // B-3: the hats are rendered at its rate, for their top end

const std::vector<DrumHit> kKit = {
    {'K', kKick, kDrumNote, -1}, {'S', kSnare, kDrumNote, -1}, {'s', kSnare, kDrumNote, 18},
    {'H', kHat, kHatNote, 34},   {'h', kHat, kHatNote, 20},    {'O', kOpenHat, kHatNote, 26},
};

// A chord as each part plays it: the pad's root, the bass's root, octave and fifth, the arpeggio's root.
struct Chord {
  const char* pad;
  bool minor;
  const char* root;
  const char* octave;
  const char* fifth;
  const char* arp;
};

const Chord kAm{"A3", true, "A2", "A3", "E3", "A4"};
const Chord kF{"F3", false, "F2", "F3", "C3", "F4"};
const Chord kC{"C4", false, "C2", "C3", "G2", "C5"};
const Chord kG{"G3", false, "G2", "G3", "D3", "G4"};
const Chord kDm{"D4", true, "D2", "D3", "A2", "D5"};
const Chord kE{"E4", false, "E2", "E3", "B2", "E5"};

using Progression = std::vector<const Chord*>;
const Progression kTheme = {&kAm, &kF, &kC, &kG};
const Progression kBreak = {&kDm, &kAm, &kF, &kE};

// Bass rhythms for one bar: R, O and F stand for the chord's root, octave and fifth.
constexpr const char* kBassHeld = "R . . . . . . . . . . . . . . .";
constexpr const char* kBassPulse = "R - R - R - R - R - R - O - R -";
constexpr const char* kBassDrive = "R . R - O . R - R . R - O . F -";
constexpr const char* kBassBounce = "R . O - R . O - R R O - R . F O";
constexpr const char* kBassEighths = "R . R . R . R . R . R . O . R .";

// The plucked echo figure of the intro and outro, per chord: each note comes back softer three rows on.
const char* echoFigure(const Chord& chord) {
  if (&chord == &kAm) return "E5:34 . . E5:14 . . C5:30 . . C5:12 . . A4:28 . A4:10 .";
  if (&chord == &kF) return "F5:34 . . F5:14 . . C5:30 . . C5:12 . . A4:28 . A4:10 .";
  if (&chord == &kC) return "E5:34 . . E5:14 . . G5:30 . . G5:12 . . C5:28 . C5:10 .";
  return "D5:34 . . D5:14 . . B4:30 . . B4:12 . . G4:28 . G4:10 .";
}

// The build-up's broken chords: up and down the chord in eighths, the off-beats softer.
const char* brokenChord(const Chord& chord) {
  if (&chord == &kAm) return "A4:32 . C5:22 . E5:30 . A5:22 . E5:30 . C5:22 . E5:30 . A5:22 .";
  if (&chord == &kF) return "F4:32 . A4:22 . C5:30 . F5:22 . C5:30 . A4:22 . C5:30 . F5:22 .";
  if (&chord == &kC) return "G4:32 . C5:22 . E5:30 . G5:22 . E5:30 . C5:22 . E5:30 . G5:22 .";
  return "G4:32 . B4:22 . D5:30 . G5:22 . D5:30 . B4:22 . D5:30 . G5:22 .";
}

std::string bassBar(const char* rhythm, const Chord& chord) {
  std::string out;
  for (const char* c = rhythm; *c; ++c) {
    switch (*c) {
      case 'R': out += chord.root; break;
      case 'O': out += chord.octave; break;
      case 'F': out += chord.fifth; break;
      default: out += *c;
    }
  }
  return out;
}

void bassLine(Pattern& p, const Progression& chords, const char* rhythm) {
  for (int bar = 0; bar < 4; ++bar) placeLine(p, kBassCh, kBassPart, bar * kBarRows, bassBar(rhythm, *chords[bar]));
}

void padLine(Pattern& p, const Progression& chords, int volume) {
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = *chords[bar];
    placeLine(p, kChordCh, c.minor ? kPadMinorPart : kPadMajorPart, bar * kBarRows,
              std::string(c.pad) + ":" + std::to_string(volume));
  }
}

// Chords as the tracker arpeggio: root, third and fifth a tick each, struck on the `rhythm` rows.
void arpLine(Pattern& p, const Progression& chords, const std::vector<int>& rhythm) {
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = *chords[bar];
    for (int row : rhythm) placeLine(p, kChordCh, kPluckPart, bar * kBarRows + row, c.arp);
    for (int row = 0; row < kBarRows; ++row) setEffect(p, bar * kBarRows + row, kChordCh, kArpeggio, c.minor ? 0x37 : 0x47);
  }
}

void drumBars(Pattern& p, const std::vector<const char*>& bars) {
  for (int bar = 0; bar < static_cast<int>(bars.size()); ++bar) placeDrums(p, kDrumCh, kKit, bar * kBarRows, bars[bar]);
}

void leadLine(Pattern& p, const Instrument& part, const std::vector<const char*>& bars) {
  for (int bar = 0; bar < static_cast<int>(bars.size()); ++bar) placeLine(p, kLeadCh, part, bar * kBarRows, bars[bar]);
}

void echoLine(Pattern& p, const Progression& chords, int bars) {
  for (int bar = 0; bar < bars; ++bar) placeLine(p, kLeadCh, kPluckPart, bar * kBarRows, echoFigure(*chords[bar]));
}

// Notes held for `minRows` or more start to waver after three rows: vibrato on the rows that follow.
void vibratoOnLongNotes(Pattern& p, int channel, int minRows, std::uint8_t param) {
  auto event = [&](int row) {
    const Cell& c = p.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(channel)];
    return c.note >= 0 || c.effect != 0 || c.param != 0;
  };
  for (int row = 0; row < kRows; ++row) {
    const Cell& c = p.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(channel)];
    if (c.note < 0 || c.effect == kTonePorta) continue;
    int next = row + 1;
    while (next < kRows && !event(next)) ++next;
    if (next - row < minRows) continue;
    for (int r = row + 3; r < next; ++r) setEffect(p, r, channel, kVibrato, param);
  }
}

const std::vector<int> kArpTresillo = {0, 3, 6, 8, 11, 14};
const std::vector<int> kArpEighths = {0, 2, 4, 6, 8, 10, 12, 14};

constexpr const char* kGroove = "K.H.S.HhK.K.S.Hh";
constexpr const char* kGrooveOpen = "K.HhS.HhK.KhS.HO";
constexpr const char* kFill = "K.H.S.HhK.SsSSSS";
constexpr const char* kFourFloor = "K.h.K.h.K.h.K.hh";
constexpr const char* kTicks = "..h...h...h...hh";

Pattern intro() {
  Pattern p;
  setEffect(p, 0, kBassCh, kSetSpeed, kSpeed);
  setEffect(p, 0, kDrumCh, kSetSpeed, kTempo);
  // The pad rises out of silence under the fading-in logo.
  placeLine(p, kChordCh, kPadMinorPart, 0, "A3:6");
  for (int row = 1; row <= 7; ++row) setEffect(p, row, kChordCh, kVolumeSlide, 0x10);
  for (int bar = 1; bar < 4; ++bar) {
    const Chord& c = *kTheme[bar];
    placeLine(p, kChordCh, c.minor ? kPadMinorPart : kPadMajorPart, bar * kBarRows, std::string(c.pad) + ":40");
  }
  echoLine(p, kTheme, 4);
  return p;
}

Pattern introWithBass() {
  Pattern p;
  padLine(p, kTheme, 40);
  echoLine(p, kTheme, 4);
  bassLine(p, kTheme, kBassHeld);
  drumBars(p, {kTicks, kTicks, kTicks, kTicks});
  return p;
}

Pattern buildUp() {
  Pattern p;
  padLine(p, kTheme, 34);
  for (int bar = 0; bar < 4; ++bar) placeLine(p, kLeadCh, kPluckPart, bar * kBarRows, brokenChord(*kTheme[bar]));
  bassLine(p, kTheme, kBassPulse);
  drumBars(p, {kFourFloor, kFourFloor, kFourFloor, "K.h.K.h.K.hSK.SS"});
  return p;
}

Pattern buildUpArps() {
  Pattern p;
  arpLine(p, kTheme, kArpTresillo);
  bassLine(p, kTheme, kBassDrive);
  drumBars(p, {kGroove, kGroove, kGroove, kFill});
  // The lead enters with long notes, a foretaste of the theme.
  leadLine(p, kLeadPart, {"E5:36 . . . . . . . . . . . . . . .", "C5 . . . . . . . . . . . . . . .",
                          "E5 . . . . . . . . . . . G5 . . .", "D5 . . . . . . . . . . . ~B4 . . ."});
  vibratoOnLongNotes(p, kLeadCh, 6, 0x32);
  return p;
}

struct ThemeStyle {
  const char* bass;
  const std::vector<int>* arps;
  std::vector<const char*> drums;
};

Pattern theme(const std::vector<const char*>& melody, const ThemeStyle& style) {
  Pattern p;
  bassLine(p, kTheme, style.bass);
  arpLine(p, kTheme, *style.arps);
  drumBars(p, style.drums);
  leadLine(p, kLeadPart, melody);
  vibratoOnLongNotes(p, kLeadCh, 6, 0x42);
  return p;
}

// The theme's question and answer (A), then its higher second half (B).
const std::vector<const char*> kMelodyA1 = {
    "A4 . . . C5 . E5 . . . D5 . C5 . . .", "A4 . . . . . . . F4 . G4 . A4 . . .",
    "G4 . . . E4 . G4 . C5 . . . B4 . C5 .", "D5 . . . . . . . B4 . . . G4 . . ."};
const std::vector<const char*> kMelodyA2 = {
    "A4 . . . C5 . E5 . . . D5 . C5 . . .", "A4 . . . C5 . F5 . . . E5 . D5 . C5 .",
    "E5 . . . D5 . C5 . . . G4 . C5 . D5 .", "B4 . . . . . . . D5 . . . ~E5 . . ."};
const std::vector<const char*> kMelodyB1 = {
    "E5 . . . E5 . A5 . G5 . E5 . . . D5 .", "C5 . . . . . A4 . C5 . D5 . . . C5 .",
    "E5 . . . G5 . . . E5 . D5 . C5 . . .", "D5 . . . . . . . . . . . B4 . D5 ."};
const std::vector<const char*> kMelodyB2 = {
    "E5 . . . E5 . A5 . G5 . E5 . . . G5 .", "A5 . . . G5 . F5 . E5 . . . C5 . . .",
    "D5 . . . E5 . G5 . . . E5 . D5 . C5 .", "B4 . . . . . . . C5 . B4 . G4 . . ."};

// The break: drums fall away, the pad holds Dm Am F E and the lead sings slowly over it.
Pattern breakDown() {
  Pattern p;
  padLine(p, kBreak, 44);
  bassLine(p, kBreak, kBassHeld);
  drumBars(p, {"O...h.......h...", "O...h.......h...", "O...h.......h...", "O...h...h...h.h."});
  leadLine(p, kLeadPart, {"F5:40 . . . . . . . E5 . . . D5 . . .", "E5 . . . . . . . . . . . C5 . . .",
                          "A4 . . . C5 . . . F5 . . . E5 . . .", "E5 . . . . . . . D5 . . . B4 . G#4 ."});
  vibratoOnLongNotes(p, kLeadCh, 6, 0x32);
  return p;
}

// The way back: a four-to-the-floor kick, arpeggios, a snare roll that swells and a rising lead.
Pattern buildBack() {
  Pattern p;
  arpLine(p, kBreak, kArpEighths);
  bassLine(p, kBreak, kBassEighths);
  drumBars(p, {"K...K...K...K...", "K...K...K...K..h", "K.h.K.h.K.h.K.hh"});
  std::string roll;
  for (int i = 0; i < kBarRows; ++i) roll += "C3:" + std::to_string(16 + i * 3) + " ";
  placeLine(p, kDrumCh, kSnarePart, 3 * kBarRows, roll);
  leadLine(p, kLeadPart, {"D5:40 . . . F5 . . . A5 . . . G5 . F5 .", "E5 . . . . . . . C5 . . . A4 . . .",
                          "C5 . . . . . . . F5 . . . E5 . . .", "A4 . . . . . . . . . . . . . . ."});
  for (int row = 3 * kBarRows + 1; row < kRows; ++row) setEffect(p, row, kLeadCh, kPortaUp, 0x01);
  vibratoOnLongNotes(p, kLeadCh, 6, 0x32);
  return p;
}

Pattern outro() {
  Pattern p;
  arpLine(p, kTheme, kArpTresillo);
  bassLine(p, kTheme, kBassDrive);
  drumBars(p, {"K.H.S.H.K.H.S.H.", "K.H.S.H.K.H.S.H.", "K.H.S.H.K.H.S.H.", "K.H.S.H.K.H.S.HO"});
  echoLine(p, kTheme, 4);
  return p;
}

// The last pattern thins out to pad and bass and hands over to the intro, which begins on the same Am.
Pattern fadeOut() {
  Pattern p;
  const int volumes[4] = {40, 34, 28, 22};
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = *kTheme[bar];
    placeLine(p, kChordCh, c.minor ? kPadMinorPart : kPadMajorPart, bar * kBarRows,
              std::string(c.pad) + ":" + std::to_string(volumes[bar]));
  }
  bassLine(p, kTheme, kBassHeld);
  drumBars(p, {kTicks, kTicks, "..h...h.........", "................"});
  echoLine(p, kTheme, 2);
  for (int row = 3 * kBarRows + 4; row < kRows - 1; ++row) setEffect(p, row, kBassCh, kVolumeSlide, 0x01);
  setEffect(p, kRows - 1, kDrumCh, kPositionJump, 0);
  return p;
}

}  // namespace

Module composeGalaxy() {
  Module m;
  m.title = "galaxy";
  m.samples = {makeKick(),  makeSnare(), makeHat(false, kPalClock / kPeriods[kHatNote]),
               makeHat(true, kPalClock / kPeriods[kHatNote]), makeBass(), makeLead(), makePluck(),
               makePad(true), makePad(false)};
  m.samples[kSnare - 1].volume = 56;
  m.samples[kBass - 1].volume = 46;
  m.samples[kLead - 1].volume = 46;
  m.samples[kPluck - 1].volume = 38;

  const ThemeStyle first{kBassDrive, &kArpTresillo, {kGroove, kGroove, kGroove, kGroove}};
  const ThemeStyle firstEnd{kBassDrive, &kArpTresillo, {kGroove, kGroove, kGroove, kFill}};
  const ThemeStyle last{kBassBounce, &kArpEighths, {kGrooveOpen, kGrooveOpen, kGrooveOpen, kGrooveOpen}};
  const ThemeStyle lastEnd{kBassBounce, &kArpEighths, {kGrooveOpen, kGrooveOpen, kGrooveOpen, kFill}};

  m.patterns = {
      intro(),                          // 0
      introWithBass(),                  // 1
      buildUp(),                        // 2
      buildUpArps(),                    // 3
      theme(kMelodyA1, first),          // 4
      theme(kMelodyA2, first),          // 5
      theme(kMelodyB1, first),          // 6
      theme(kMelodyB2, firstEnd),       // 7
      breakDown(),                      // 8
      buildBack(),                      // 9
      theme(kMelodyA1, last),           // 10
      theme(kMelodyA2, last),           // 11
      theme(kMelodyB1, last),           // 12
      theme(kMelodyB2, lastEnd),        // 13
      outro(),                          // 14
      fadeOut(),                        // 15
  };
  m.order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 4, 5, 14, 15};
  return m;
}

}  // namespace music
