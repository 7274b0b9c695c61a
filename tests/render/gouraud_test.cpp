// The shade table: telling channel values, the accumulator construction, and packing.
#include <gtest/gtest.h>

#include <vector>

#include "render/render.h"

namespace {

// The table's green keeps five bits: the pixel's green without its lowest bit.
Channels unpack(uint16_t pixel) {
    const Channels c = unpack565(pixel);
    return {c.red, c.green >> 1, c.blue};
}

class GouraudTable : public ::testing::Test {
protected:
    void SetUp() override {
        table.resize(gouraudTableBytes / sizeof(uint16_t));
        render.gouraudTable = table.data();
        buildGouraudTable(render);
    }
    uint16_t entry(int red, int green, int blue, int level) const {
        return table[(((red << 10) | (green << 5) | blue) << 5) | level];
    }
    Renderer render;
    std::vector<uint16_t> table;
};

TEST_F(GouraudTable, TellingChannelValuesInEveryChannel) {
    const int levels[8] = {0, 8, 15, 16, 20, 24, 28, 31};
    struct Row {
        int x;
        int expected[8];
    };
    const Row rows[] = {
        {0, {0, 0, 0, 0, 1, 2, 3, 3}},
        {1, {0, 0, 0, 1, 1, 2, 3, 4}},
        {16, {8, 12, 15, 16, 16, 17, 17, 17}},
        {31, {15, 23, 30, 31, 31, 31, 31, 31}},
    };
    // The value under test sits in one channel while the others hold 31 and 0, so a mix-up of
    // channels or a carry between them shows.
    for (const Row& row : rows) {
        for (int i = 0; i < 8; ++i) {
            const int k = levels[i];
            SCOPED_TRACE(testing::Message() << "x " << row.x << " level " << k);
            const Channels r = unpack(entry(row.x, 31, 0, k));
            const Channels g = unpack(entry(0, row.x, 31, k));
            const Channels b = unpack(entry(31, 0, row.x, k));
            EXPECT_EQ(r.red, row.expected[i]);
            EXPECT_EQ(g.green, row.expected[i]);
            EXPECT_EQ(b.blue, row.expected[i]);
            EXPECT_EQ(unpack(entry(31, 0, row.x, k)).red, unpack(entry(31, 31, 31, k)).red);
        }
    }
}

TEST_F(GouraudTable, WhiteAtLevelSixteenIsTheColourItselfWithGreenBitFiveClear) {
    EXPECT_EQ(entry(31, 31, 31, 16), 0xFFDF);
    for (int k = 16; k < 32; ++k) EXPECT_EQ(entry(31, 31, 31, k), 0xFFDF) << k;
    EXPECT_EQ(entry(3, 17, 9, 16), (3 << 11) | (17 << 6) | 9);
}

// The table built by stepping one float accumulator per channel and half gives the same entries.
TEST_F(GouraudTable, EqualsTheAccumulatorConstructionForEveryEntry) {
    int mismatches = 0;
    for (int c = 0; c < gouraudColours && mismatches < 5; ++c) {
        const int x[3] = {(c >> 10) & 31, (c >> 5) & 31, c & 31};
        float dark[3], light[3];
        for (int ch = 0; ch < 3; ++ch) {
            dark[ch] = x[ch] / 2.0f;
            light[ch] = static_cast<float>(x[ch]);
        }
        for (int k = 0; k < 32; ++k) {
            int v[3];
            for (int ch = 0; ch < 3; ++ch) {
                if (k < 16) {
                    v[ch] = static_cast<int>(dark[ch]);
                    dark[ch] += x[ch] / 32.0f;
                } else {
                    v[ch] = static_cast<int>(light[ch]);
                    light[ch] += (32 - x[ch]) / 128.0f;
                }
            }
            const uint16_t expected = static_cast<uint16_t>((v[0] << 11) | (v[1] << 6) | v[2]);
            if (table[(c << 5) | k] != expected) {
                ADD_FAILURE() << "colour " << c << " level " << k;
                ++mismatches;
            }
        }
    }
}

}  // namespace
