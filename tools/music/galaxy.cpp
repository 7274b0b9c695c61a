// The composition, laid on the pictures' timeline: a title that swells and strikes, a groove that
// grows under the names, a build-up, five six-bar sections, a calm break, the finale and an outro.
//
// Key of A minor at 120 beats a minute, four rows a beat, a bar of sixteen rows lasting 2 s. The
// theme runs over Am F C G, a chord a bar; the break over Dm Am F E. Sections are patterns of whole
// beats, cut short with a pattern break where a part of the pictures is shorter than four bars; the
// row speeds that put every section's first row on its tick are set last (timing.h).
// Channels (Amiga panning left, right, right, left): bass, drums, chords (pad or arpeggio), lead.
#include "tools/music/galaxy.h"

#include <string>
#include <vector>

#include "tools/music/score.h"
#include "tools/music/synth.h"
#include "tools/music/timing.h"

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
constexpr const char* kBassDrive = "R . R - O . R - R . R - O . F -";
constexpr const char* kBassBounce = "R . O - R . O - R R O - R . F O";
constexpr const char* kBassEighths = "R . R . R . R . R . R . O . R .";

const Chord kEm{"E4", true, "E2", "E3", "B2", "E5"};
const Progression kTurn = {&kF, &kG};      // back to Am
const Progression kToBreak = {&kDm, &kE};  // the dominant, before the break and before the finale
const Progression kBridge = {&kF, &kG, &kEm, &kAm};

// The plucked echo figure of the title and the outro, per chord: each note comes back softer three rows on.
const char* echoFigure(const Chord& chord) {
  if (&chord == &kAm) return "E5:34 . . E5:14 . . C5:30 . . C5:12 . . A4:28 . A4:10 .";
  if (&chord == &kF) return "F5:34 . . F5:14 . . C5:30 . . C5:12 . . A4:28 . A4:10 .";
  if (&chord == &kC) return "E5:34 . . E5:14 . . G5:30 . . G5:12 . . C5:28 . C5:10 .";
  if (&chord == &kE) return "G#5:34 . . G#5:14 . . E5:30 . . E5:12 . . B4:28 . B4:10 .";
  return "D5:34 . . D5:14 . . B4:30 . . B4:12 . . G4:28 . G4:10 .";
}

// Broken chords: up and down the chord in eighths, the off-beats softer.
const char* brokenChord(const Chord& chord) {
  if (&chord == &kAm) return "A4:32 . C5:22 . E5:30 . A5:22 . E5:30 . C5:22 . E5:30 . A5:22 .";
  if (&chord == &kF) return "F4:32 . A4:22 . C5:30 . F5:22 . C5:30 . A4:22 . C5:30 . F5:22 .";
  if (&chord == &kC) return "G4:32 . C5:22 . E5:30 . G5:22 . E5:30 . C5:22 . E5:30 . G5:22 .";
  if (&chord == &kDm) return "D5:32 . F5:22 . A5:30 . D5:22 . F5:30 . A5:22 . D5:30 . F5:22 .";
  if (&chord == &kE) return "E5:32 . G#5:22 . B5:30 . E5:22 . G#5:30 . B5:22 . E5:30 . G#5:22 .";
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

int bars(const Progression& chords) { return static_cast<int>(chords.size()); }

void bassLine(Pattern& p, const Progression& chords, const char* rhythm) {
  for (int bar = 0; bar < bars(chords); ++bar) placeLine(p, kBassCh, kBassPart, bar * kBarRows, bassBar(rhythm, *chords[bar]));
}

void padChord(Pattern& p, int row, const Chord& c, int volume) {
  placeLine(p, kChordCh, c.minor ? kPadMinorPart : kPadMajorPart, row, std::string(c.pad) + ":" + std::to_string(volume));
}

void padLine(Pattern& p, const Progression& chords, int volume) {
  for (int bar = 0; bar < bars(chords); ++bar) padChord(p, bar * kBarRows, *chords[bar], volume);
}

// A chord as the tracker arpeggio over one bar: root, third and fifth a tick each, struck on the `rhythm` rows.
void arpBar(Pattern& p, int bar, const Chord& c, const std::vector<int>& rhythm) {
  for (int row : rhythm) placeLine(p, kChordCh, kPluckPart, bar * kBarRows + row, c.arp);
  for (int row = 0; row < kBarRows; ++row) setEffect(p, bar * kBarRows + row, kChordCh, kArpeggio, c.minor ? 0x37 : 0x47);
}

void arpLine(Pattern& p, const Progression& chords, const std::vector<int>& rhythm) {
  for (int bar = 0; bar < bars(chords); ++bar) arpBar(p, bar, *chords[bar], rhythm);
}

void drumBars(Pattern& p, const std::vector<const char*>& drumBars) {
  for (int bar = 0; bar < static_cast<int>(drumBars.size()); ++bar) placeDrums(p, kDrumCh, kKit, bar * kBarRows, drumBars[bar]);
}

void leadLine(Pattern& p, const Instrument& part, const std::vector<const char*>& melody) {
  for (int bar = 0; bar < static_cast<int>(melody.size()); ++bar) placeLine(p, kLeadCh, part, bar * kBarRows, melody[bar]);
}

void echoLine(Pattern& p, const Progression& chords) {
  for (int bar = 0; bar < bars(chords); ++bar) placeLine(p, kLeadCh, kPluckPart, bar * kBarRows, echoFigure(*chords[bar]));
}

void brokenChords(Pattern& p, const Progression& chords) {
  for (int bar = 0; bar < bars(chords); ++bar) placeLine(p, kLeadCh, kPluckPart, bar * kBarRows, brokenChord(*chords[bar]));
}

// A snare roll in sixteenths over one bar from `row`, swelling from `from` to `to`.
void snareRoll(Pattern& p, int row, int from, int to) {
  std::string roll;
  for (int i = 0; i < kBarRows; ++i) roll += "C3:" + std::to_string(from + (to - from) * i / (kBarRows - 1)) + " ";
  placeLine(p, kDrumCh, kSnarePart, row, roll);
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

// A pattern of fewer than four bars ends with a break to the next one's first row.
Pattern endAfterBars(Pattern p, int barCount) {
  placeGlobal(p, barCount * kBarRows - 1, kPatternBreak, 0);
  return p;
}

const std::vector<int> kArpTresillo = {0, 3, 6, 8, 11, 14};
const std::vector<int> kArpEighths = {0, 2, 4, 6, 8, 10, 12, 14};

constexpr const char* kGroove = "K.H.S.HhK.K.S.Hh";
constexpr const char* kGrooveOpen = "K.HhS.HhK.KhS.HO";
constexpr const char* kFill = "K.H.S.HhK.SsSSSS";
constexpr const char* kFourFloor = "K.h.K.h.K.h.K.hh";
constexpr const char* kTicks = "..h...h...h...hh";
constexpr const char* kCrash = "O.H.S.HhK.K.S.Hh";  // a section's first bar, opened by the open hat

struct Style {
  const char* bass;
  const std::vector<int>* arps;  // or none: the pad holds the chords
  const char* groove;
  const char* lastBar;  // the drums of the pattern's last bar
};

const Style kFirst{kBassDrive, &kArpTresillo, kGroove, kGroove};
const Style kFirstEnd{kBassDrive, &kArpTresillo, kGroove, kFill};
const Style kPadded{kBassDrive, nullptr, kGroove, kFill};
const Style kLast{kBassBounce, &kArpEighths, kGrooveOpen, kGrooveOpen};
const Style kLastEnd{kBassBounce, &kArpEighths, kGrooveOpen, kFill};

// The band over `chords` with the lead singing `melody`; a section's opening bar may strike the open hat.
Pattern groove(const Progression& chords, const std::vector<const char*>& melody, const Style& style, bool opening) {
  Pattern p;
  bassLine(p, chords, style.bass);
  if (style.arps != nullptr) {
    arpLine(p, chords, *style.arps);
  } else {
    padLine(p, chords, 32);
  }
  std::vector<const char*> drums(chords.size(), style.groove);
  drums.back() = style.lastBar;
  if (opening) drums.front() = kCrash;
  drumBars(p, drums);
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
// The bridge over F G Em Am: the theme's rhythm climbing a step a bar.
const std::vector<const char*> kMelodyC = {
    "C5 . . . A4 . C5 . F5 . . . E5 . C5 .", "D5 . . . B4 . D5 . G5 . . . F5 . D5 .",
    "E5 . . . B4 . E5 . G5 . . . A5 . G5 .", "E5 . . . . . . . C5 . . . A4 . . ."};
// Two-bar tags that close the six-bar sections.
const std::vector<const char*> kTagTurn = {"A4 . . . C5 . F5 . . . E5 . C5 . . .", "D5 . . . . . . . B4 . . . G4 . B4 ."};
const std::vector<const char*> kTagTurnHigh = {"C5 . . . F5 . A5 . . . G5 . F5 . . .", "G5 . . . . . . . D5 . . . B4 . D5 ."};
const std::vector<const char*> kTagDominant = {"F5 . . . E5 . D5 . . . C5 . D5 . . .", "E5 . . . . . . . B4 . . . G#4 . B4 ."};

// The title: the pad rises out of silence under the fading picture, the echo figure over Am and F,
// then half a bar of the dominant with a swelling snare that leads into the logo's strike.
Pattern fadeIn() {
  Pattern p;
  padChord(p, 0, kAm, 4);
  for (int row = 1; row < kBarRows; row += 2) setEffect(p, row, kChordCh, kVolumeSlide, 0x10);
  padChord(p, kBarRows, kF, 42);
  padChord(p, 2 * kBarRows, kE, 44);
  echoLine(p, {&kAm, &kF});
  placeLine(p, kLeadCh, kPluckPart, 2 * kBarRows, "G#5:30 . . G#5:12 . . B5:26 .");
  placeLine(p, kBassCh, kBassPart, kBarRows, "F2:24");
  placeLine(p, kBassCh, kBassPart, 2 * kBarRows, "E2:34");
  placeLine(p, kDrumCh, kSnarePart, 2 * kBarRows + 1, "C3:8 C3:12 C3:18 C3:24 C3:30 C3:38 C3:46");
  placeGlobal(p, 2 * kBarRows + 7, kPatternBreak, 0);
  return p;
}

// The logo stands still for two beats: a strike of the whole band on Am, and its echo.
Pattern logoStrike() {
  Pattern p;
  padChord(p, 0, kAm, 48);
  placeLine(p, kBassCh, kBassPart, 0, "A2 . . . . . . A2:30");
  placeDrums(p, kDrumCh, kKit, 0, "K.O...h.");
  placeLine(p, kLeadCh, kLeadPart, 0, "E5:44 . . . . . . .");
  placeGlobal(p, 7, kPatternBreak, 0);
  return p;
}

// The logo parts in two and slides away over F and G: eighths in the bass, broken chords, the
// hats and then the kick coming in.
Pattern logoSlide() {
  Pattern p;
  const Progression chords = {&kF, &kG};
  padLine(p, chords, 30);
  bassLine(p, chords, kBassEighths);
  brokenChords(p, chords);
  drumBars(p, {"h.h.h.h.h.h.hhhh", kFourFloor});
  return endAfterBars(p, 2);
}

// Only the water is left: a bar on the dominant, the snare swelling into the entrance of the objects.
Pattern waterBar() {
  Pattern p;
  padChord(p, 0, kE, 40);
  placeLine(p, kBassCh, kBassPart, 0, "E2 . . . . . . . E3 . . . B2 . . .");
  snareRoll(p, 0, 10, 52);
  leadLine(p, kLeadPart, {"B4:34 . . . D5 . . . E5 . . . G#5 . . ."});
  return endAfterBars(p, 1);
}

// The objects glide in with the names: the groove starts on Am and G under the pad, the lead holding
// long notes. The arpeggios wait for the build-up.
Pattern entrance() {
  Pattern p;
  const Progression chords = {&kAm, &kG};
  bassLine(p, chords, kBassDrive);
  padLine(p, chords, 30);
  drumBars(p, {"O.h.S.h.K.h.S.hh", kFill});
  leadLine(p, kLeadPart, {"E5:36 . . . . . . . . . . . . . . .", "D5 . . . . . . . B4 . . . . . . ."});
  vibratoOnLongNotes(p, kLeadCh, 6, 0x32);
  return endAfterBars(p, 2);
}

// The build-up: the kick alone under sparse arpeggios, then four on the floor and eighth arpeggios,
// the theme's second line over it; the last bar is a snare roll swelling to full and a lead that
// slides up a fifth.
Pattern buildUp() {
  Pattern p;
  for (int bar = 0; bar < 4; ++bar) arpBar(p, bar, *kTheme[static_cast<std::size_t>(bar)], bar < 2 ? kArpTresillo : kArpEighths);
  bassLine(p, kTheme, kBassEighths);
  drumBars(p, {"K...K...K...K...", "K...K...K...K.hh", "K.h.K.hSK.h.KShS"});
  snareRoll(p, 3 * kBarRows, 16, 60);
  leadLine(p, kLeadPart, {kMelodyA2[0], kMelodyA2[1], kMelodyA2[2], "A4:44 . . . . . . . . . . . . . . ."});
  for (int row = 3 * kBarRows + 1; row < kRows; ++row) setEffect(p, row, kLeadCh, kPortaUp, 0x01);
  vibratoOnLongNotes(p, kLeadCh, 6, 0x32);
  return p;
}

// The break, under the calm water: drums fall away to a soft tick, the pad and the bass hold Dm Am F E
// quietly and the lead sings slowly over them.
Pattern breakDown() {
  Pattern p;
  padLine(p, kBreak, 24);
  for (int bar = 0; bar < 4; ++bar) placeLine(p, kBassCh, kBassPart, bar * kBarRows, std::string(kBreak[static_cast<std::size_t>(bar)]->root) + ":26");
  drumBars(p, {"....h.......h...", "....h.......h...", "....h.......h...", "....h...h...h.h."});
  leadLine(p, kLeadPart, {"F5:28 . . . . . . . E5:28 . . . D5:28 . . .", "E5:28 . . . . . . . . . . . C5:28 . . .",
                          "A4:28 . . . C5:28 . . . F5:28 . . . E5:28 . . .", "E5:28 . . . . . . . D5:28 . . . B4:28 . G#4:28 ."});
  vibratoOnLongNotes(p, kLeadCh, 6, 0x32);
  return p;
}

// The way back: a four-to-the-floor kick, arpeggios, a snare roll that swells and a rising lead.
Pattern buildBack() {
  Pattern p;
  arpLine(p, kToBreak, kArpEighths);
  bassLine(p, kToBreak, kBassEighths);
  drumBars(p, {"K...K...K...K.hh"});
  snareRoll(p, kBarRows, 20, 62);
  leadLine(p, kLeadPart, {"D5:40 . . . F5 . . . A5 . . . G5 . F5 .", "B4 . . . . . . . . . . . . . . ."});
  for (int row = kBarRows + 1; row < 2 * kBarRows; ++row) setEffect(p, row, kLeadCh, kPortaUp, 0x01);
  vibratoOnLongNotes(p, kLeadCh, 6, 0x32);
  return endAfterBars(p, 2);
}

// The end picture: the echo figure over the theme, then the band thins out to pad and bass, and the
// song starts again from its quiet beginning on the same Am.
Pattern outro() {
  Pattern p;
  arpLine(p, kTheme, kArpTresillo);
  bassLine(p, kTheme, kBassDrive);
  drumBars(p, {kCrash, "K.H.S.H.K.H.S.H.", "K.H.S.H.K.H.S.H.", "K.H.S.H.K.H.S.HO"});
  echoLine(p, kTheme);
  return p;
}

Pattern fadeOut() {
  Pattern p;
  const int volumes[4] = {40, 34, 28, 22};
  for (int bar = 0; bar < 4; ++bar) padChord(p, bar * kBarRows, *kTheme[static_cast<std::size_t>(bar)], volumes[bar]);
  bassLine(p, kTheme, kBassHeld);
  drumBars(p, {kTicks, kTicks, "..h...h.........", "................"});
  echoLine(p, {&kAm, &kF});
  for (int row = 3 * kBarRows + 4; row < kRows - 1; ++row) setEffect(p, row, kBassCh, kVolumeSlide, 0x01);
  placeGlobal(p, kRows - 1, kPositionJump, 0);
  return p;
}

// A part of the song: its patterns, played in turn, and the tick of the pictures' timeline (20 ms
// each, from the first frame) on which its first row must start.
struct Section {
  std::vector<Pattern> patterns;
  int tick;
  std::vector<Cue> inner;  // further rows on a tick; `order` counts from the section's first pattern
};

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

  // The pictures change on these ticks of a run at one frame tick a frame: the title fades in for
  // 255 ticks, stands for 49 and slides away for 200; the water alone lasts 100; the objects glide
  // in for 200 while the names begin, which change every 200 ticks (at 804, 1004, 1204 and 1404);
  // the next two scenes last 399 and 400, the five after them 599 each (the first after its
  // one-frame clearing), the last 999, and the end picture stays. Where two changes fall a frame or
  // two apart (803 and 804, 1202 and 1204, 1602 and 1603), the section begins on the later one or
  // between them.
  const std::vector<Section> sections = {
      {{fadeIn()}, 0, {}},
      {{logoStrike()}, 255, {}},
      {{logoSlide()}, 304, {}},
      {{waterBar()}, 504, {}},
      {{entrance()}, 604, {}},
      {{groove(kTheme, kMelodyA1, kPadded, false)}, 804, {{0, 32, 1004}}},
      {{buildUp()}, 1203, {{0, 32, 1404}}},
      {{groove(kTheme, kMelodyA1, kFirst, true), endAfterBars(groove(kTurn, kTagTurn, kFirstEnd, false), 2)}, 1603, {}},
      {{groove(kTheme, kMelodyB1, kFirst, true), endAfterBars(groove(kToBreak, kTagDominant, kFirstEnd, false), 2)},
       2202, {}},
      {{groove(kTheme, kMelodyA2, kLast, true), endAfterBars(groove(kTurn, kTagTurnHigh, kLastEnd, false), 2)}, 2801, {}},
      {{groove(kBridge, kMelodyC, kLast, true), endAfterBars(groove(kTurn, kTagTurn, kLastEnd, false), 2)}, 3400, {}},
      {{breakDown(), buildBack()}, 3999, {}},
      {{groove(kTheme, kMelodyA1, kLast, true), groove(kTheme, kMelodyB2, kLast, false),
        endAfterBars(groove(kTurn, kTagTurnHigh, kLastEnd, false), 2)},
       4598, {}},
      {{outro(), fadeOut()}, 5597, {}},
  };
  constexpr int kSongEndTick = 5597 + 800;  // eight bars of outro: 2 min 8 s before the song repeats

  std::vector<Cue> cues;
  for (const Section& section : sections) {
    const int first = static_cast<int>(m.order.size());
    cues.push_back({first, 0, section.tick});
    for (const Cue& cue : section.inner) cues.push_back({first + cue.order, cue.row, cue.tick});
    for (const Pattern& pattern : section.patterns) {
      m.order.push_back(static_cast<std::uint8_t>(m.patterns.size()));
      m.patterns.push_back(pattern);
    }
  }
  cues.push_back({static_cast<int>(m.order.size()), 0, kSongEndTick});
  fitToTicks(m, cues);
  return m;
}

}  // namespace music
