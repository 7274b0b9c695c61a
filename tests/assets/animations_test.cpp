// The animation bank at the shape table's limit: the blocks the table records, the blocks past it
// that must still be whole, and the zero tail sized by the largest of the four morphing objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "assets/animations.h"
#include "support/captured_output.h"
#include "support/data_fixture.h"

namespace {

struct BankCase {
    const char* name;
    int blocks;                      // shape blocks in the whole bank, the first file's six included
    std::array<int32_t, 5> points;   // point counts of objects 0 to 4; objects 0 to 3 morph
    bool lastBlockCut = false;       // the last numbered file's last block one byte short
};

const BankCase bankCases[] = {
    {"one block short of the table", maxShapeBlocks - 1, {7, 2, 3, 1, 0}},
    {"the table exactly", maxShapeBlocks, {2, 7, 3, 1, 0}},
    {"one block past the table", maxShapeBlocks + 1, {2, 3, 7, 1, 0}},
    {"fourth object the largest, far past the table", 3 * maxShapeBlocks, {2, 3, 1, 7, 0}},
    {"a non-morphing object larger still", maxShapeBlocks + 1, {2, 3, 1, 7, 50}},
    {"a cut block past the table", maxShapeBlocks + 1, {2, 3, 1, 7, 0}, true},
};

// Points of numbered block b: a few, so the blocks differ in length.
int32_t blockPoints(int block) { return block % 4; }

// Refills the ten numbered files with `blocks - 6` blocks spread over them (the first files take
// the odd ones), and returns every block's offset in the bank followed by the loaded bytes' end.
std::vector<size_t> writeNumberedFiles(DataFixture& data, const BankCase& c) {
    std::vector<size_t> offsets;
    size_t at = 0;
    for (int s = 0; s < 6; ++s) {
        offsets.push_back(at);
        at += 4 + 16 * static_cast<size_t>(data.shapePointCounts()[s]);
    }
    const int numbered = c.blocks - 6;
    int block = 6;
    for (int n = 1; n <= 10; ++n) {
        Bytes file;
        const int inFile = numbered / 10 + (n <= numbered % 10 ? 1 : 0);
        for (int k = 0; k < inFile; ++k, ++block) {
            offsets.push_back(at + file.size());
            putLittle32(file, static_cast<uint32_t>(blockPoints(block)));
            for (int v = 0; v < 4 * blockPoints(block); ++v) putLittleFloat(file, static_cast<float>(block));
        }
        if (n == 10 && c.lastBlockCut) file.pop_back();
        at += file.size();
        data.write(numberedName("data/3danim", n), file);
    }
    offsets.push_back(at);
    return offsets;
}

TEST(AnimationBank, RecordsTheFirstBlocksUpToItsTableAndZeroTailsTheLargestMorphingObject) {
    DataFixture data;
    ScopedWorkingDirectory cwd(data.root());
    for (const BankCase& c : bankCases) {
        SCOPED_TRACE(c.name);
        const std::vector<size_t> offsets = writeNumberedFiles(data, c);
        auto demo = data.makeDemo();
        std::array<ObjectCounts, objectCountsBytes / sizeof(ObjectCounts)> counts{};
        for (size_t i = 0; i < c.points.size(); ++i) counts[i].pointCount = c.points[i];
        Scene& scene = demo->scene;
        scene.objectCounts = counts.data();

        StdoutCapture printed;
        const Problem problem = loadAnimationBank(scene, demo->blocks, demo->platform);
        printed.finish();
        if (c.lastBlockCut) {
            EXPECT_STREQ(problem.path, "data/3danim10");
            EXPECT_STREQ(problem.text, "its shape blocks do not end at the end of the file");
            releaseBlocks(*demo);
            continue;
        }
        ASSERT_FALSE(problem) << problem.text;

        const int recorded = std::min(c.blocks, maxShapeBlocks);
        EXPECT_EQ(scene.shapeCount, recorded);
        for (int s = 0; s < recorded; ++s) ASSERT_EQ(scene.shapeOffsets[s], offsets[s]) << "shape " << s;
        EXPECT_EQ(scene.shapeWalkEnd, offsets[recorded]) << "the walk's end is the last recorded block's end";

        const int32_t largest = *std::max_element(c.points.begin(), c.points.begin() + 4);
        const size_t loaded = offsets.back();
        ASSERT_EQ(scene.animationBankBytes, loaded + 16 * static_cast<size_t>(largest));
        const uint8_t* tail = scene.animationBank + loaded;
        EXPECT_TRUE(std::all_of(tail, tail + 16 * largest, [](uint8_t b) { return b == 0; }));
        releaseBlocks(*demo);
    }
}

}  // namespace
