// The music in step with the pictures: a run at one tick a frame, under the virtual clock, gives the
// moment of every part change and name-frame change; libopenmpt says which row of "galaxy.mod" plays
// then. Each part change must come within 20 ms of a section's first row (a pattern's first row,
// where every break of the song lands), each name-frame change within 20 ms of a beat.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/files.h"
#include "run/demo.h"
#include "tools/capture/capture.h"

namespace {

constexpr double kTolerance = 0.020;
constexpr int kDemoRate = 44100;  // the rate the demo asks of the sound output and the capture renders at
constexpr int kRowsPerBeat = 4;
constexpr float kLastPart = 10.0f;

struct Change {
  std::string what;
  int64_t frame = 0;
  double seconds = 0.0;  // the clock the frame reads
  bool partChange = false;
};

std::string partName(float part) { return std::to_string(static_cast<int>(part)); }

// The demo's start-up and frames from the run directory, as the capture runs them at one tick a
// frame: the frame in which the part or the name sprite's frame changes, and the clock it read.
std::vector<Change> pictureChanges() {
  char startDir[4096];
  if (::getcwd(startDir, sizeof startDir) == nullptr || ::chdir(TUNNEL_RUN_DIR) != 0) {
    ADD_FAILURE() << "cannot enter " << TUNNEL_RUN_DIR;
    return {};
  }
  VirtualClock clock;
  auto demo = std::make_unique<Demo>();
  demo->platform.files = posixFileAccess();
  demo->platform.clock = virtualClockSource(clock);
  // Start-up prints its progress lines on standard output: kept out of this test's table.
  std::fflush(stdout);
  const int savedOutput = ::dup(STDOUT_FILENO);
  const int nowhere = ::open("/dev/null", O_WRONLY);
  ::dup2(nowhere, STDOUT_FILENO);
  startUp(*demo);
  std::fflush(stdout);
  ::dup2(savedOutput, STDOUT_FILENO);
  ::close(savedOutput);
  ::close(nowhere);
  beginFrames(*demo);

  std::vector<Change> changes;
  // Far more frames than the run needs to reach its last part.
  for (int64_t frame = 0; frame < 20000 && demo->sequence.partNumber != kLastPart; ++frame) {
    const float ticks = frame == 0 ? 0.0f : 1.0f;
    advanceClock(clock, ticks);
    const float part = demo->sequence.partNumber;
    const int32_t name = demo->effects.sprite.spriteFrame;
    drawFrame(*demo, ticks);
    const double seconds = static_cast<double>(clock.now) / 1000.0;
    if (demo->sequence.partNumber != part)
      changes.push_back({"part " + partName(part) + " -> " + partName(demo->sequence.partNumber), frame, seconds, true});
    if (demo->effects.sprite.spriteFrame != name)
      changes.push_back({"name " + std::to_string(name) + " -> " + std::to_string(demo->effects.sprite.spriteFrame),
                         frame, seconds, false});
  }
  EXPECT_EQ(demo->sequence.partNumber, kLastPart) << "the run never reached its last part";
  releaseBlocks(*demo);
  releaseMemory(demo->platform, demo->shell.chunkyBuffer);
  demo->shell.chunkyBuffer = nullptr;
  EXPECT_EQ(::chdir(startDir), 0);
  return changes;
}

struct RowStart {
  int order = -1;
  int row = -1;
  double seconds = 0.0;
};

// libopenmpt seeks to the first row that starts after the time it is given.
RowStart firstRowAfter(openmpt_module* mod, double seconds) {
  RowStart at;
  at.seconds = openmpt_module_set_position_seconds(mod, seconds);
  at.order = openmpt_module_get_current_order(mod);
  at.row = openmpt_module_get_current_row(mod);
  return at;
}

TEST(MusicSync, PartChangesStartSectionsAndNameChangesFallOnBeats) {
  const std::vector<Change> changes = pictureChanges();
  ASSERT_FALSE(changes.empty());

  std::ifstream file(std::string(TUNNEL_RUN_DIR) + "/galaxy.mod", std::ios::binary);
  ASSERT_TRUE(file) << "the build did not write galaxy.mod into the run directory";
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(mod, nullptr);
  int16_t frame[2];
  openmpt_module_read_interleaved_stereo(mod, kDemoRate, 1, frame);  // the mixer at the demo's rate

  int nameChanges = 0;
  std::printf("%-14s %6s %9s %6s %4s %10s %10s\n", "change", "frame", "time s", "order", "row", "row at s",
              "offset ms");
  for (const Change& change : changes) {
    nameChanges += change.partChange ? 0 : 1;
    // Rows last 100 ms or more: at most one begins within the tolerance either side of the change.
    const RowStart row = firstRowAfter(mod, change.seconds - kTolerance - 1e-6);
    const bool boundary = change.partChange ? row.row == 0 : row.row % kRowsPerBeat == 0;
    const double offset = change.seconds - row.seconds;
    std::printf("%-14s %6lld %9.3f %6d %4d %10.4f %10.1f\n", change.what.c_str(), static_cast<long long>(change.frame),
                change.seconds, row.order, row.row, row.seconds, std::round(offset * 1e4) / 10.0 + 0.0);
    // Microseconds, so that the library's sum of 20 ms ticks meets the bound it lies on.
    EXPECT_TRUE(boundary && std::llround(std::fabs(offset) * 1e6) <= std::llround(kTolerance * 1e6))
        << change.what << " at " << change.seconds << " s is not within 20 ms of "
        << (change.partChange ? "a section's first row" : "a beat");
  }
  openmpt_module_destroy(mod);
  EXPECT_EQ(nameChanges, 4) << "the name sprite steps through its five frames";
}

}  // namespace
