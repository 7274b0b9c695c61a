// Writes a module as the bytes of a ProTracker "M.K." file: big-endian words, 31 sample headers, 128 orders.
#include "tools/music/mod_file.h"

#include <algorithm>
#include <stdexcept>

namespace music {
namespace {

// Every check ends here, and the exception leaves writeMod before it returns, so a rejected module
// yields no partial file.
[[noreturn]] void fail(const std::string& what) { throw std::invalid_argument("galaxy module: " + what); }

// Writes exactly `width` bytes, zero-padded. Text that fills the field has no terminator, and
// longer text is rejected because it would shift every later field.
void putText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width, const char* what) {
  if (text.size() > width) fail(std::string(what) + " \"" + text + "\" is longer than " + std::to_string(width) + " bytes");
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// Keeps only the low 16 bits. Sample lengths fit because checkSample caps them at 131070 bytes,
// which is 65535 words.
void putWord(std::vector<std::uint8_t>& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void checkSample(const Sample& s, int number) {
  const std::string where = "sample " + std::to_string(number) + " \"" + s.name + "\"";
  // The header counts words, so an odd last byte could not be expressed.
  if (s.pcm.size() % 2 != 0) fail(where + " has an odd length");
  if (s.pcm.size() > kMaxSampleBytes) fail(where + " is longer than 131070 bytes");
  if (s.finetune < -8 || s.finetune > 7) fail(where + " has a finetune outside -8..7");
  if (s.volume < 0 || s.volume > 64) fail(where + " has a volume outside 0..64");
  // A zero loopLength means no loop; loopStart is then neither checked nor written.
  if (s.loopLength != 0) {
    if (s.loopStart % 2 != 0 || s.loopLength % 2 != 0) fail(where + " has a loop not on word boundaries");
    // A stored loop length of one word is the mark for no loop, so a real loop needs at least 4
    // bytes.
    if (s.loopLength < 4) fail(where + " has a loop shorter than two words");
    if (s.loopStart + s.loopLength > s.pcm.size()) fail(where + " has a loop past its end");
  }
}

void putSampleHeader(std::vector<std::uint8_t>& out, const Sample* s) {
  if (!s) {  // an empty slot: no name, no data, the one-word "no loop"
    out.insert(out.end(), kSampleNameBytes + 6, 0);
    putWord(out, 1);
    return;
  }
  putText(out, s->name, kSampleNameBytes, "sample name");
  putWord(out, s->pcm.size() / 2);
  // The low nibble holds the finetune in two's complement: -3 becomes 0x0D.
  out.push_back(static_cast<std::uint8_t>(s->finetune & 0x0F));
  out.push_back(static_cast<std::uint8_t>(s->volume));
  if (s->loopLength != 0) {
    putWord(out, s->loopStart / 2);
    putWord(out, s->loopLength / 2);
  } else {
    putWord(out, 0);
    putWord(out, 1);
  }
}

// Packs a cell into four bytes, with the sample number split around the 12-bit period. Sample
// 0x12, period 0x1AC and effect 0xC with parameter 0x20 give 11 AC 2C 20.
void putCell(std::vector<std::uint8_t>& out, const Cell& c, std::size_t sampleCount, int pattern, int row, int channel) {
  const std::string where =
      "pattern " + std::to_string(pattern) + " row " + std::to_string(row) + " channel " + std::to_string(channel);
  // Sample 0 passes, as it means that the cell names no sample; real numbers count from 1.
  if (c.sample > sampleCount) fail(where + " names sample " + std::to_string(c.sample) + " that does not exist");
  if (c.note >= kNoteCount || c.note < -1) fail(where + " has a note outside C-1..B-3");
  if (c.effect > 0x0F) fail(where + " has an effect number above F");
  const unsigned period = c.note >= 0 ? kPeriods[static_cast<std::size_t>(c.note)] : 0;
  out.push_back(static_cast<std::uint8_t>((c.sample & 0xF0) | (period >> 8)));
  out.push_back(static_cast<std::uint8_t>(period & 0xFF));
  out.push_back(static_cast<std::uint8_t>(((c.sample & 0x0F) << 4) | c.effect));
  out.push_back(c.param);
}

}  // namespace

// Checks the counts, orders and samples before writing, but each cell only as putCell stores it.
// The layout has no offsets, so the order of the writes below is the format itself.
std::vector<std::uint8_t> writeMod(const Module& module) {
  if (module.samples.size() > kSampleSlots) fail("more than 31 samples");
  if (module.order.empty() || module.order.size() > kOrderSlots) fail("order list must hold 1 to 128 entries");
  if (module.patterns.empty() || module.patterns.size() > 64) fail("pattern count must be 1 to 64");
  // This also keeps the pattern loop below within module.patterns, since it runs up to the highest
  // order entry.
  for (std::uint8_t p : module.order) {
    if (p >= module.patterns.size()) fail("order list names pattern " + std::to_string(p) + " that does not exist");
  }
  for (std::size_t i = 0; i < module.samples.size(); ++i) checkSample(module.samples[i], static_cast<int>(i + 1));

  std::vector<std::uint8_t> out;
  putText(out, module.title, kTitleBytes, "title");
  for (int i = 0; i < kSampleSlots; ++i) {
    putSampleHeader(out, i < static_cast<int>(module.samples.size()) ? &module.samples[static_cast<std::size_t>(i)] : nullptr);
  }
  out.push_back(static_cast<std::uint8_t>(module.order.size()));
  out.push_back(127);  // restart byte as ProTracker writes it; players start again at order 0
  // Unused entries are 0, so they cannot raise the highest pattern number that readers look for.
  for (int i = 0; i < kOrderSlots; ++i) {
    out.push_back(i < static_cast<int>(module.order.size()) ? module.order[static_cast<std::size_t>(i)] : 0);
  }
  // Going through std::string leaves out the literal's terminating zero, which would shift all
  // pattern data by a byte.
  for (char c : std::string("M.K.")) out.push_back(static_cast<std::uint8_t>(c));

  // Readers take the pattern count from the highest entry of the whole 128-entry table, so every
  // pattern up to that one is stored and none beyond it.
  const std::size_t stored = *std::max_element(module.order.begin(), module.order.end()) + 1u;
  // Orders 0, 2, 1 store three patterns. Patterns past the highest entry are dropped without their
  // cells being checked.
  for (std::size_t p = 0; p < stored; ++p) {
    for (int row = 0; row < kRows; ++row) {
      for (int ch = 0; ch < kChannels; ++ch) {
        putCell(out, module.patterns[p].rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(ch)],
                module.samples.size(), static_cast<int>(p), row, ch);
      }
    }
  }
  // Sample data follows in header order with no separators; a reader finds each start by adding up
  // the lengths in the headers.
  for (const Sample& s : module.samples) {
    for (std::int8_t v : s.pcm) out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

}  // namespace music
