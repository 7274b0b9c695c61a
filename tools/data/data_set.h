// The complete data directory as a list of files, and writing it to disk.
#pragma once

#include <string>
#include <vector>

#include "tools/data/byte_writer.h"
#include "tools/data/objects.h"

namespace datamaker {

struct DataFile {
    std::string name;  // relative to the run directory, e.g. "data/texture01"
    Bytes bytes;
};

// Sizes the demo reads of "data/3danim" and of the texture slots.
constexpr int firstAnimationBytes = 26936;
constexpr int firstAnimationBlocks = 6;
constexpr int numberedAnimationFiles = 10;

// Two-digit family names: "data/texture" + 1 -> "data/texture01".
std::string numberedName(const std::string& stem, int number, const std::string& suffix = "");

// The six big-endian shape blocks of "data/3danim" at file scale, each padded to its share of
// the 26936 bytes (a block may hold more points than its object; the extra points repeat the
// last one).
Bytes firstAnimationFile(const std::vector<MorphShape>& shapes);
// One native little-endian block at final scale (x 40), as the numbered files hold them.
Bytes numberedAnimationFile(const MorphShape& shape);

// Every file of the data directory, in the demo's loading order.
std::vector<DataFile> makeDataSet();

// Writes the files below runDirectory (creating "data"); throws naming the file on failure.
// Existing files are replaced only once every new one is complete, a symlink in a file's place
// is replaced rather than written through, and a directory there stops it before anything is
// written.
void writeDataSet(const std::vector<DataFile>& files, const std::string& runDirectory);

}  // namespace datamaker
