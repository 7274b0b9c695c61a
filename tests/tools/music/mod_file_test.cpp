// The module writer: byte layout of the ProTracker format, a round trip through libopenmpt, and refusals.
#include "tools/music/mod_file.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace music {
namespace {

std::size_t word(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] * 256u + b[at + 1]; }

// Seventeen samples so that a cell can name one above 15, whose number is split over two nibbles.
// Sample 1 loops, sample 2 is a one-shot, the rest are short fillers; three patterns played 2, 0, 2.
Module smallModule() {
  Module m;
  m.title = "asym";
  for (int i = 0; i < 17; ++i) {
    Sample s;
    s.name = "s" + std::to_string(i + 1);
    s.pcm.assign(4 + 2 * static_cast<std::size_t>(i), static_cast<std::int8_t>(i));
    s.volume = 10 + i;
    m.samples.push_back(s);
  }
  m.samples[0].pcm.assign(600, 0);
  for (std::size_t i = 0; i < 600; ++i) m.samples[0].pcm[i] = static_cast<std::int8_t>(i % 200 - 100);
  m.samples[0].finetune = -1;
  m.samples[0].loopStart = 200;
  m.samples[0].loopLength = 400;
  m.samples[1].pcm = {0, 0, 50, -50, 25, -25};
  m.patterns.resize(3);
  for (int n = 0; n < kNoteCount; ++n) m.patterns[0].rows[static_cast<std::size_t>(n)][0] = {1, n, 0, 0};
  m.patterns[2].rows[5][3] = {17, 21, kSetVolume, 0x20};
  m.patterns[2].rows[63][1] = {2, -1, kPatternBreak, 0x00};
  m.order = {2, 0, 2};
  return m;
}

TEST(ModWriter, LaysOutHeaderPatternsAndSamples) {
  const Module m = smallModule();
  const std::vector<std::uint8_t> b = writeMod(m);
  std::size_t sampleBytes = 0;
  for (const Sample& s : m.samples) sampleBytes += s.pcm.size();
  ASSERT_EQ(b.size(), 1084u + 3u * 1024u + sampleBytes);

  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "asym");
  for (int i = 4; i < 20; ++i) EXPECT_EQ(b[static_cast<std::size_t>(i)], 0) << i;

  // Sample 1: name, 300 words, finetune -1 as the nibble 0xF, volume, loop from word 100 for 200 words.
  EXPECT_EQ(std::string(b.begin() + 20, b.begin() + 22), "s1");
  EXPECT_EQ(word(b, 42), 300u);
  EXPECT_EQ(b[44], 0x0F);
  EXPECT_EQ(b[45], 10);
  EXPECT_EQ(word(b, 46), 100u);
  EXPECT_EQ(word(b, 48), 200u);
  // Sample 2: a one-shot, stored with loop start 0 and the one-word loop.
  EXPECT_EQ(word(b, 50 + 22), 3u);
  EXPECT_EQ(word(b, 50 + 26), 0u);
  EXPECT_EQ(word(b, 50 + 28), 1u);
  // Slot 31 is empty: nothing but the one-word loop.
  const std::size_t last = 20 + 30 * 30;
  for (std::size_t i = last; i < last + 28; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(word(b, last + 28), 1u);

  EXPECT_EQ(b[950], 3);
  EXPECT_EQ(b[951], 127);
  EXPECT_EQ(b[952], 2);
  EXPECT_EQ(b[953], 0);
  EXPECT_EQ(b[954], 2);
  for (int i = 955; i < 1080; ++i) EXPECT_EQ(b[static_cast<std::size_t>(i)], 0) << i;
  EXPECT_EQ(std::string(b.begin() + 1080, b.begin() + 1084), "M.K.");

  // Pattern 0, row 1, channel 0: sample 1 at C#1, period 808 = 0x328.
  const std::size_t row1 = 1084 + 1 * 16;
  EXPECT_EQ(b[row1], 0x03);
  EXPECT_EQ(b[row1 + 1], 0x28);
  EXPECT_EQ(b[row1 + 2], 0x10);
  // Pattern 2, row 5, channel 3: sample 17 (0x11) at A-2 (254 = 0x0FE), volume 0x20.
  const std::size_t cell = 1084 + 2 * 1024 + 5 * 16 + 3 * 4;
  EXPECT_EQ(b[cell], 0x10);
  EXPECT_EQ(b[cell + 1], 0xFE);
  EXPECT_EQ(b[cell + 2], 0x1C);
  EXPECT_EQ(b[cell + 3], 0x20);

  // Sample data follows the last pattern, in slot order.
  const std::size_t data = 1084 + 3 * 1024;
  EXPECT_EQ(static_cast<std::int8_t>(b[data + 1]), -99);
  EXPECT_EQ(static_cast<std::int8_t>(b[data + 600 + 2]), 50);
  EXPECT_EQ(static_cast<std::int8_t>(b[data + 600 + 3]), -50);
  EXPECT_EQ(static_cast<std::int8_t>(b.back()), 16);
}

TEST(ModWriter, ReadsBackThroughLibopenmpt) {
  const std::vector<std::uint8_t> b = writeMod(smallModule());
  openmpt_module* mod = openmpt_module_create_from_memory2(b.data(), b.size(), nullptr, nullptr, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr);
  ASSERT_NE(mod, nullptr);
  EXPECT_EQ(openmpt_module_get_num_channels(mod), 4);
  EXPECT_EQ(openmpt_module_get_num_orders(mod), 3);
  EXPECT_EQ(openmpt_module_get_num_patterns(mod), 3);
  EXPECT_EQ(openmpt_module_get_order_pattern(mod, 0), 2);
  EXPECT_EQ(openmpt_module_get_order_pattern(mod, 1), 0);
  const char* name = openmpt_module_get_sample_name(mod, 16);
  EXPECT_STREQ(name, "s17");
  openmpt_free_string(name);

  // Every period of the table is read as the next semitone.
  const int first = openmpt_module_get_pattern_row_channel_command(mod, 0, 0, 0, OPENMPT_MODULE_COMMAND_NOTE);
  for (int n = 1; n < kNoteCount; ++n) {
    EXPECT_EQ(openmpt_module_get_pattern_row_channel_command(mod, 0, n, 0, OPENMPT_MODULE_COMMAND_NOTE), first + n) << n;
  }
  // The split sample number and the effect come back where they were written.
  EXPECT_EQ(openmpt_module_get_pattern_row_channel_command(mod, 2, 5, 3, OPENMPT_MODULE_COMMAND_INSTRUMENT), 17);
  EXPECT_EQ(openmpt_module_get_pattern_row_channel_command(mod, 2, 5, 3, OPENMPT_MODULE_COMMAND_NOTE), first + 21);
  EXPECT_EQ(openmpt_module_get_pattern_row_channel_command(mod, 2, 5, 2, OPENMPT_MODULE_COMMAND_NOTE), 0);
  const char* effect = openmpt_module_format_pattern_row_channel_command(mod, 2, 63, 1, OPENMPT_MODULE_COMMAND_EFFECT);
  EXPECT_STREQ(effect, "D");
  openmpt_free_string(effect);
  openmpt_module_destroy(mod);
}

TEST(ModWriter, RefusesWhatTheFormatCannotHold) {
  const std::vector<std::pair<const char*, std::function<void(Module&)>>> cases = {
      {"odd sample length", [](Module& m) { m.samples[2].pcm.push_back(0); }},
      {"loop past the end", [](Module& m) { m.samples[0].loopStart = 300; }},
      {"odd loop start", [](Module& m) { m.samples[0].loopStart = 201; }},
      {"volume above 64", [](Module& m) { m.samples[3].volume = 65; }},
      {"finetune out of range", [](Module& m) { m.samples[3].finetune = 8; }},
      {"sample too long", [](Module& m) { m.samples[4].pcm.assign(kMaxSampleBytes + 2, 0); }},
      {"32 samples", [](Module& m) { m.samples.resize(32, m.samples[2]); }},
      {"order names a missing pattern", [](Module& m) { m.order.push_back(3); }},
      {"empty order list", [](Module& m) { m.order.clear(); }},
      {"note above B-3", [](Module& m) { m.patterns[0].rows[40][2].note = kNoteCount; }},
      {"missing sample", [](Module& m) { m.patterns[0].rows[40][2].sample = 18; }},
      {"title too long", [](Module& m) { m.title = std::string(21, 'x'); }},
  };
  for (const auto& [what, spoil] : cases) {
    Module m = smallModule();
    spoil(m);
    EXPECT_THROW(writeMod(m), std::invalid_argument) << what;
  }
}

}  // namespace
}  // namespace music
