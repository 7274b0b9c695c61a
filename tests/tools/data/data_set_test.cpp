// The file table helpers: numbered names, the animation files and writing the directory.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "tools/data/data_set.h"

namespace {

using namespace datamaker;
namespace fs = std::filesystem;

// The first byte is the highest: 00 00 01 02 gives 258. The casts come before the shifts so that a
// high byte is not shifted into the sign of an int, and at() throws on a short file instead of
// reading past its end.
uint32_t big32(const Bytes& b, size_t at) {
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}
// The same four bytes with the lowest first: 02 01 00 00 gives 258.
uint32_t little32(const Bytes& b, size_t at) {
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 | uint32_t(b.at(at + 3)) << 24;
}
// Copies the bit pattern instead of converting the number, so the comparisons below are exact.
float asFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Six shapes of different, small sizes whose points tell their shape and index apart.
std::vector<MorphShape> smallShapes() {
    std::vector<MorphShape> shapes;
    // The sizes differ within the second group too, so a reader that assumes one common count
    // loses its place in the file.
    const int sizes[6] = {5, 5, 5, 2, 3, 2};
    for (int s = 0; s < 6; ++s) {
        MorphShape shape{s < 3 ? 0 : 1, {}};
        // Shape 4, point 2 becomes (4.5, -2, 42): x tells the shape, y the index and z both, so a
        // swapped point or axis shows.
        for (int j = 0; j < sizes[s]; ++j) shape.points.push_back({float(s) + 0.5f, -float(j), float(s * 10 + j)});
        shapes.push_back(shape);
    }
    return shapes;
}

TEST(NumberedNames, RunFromOneToTwentyNineWithTwoDigits) {
    const std::pair<int, const char*> cases[] = {{1, "data/f01"}, {9, "data/f09"}, {10, "data/f10"}, {29, "data/f29"}};
    for (const auto& [number, name] : cases) EXPECT_EQ(numberedName("data/f", number), name);
    EXPECT_EQ(numberedName("data/3dobjekt", 7, ".lwob"), "data/3dobjekt07.lwob");
}

TEST(FirstAnimationFile, FillsItsBytesWithSixBigEndianBlocksThatHoldTheirShapes) {
    std::vector<MorphShape> shapes = smallShapes();
    Bytes file = firstAnimationFile(shapes);
    // The length is a fixed total that does not depend on the shapes, so the blocks have to be
    // padded to reach it.
    ASSERT_EQ(file.size(), size_t(firstAnimationBytes));
    size_t at = 0;
    for (int s = 0; s < 6; ++s) {
        int32_t count = int32_t(big32(file, at));
        // Stops the test here because count drives the loop below; a block may hold more points
        // than its shape but never fewer.
        ASSERT_GE(count, int32_t(shapes[s].points.size())) << s;
        for (int j = 0; j < count; ++j) {
            // Points past the shape's own repeat its last one.
            const Vec3& p = shapes[s].points[std::min(size_t(j), shapes[s].points.size() - 1)];
            // A block is a 4-byte count and then four floats per point, so point 2 of the first
            // block starts at byte 4 + 32 = 36.
            size_t point = at + 4 + 16 * size_t(j);
            EXPECT_EQ(asFloat(big32(file, point)), p.x);
            EXPECT_EQ(asFloat(big32(file, point + 4)), p.y);
            EXPECT_EQ(asFloat(big32(file, point + 8)), p.z);
            EXPECT_EQ(asFloat(big32(file, point + 12)), 0.0f);
        }
        // The next block starts right behind the last point, padding points included.
        at += 4 + 16 * size_t(count);
    }
    // The six blocks must end exactly at the end of the file, with no loose bytes after them.
    EXPECT_EQ(at, file.size());
}

TEST(FirstAnimationFile, RefusesShapesThatDoNotFit) {
    std::vector<MorphShape> shapes = smallShapes();
    // One block of 1700 points alone takes 4 + 16 * 1700 = 27204 bytes, more than the 26936 that
    // the demo's data/3danim has.
    shapes[2].points.resize(1700, {1, 2, 3});
    EXPECT_THROW(firstAnimationFile(shapes), std::runtime_error);
}

TEST(NumberedAnimationFile, HoldsOneLittleEndianBlockAtFinalScale) {
    MorphShape shape = smallShapes()[4];
    Bytes file = numberedAnimationFile(shape);
    // Shape 4 has three points, so the file is 52 bytes: no padding points here, unlike in the
    // first animation file.
    ASSERT_EQ(file.size(), 4 + 16 * shape.points.size());
    EXPECT_EQ(little32(file, 0), shape.points.size());
    for (size_t j = 0; j < shape.points.size(); ++j) {
        // The factor 40 is already in the file, so an x of 4.5 is stored as 180; the first
        // animation file holds its points unscaled.
        EXPECT_EQ(asFloat(little32(file, 4 + 16 * j)), shape.points[j].x * 40.0f);
        EXPECT_EQ(asFloat(little32(file, 4 + 16 * j + 4)), shape.points[j].y * 40.0f);
        EXPECT_EQ(asFloat(little32(file, 4 + 16 * j + 8)), shape.points[j].z * 40.0f);
    }
}

// The directory is only named and cleared here, not created, so a test that does not make it
// relies on writeDataSet to do so.
class WrittenDirectory : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. An earlier process
        // may have had the same id, hence the removal before the test.
        root_ = fs::temp_directory_path() / ("tunnel-data-write-" + std::to_string(getpid()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(WrittenDirectory, HoldsExactlyTheFilesGiven) {
    std::vector<DataFile> files = {{"data/one", {1, 2, 3}}, {"data/empty", {}}, {"data/two", {9, 8}}};
    writeDataSet(files, root_.string());
    for (const DataFile& f : files) {
        std::ifstream in(root_ / f.name, std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        Bytes read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(read, f.bytes) << f.name;
    }
    // Exactly the three given files: a temporary left in the folder would make it four.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "data"), fs::directory_iterator()), 3);
    // Written again over itself, it stays the same.
    writeDataSet(files, root_.string());
    EXPECT_EQ(fs::file_size(root_ / "data/one"), 3u);
}

TEST_F(WrittenDirectory, NamesThePathItCannotWrite) {
    fs::create_directories(root_);
    // A plain file holds the name "data", so no directory can be made there and data/one has
    // nowhere to go.
    std::ofstream(root_ / "data") << "a file where the directory should be";
    try {
        writeDataSet({{"data/one", {1}}}, root_.string());
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // The message must contain the path of "data"; a longer path below it, such as that of
        // data/one, also passes.
        EXPECT_NE(std::string(error.what()).find((root_ / "data").string()), std::string::npos) << error.what();
    }
}

TEST_F(WrittenDirectory, NeverWritesThroughALinkOrOverAFileItDidNotMake) {
    const std::vector<DataFile> files = {{"data/one", {1, 2, 3}}, {"data/two", {9, 8}}};
    fs::create_directories(root_ / "data");
    std::ofstream(root_ / "victim") << "kept";
    // Names a writer might use for its temporaries, held by the user's own file and link.
    std::ofstream(root_ / "data/one.part") << "the user's";
    fs::create_symlink(root_ / "victim", root_ / "data/two.part");
    // A data file that is a link: the link is replaced, the file it pointed to stays.
    fs::create_symlink(root_ / "victim", root_ / "data/two");
    writeDataSet(files, root_.string());

    std::ifstream userFile(root_ / "data/one.part");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(userFile), {}), "the user's");
    std::ifstream victim(root_ / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "kept");
    // Looks at the entry itself, without following a link, so data/two must have stopped being
    // one.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root_ / "data/two")));
    EXPECT_EQ(fs::file_size(root_ / "data/two"), 2u);
    // The two data files and the user's two .part entries; a fifth would be a leftover temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "data"), fs::directory_iterator()), 4);
}

TEST_F(WrittenDirectory, AFailureReplacesNothingAndLeavesNothingBehind) {
    const std::vector<DataFile> old = {{"data/one", {1}}, {"data/two", {2}}, {"data/three", {3}}};
    // The old files are one byte long and the new ones two, so the size alone tells which version
    // is in place afterwards.
    writeDataSet(old, root_.string());
    // The last target is a directory: the set cannot be completed.
    fs::remove(root_ / "data/three");
    fs::create_directory(root_ / "data/three");
    try {
        // The target that fails is the last one: a writer that finished one file at a time would
        // already have replaced the first two.
        writeDataSet({{"data/one", {7, 7}}, {"data/two", {7, 7}}, {"data/three", {7, 7}}}, root_.string());
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find((root_ / "data/three").string()), std::string::npos) << error.what();
    }
    EXPECT_EQ(fs::file_size(root_ / "data/one"), 1u);
    EXPECT_EQ(fs::file_size(root_ / "data/two"), 1u);
    // Files one and two and the directory three, with no temporary beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "data"), fs::directory_iterator()), 3);
}

}  // namespace
