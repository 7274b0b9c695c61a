// The finished module as a listener gets it: loaded and rendered by libopenmpt at 44.1 kHz and measured.
#include "tools/music/galaxy.h"
#include "tools/music/timing.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace music {
namespace {

constexpr int kRate = 44100;

// Messages are kept here because a C callback has no way to fail the test itself; the test turns
// each line into a failure once loading is over.
struct Log {
  std::vector<std::string> lines;
};

// `user` is the Log address that load() registered. The text is copied into a string, so nothing
// depends on how long the library keeps `message`.
void recordLog(const char* message, void* user) { static_cast<Log*>(user)->lines.emplace_back(message); }

// The module holds on to the address of `log`, so the Log must outlive it. The caller destroys the
// returned module.
openmpt_module* load(const std::vector<std::uint8_t>& bytes, Log& log) {
  return openmpt_module_create_from_memory2(bytes.data(), bytes.size(), recordLog, &log, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
}

// Full scale 1.0 gives 0 and 0.001 gives -60. Zero gives minus infinity, so an entirely silent
// render fails the lower RMS bound.
double dbfs(double amplitude) { return 20.0 * std::log10(amplitude); }

class Galaxy : public ::testing::Test {
 protected:
  // Composed once for the suite; the tests share these bytes and must only read them.
  static void SetUpTestSuite() { bytes_ = new std::vector<std::uint8_t>(writeMod(composeGalaxy())); }
  static void TearDownTestSuite() { delete bytes_; }
  static std::vector<std::uint8_t>* bytes_;
};
std::vector<std::uint8_t>* Galaxy::bytes_ = nullptr;

TEST_F(Galaxy, LoadsWithNothingInTheLog) {
  Log log;
  openmpt_module* mod = load(*bytes_, log);
  ASSERT_NE(mod, nullptr);
  for (const std::string& line : log.lines) ADD_FAILURE() << "libopenmpt: " << line;
  const char* type = openmpt_module_get_metadata(mod, "type");
  EXPECT_STREQ(type, "mod");
  // The string belongs to the caller and goes back through the library's own free function, after
  // the comparison has used it.
  openmpt_free_string(type);
  EXPECT_EQ(openmpt_module_get_num_channels(mod), 4);
  // The tempo whose tick lasts 20 ms, and a first row of six ticks.
  EXPECT_EQ(openmpt_module_get_current_tempo(mod), kTickTempo);
  EXPECT_EQ(openmpt_module_get_current_speed(mod), 6);
  openmpt_module_destroy(mod);
}

// The whole song and ten seconds of its second time round, so that the join is heard too.
TEST_F(Galaxy, MeasuresAsMusicShould) {
  Log log;
  openmpt_module* mod = load(*bytes_, log);
  ASSERT_NE(mod, nullptr);
  const double duration = openmpt_module_get_duration_seconds(mod);
  EXPECT_GE(duration, 120.0);
  // One repeat means two passes. With the default of none, reading would return 0 frames at the
  // song's end and the assertion in the loop would fail.
  openmpt_module_set_repeat_count(mod, 1);

  const std::size_t songFrames = static_cast<std::size_t>(duration * kRate);
  const std::size_t totalFrames = songFrames + 10 * kRate;
  const std::size_t blockFrames = kRate / 20;  // 50 ms
  std::vector<float> block(2 * blockFrames);
  double peak = 0.0, sumSquares = 0.0;
  std::size_t frames = 0, silentFrames = 0, longestSilence = 0;
  while (frames < totalFrames) {
    const std::size_t got = openmpt_module_read_interleaved_float_stereo(mod, kRate, blockFrames, block.data());
    ASSERT_GT(got, 0u) << "the song stopped instead of starting again, at " << frames / kRate << " s";
    double blockPeak = 0.0;
    for (std::size_t i = 0; i < 2 * got; ++i) {
      const double v = block[i];
      blockPeak = std::max(blockPeak, std::fabs(v));
      // `i` counts interleaved samples, so i / 2 is the frame within the block. A block straddling
      // the join adds only its first-pass part, matching the divisor of the RMS below.
      if (frames + i / 2 < songFrames) sumSquares += v * v;
    }
    peak = std::max(peak, blockPeak);
    // Silence is counted in whole blocks and runs on across the join; one louder sample resets it.
    // Eighty full silent blocks make 80 * 2205 = 176400 frames, exactly the four seconds still
    // accepted.
    silentFrames = blockPeak < 0.001 ? silentFrames + got : 0;  // below -60 dBFS
    longestSilence = std::max(longestSilence, silentFrames);
    frames += got;
  }
  openmpt_module_destroy(mod);

  const double rms = std::sqrt(sumSquares / (2.0 * static_cast<double>(songFrames)));
  RecordProperty("duration_s", std::to_string(duration));
  RecordProperty("peak_dbfs", std::to_string(dbfs(peak)));
  RecordProperty("rms_dbfs", std::to_string(dbfs(rms)));
  RecordProperty("longest_silence_s", std::to_string(static_cast<double>(longestSilence) / kRate));
  // As amplitudes, the peak must stay below about 0.966 and the RMS between 0.1 and about 0.25.
  EXPECT_LT(dbfs(peak), -0.3);
  EXPECT_GT(dbfs(rms), -20.0);
  EXPECT_LT(dbfs(rms), -12.0);
  EXPECT_LE(longestSilence, static_cast<std::size_t>(4 * kRate));
}

TEST_F(Galaxy, BuildWritesTheSameBytesEveryTime) {
  // Composing again in the same process shows that no state left by the first call changes the
  // result.
  EXPECT_EQ(writeMod(composeGalaxy()), *bytes_);
  std::ifstream file(std::string(TUNNEL_RUN_DIR) + "/galaxy.mod", std::ios::binary);
  ASSERT_TRUE(file) << "the build did not write galaxy.mod into the run directory";
  // The extra parentheses around the first iterator stop this from being parsed as a function
  // declaration.
  const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, *bytes_);
}

// The tool replaces a "galaxy.mod" symlink with the module instead of writing through it.
TEST_F(Galaxy, TheToolReplacesALinkRatherThanWritingThroughIt) {
  const std::filesystem::path dir = testing::TempDir() + "galaxy-link";
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of the statement, so "kept" is written out before the
  // tool runs.
  std::ofstream(dir / "victim") << "kept";
  std::filesystem::create_symlink(dir / "victim", dir / "galaxy.mod");
  const std::string command = std::string("'") + TUNNEL_MUSIC_PATH + "' '" + dir.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream victim(dir / "victim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "kept");
  // symlink_status looks at the link itself. Following it would find the regular file "victim" and
  // pass even with the link still in place.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / "galaxy.mod")));
  EXPECT_EQ(std::filesystem::file_size(dir / "galaxy.mod"), bytes_->size());
  // create_symlink throws if its path exists, so the directory has to be gone before the next run.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace music
