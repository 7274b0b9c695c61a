// Whole start-up from a complete data directory: printed lines, blocks and converted data.
#include <gtest/gtest.h>

#include <string>

#include "support/data_fixture.h"

namespace {

uint16_t big16At(const Bytes& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

TEST(StartUp, PrintsTheStartUpLinesInOrder) {
    DataFixture data;
    auto demo = data.makeDemo();
    testing::internal::CaptureStdout();
    data.load(*demo);
    std::string printed = testing::internal::GetCapturedStdout();

    std::string expected = "hej\n";
    auto objectLines = [&] {
        for (int i = 0; i < objectCount; ++i) {
            if (i == 28) continue;  // the raw-layout object prints nothing
            expected += std::to_string(data.counts(i).pointCount) + "\n";
            expected += std::to_string(data.counts(i).triangleCount) + "\n";
        }
    };
    objectLines();
    expected += std::to_string(data.totalPoints()) + "\n" + std::to_string(data.totalTriangles()) + "\n";
    for (int n = 1; n <= 22; ++n) expected += std::to_string(n) + "\n";
    objectLines();
    for (int i = 0; i < objectCount; ++i) expected += std::to_string(data.counts(i).triangleCount * 64) + "\n";
    std::string gouraudLine = "Please wait, calculating gouraud tabell\n";
    // The morph loader prints the counts of the first file's six shape blocks.
    size_t tail = printed.size() >= gouraudLine.size() ? printed.size() - gouraudLine.size() : 0;
    EXPECT_EQ(printed.substr(0, expected.size()), expected);
    EXPECT_EQ(printed.substr(tail), gouraudLine);
}

}  // namespace
