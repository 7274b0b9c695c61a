// Span fillers: the covered columns, clipping, stepping, texel fetch and the two pixel rules.
#include <gtest/gtest.h>

#include <vector>

#include "render/span.h"
#include "support/render_scene.h"

namespace {

constexpr int fx(double pixels) { return static_cast<int>(pixels * 65536.0); }

// A probe: texel (row r, column c) holds ((r & 7) << 8) | c, and the "table" returns the texel's
// low 11 bits and the level, so every written pixel tells which texel and level it came from.
// The 16-lane loops compute the real table's entries instead of reading them, so the probe's
// spans are filled by the scalar loops; the wide loops are checked against those on their own.

class SpanProbe : public ::testing::Test {
protected:
    SpanProbe() : texture(textureSlotTexels), table(gouraudColours * gouraudLevels), row(3 * 320, 0xAAAA) {
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c) texture[r * 256 + c] = static_cast<uint16_t>(((r & 7) << 8) | c);
        for (int i = 0; i < gouraudColours * gouraudLevels; ++i)
            table[i] = static_cast<uint16_t>((((i >> 5) & 0x7FF) << 5) | (i & 31));
        source = {texture.data(), table.data(), 320};
    }
    void opaque(SpanEnd left, SpanEnd right) { fillSpan<SpanFiller::opaque, ScalarLoops>(source, line(), left, right); }
    uint16_t* line() { return row.data() + 320; }   // a row with a neighbour row on each side
    static uint16_t probe(int textureRow, int column, int level) {
        return static_cast<uint16_t>((((textureRow & 7) << 8 | column) << 5) | level);
    }
    // Columns written in the middle row, and nothing written in the rows around it.
    std::vector<int> written() {
        std::vector<int> columns;
        for (int x = 0; x < 320; ++x)
            if (line()[x] != 0xAAAA) columns.push_back(x);
        for (int x = 0; x < 320; ++x) {
            EXPECT_EQ(row[x], 0xAAAA);
            EXPECT_EQ(row[640 + x], 0xAAAA);
        }
        return columns;
    }
    std::vector<uint16_t> texture, table, row;
    SpanSource source{};
};

TEST_F(SpanProbe, CoversFloorLeftUpToFloorRightStepsOverTheUnclippedWidth) {
    struct Case {
        double left, right;
        int first, last;    // covered columns; first > last when nothing is drawn
        int firstColumn;    // texture column of the first written pixel (v runs 0..width)
    };
    const Case cases[] = {
        {5.7, 9.2, 5, 8, 0},       // width 4
        {-3.0, 4.0, 0, 3, 3},      // left clip: three steps already taken
        {300.0, 330.0, 300, 319, 0},
        {310.0, 320.0, 310, 319, 0},
        {320.0, 340.0, 1, 0, 0},   // starts right of the row
        {7.2, 7.9, 1, 0, 0},       // width 0
        {9.0, 5.0, 1, 0, 0},       // negative width
        {-20.0, -1.0, 1, 0, 0},    // wholly left
        {0.0, 1.0, 0, 0, 0},       // one pixel
        {0.0, 2.0, 0, 1, 0},
        {0.0, 3.0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " .. " << c.right);
        std::fill(row.begin(), row.end(), 0xAAAA);
        const int width = (fx(c.right) >> 16) - (fx(c.left) >> 16);
        opaque({fx(c.left), 0, 0, 0}, {fx(c.right), 0, width * 65536, 0});
        const std::vector<int> columns = written();
        if (c.first > c.last) {
            EXPECT_TRUE(columns.empty());
            continue;
        }
        ASSERT_EQ(columns.size(), size_t(c.last - c.first + 1));
        EXPECT_EQ(columns.front(), c.first);
        for (int x = c.first; x <= c.last; ++x)
            EXPECT_EQ(line()[x], probe(0, c.firstColumn + (x - c.first), 0)) << x;
    }
}

TEST_F(SpanProbe, UChoosesTheRowVTheColumnAndShadeTheLevel) {
    // u constant at 17.6, v from 200.0 up by one texel a pixel, shade from 3.0 up by a level.
    opaque({fx(10.0), fx(17.6), fx(200.0), fx(3.0)}, {fx(18.0), fx(17.6), fx(208.0), fx(11.0)});
    for (int i = 0; i < 8; ++i) EXPECT_EQ(line()[10 + i], probe(17, 200 + i, 3 + i)) << i;
    // Swapped: v constant, u steps through the rows.
    opaque({fx(30.0), fx(1.0), fx(5.5), fx(0.0)}, {fx(34.0), fx(5.0), fx(5.5), fx(0.0)});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(line()[30 + i], probe(1 + i, 5, 0)) << i;
}

TEST_F(SpanProbe, NegativeCoordinatesReadAtMostOneSlotBeforeTheTexture) {
    // One slot of texels that must stay untouched lies before the texture here as in the bank.
    std::vector<uint16_t> bank(2 * textureSlotTexels, 0);
    bank[0] = 0x123;                                 // row -256, column 0 of the texture
    bank[textureSlotTexels - 1] = 0x7;               // the texel just before the texture
    source.texture = bank.data() + textureSlotTexels;
    opaque({0, fx(-256.0), 0, 0}, {fx(1.0), fx(-256.0), 0, 0});
    EXPECT_EQ(line()[0], (0x123 << 5));
    opaque({0, 0, fx(-1.0), 0}, {fx(1.0), 0, fx(-1.0), 0});
    EXPECT_EQ(line()[0], (0x7 << 5));
}

// The real table: the pixel rules at chosen texels and target values.
class SpanPixels : public ::testing::Test {
protected:
    SpanPixels() : texture(textureSlotTexels), row(320, 0) {
        source = {texture.data(), scene.render().gouraudTable, 320};
    }
    template <SpanFiller filler>
    uint16_t draw(uint16_t texel, uint16_t under, int shadeFixed) {
        texture[0] = texel;
        row[0] = under;
        fillSpan<filler>(source, row.data(), {0, 0, 0, shadeFixed}, {fx(1.0), 0, 0, shadeFixed});
        return row[0];
    }
    RenderScene scene;
    std::vector<uint16_t> texture, row;
    SpanSource source{};
};

TEST_F(SpanPixels, OpaqueShadesThroughTheTableAndWritesTexelZero) {
    EXPECT_EQ(draw<SpanFiller::opaque>(rgb555(31, 31, 31), 0x1234, fx(16.5)), rgb565(31, 62, 31));
    EXPECT_EQ(draw<SpanFiller::opaque>(0, 0x1234, fx(20.0)), rgb565(1, 2, 1));
    EXPECT_EQ(draw<SpanFiller::opaque>(rgb555(31, 0, 16), 0x1234, fx(8.99)), rgb565(23, 0, 12));
}

TEST_F(SpanPixels, AdditiveAddsLevelEightSaturatingEachChannelOnItsOwn) {
    struct Case {
        uint16_t texel, under, expected;
    };
    const Case cases[] = {
        {rgb555(31, 31, 31), 0, rgb565(23, 46, 23)},
        {rgb555(31, 31, 31), rgb565(16, 32, 16), rgb565(31, 63, 31)},
        {rgb555(2, 2, 2), 0, rgb565(1, 2, 1)},
        {rgb555(2, 2, 2), rgb565(2, 4, 2), rgb565(3, 6, 3)},
        // one channel saturates, the others add, and nothing carries into the next field
        {rgb555(31, 2, 2), rgb565(10, 62, 30), rgb565(31, 63, 31)},
        {rgb555(0, 0, 31), rgb565(5, 7, 20), rgb565(5, 7, 31)},
        {rgb555(0, 31, 0), rgb565(0, 20, 31), rgb565(0, 63, 31)},
        {0, rgb565(7, 9, 11), rgb565(7, 9, 11)},   // texel 0 is transparent
    };
    for (const Case& c : cases)
        EXPECT_EQ(draw<SpanFiller::additive>(c.texel, c.under, fx(30.0)), c.expected)
            << std::hex << c.texel << " over " << c.under;
}

TEST_F(SpanPixels, AdditiveSkipsTransparentTexelsButKeepsStepping) {
    for (int c = 0; c < 6; ++c) texture[c] = c % 2 ? 0 : rgb555(2, 2, 2);
    std::fill(row.begin(), row.end(), rgb565(1, 1, 1));
    fillSpan<SpanFiller::additive>(source, row.data(), {0, 0, 0, 0}, {fx(6.0), 0, fx(6.0), 0});
    for (int x = 0; x < 6; ++x) EXPECT_EQ(row[x], x % 2 ? rgb565(1, 1, 1) : rgb565(2, 3, 2)) << x;
    EXPECT_EQ(row[6], rgb565(1, 1, 1));
}

}  // namespace

namespace {

// Long additive spans against the rule written out field by field, over many texel and target
// values, in runs long enough for every path of the filler.
TEST_F(SpanPixels, AdditiveMatchesTheFieldRuleOverLongSpans) {
    uint32_t state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 8) & 0xFFFF; };
    for (int length : {1, 7, 8, 9, 63, 64, 65, 200, 320}) {
        SCOPED_TRACE(length);
        std::vector<uint16_t> before(320);
        for (int c = 0; c < 256; ++c) texture[c] = static_cast<uint16_t>(next() & 0x7FFF);
        for (int x = 0; x < 320; ++x) row[x] = before[x] = static_cast<uint16_t>(next());
        // v steps one texel a pixel from column 3; a span of 320 wraps past column 255 into row 1
        fillSpan<SpanFiller::additive>(source, row.data(), {0, 0, fx(3.0), 0}, {fx(length), 0, fx(3.0 + length), 0});
        for (int x = 0; x < 320; ++x) {
            if (x >= length) {
                EXPECT_EQ(row[x], before[x]) << x;
                continue;
            }
            const int t = 3 + x;
            const uint16_t c = scene.gouraud(texture[t], 8);
            const uint16_t d = before[x];
            const int blue = std::min((d & 31) + (c & 31), 31);
            const int green = std::min(((d >> 5) & 63) + ((c >> 5) & 63), 63);
            const int red = std::min((d >> 11) + (c >> 11), 31);
            EXPECT_EQ(row[x], texture[t] ? (red << 11) | (green << 5) | blue : d) << x;
        }
    }
}

}  // namespace
