// The wide opaque and additive pixel loops against the scalar ones: the same pixels for every
// span length and coordinate stepping, every colour at every shade level, and nothing written
// past the span.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/loops_here.h"
#include "render/additive_fill.h"
#include "render/opaque_fill.h"
#include "render/render.h"

namespace {

constexpr int slotTexels = 256 * 256;
constexpr int maxLength = 400;
constexpr int margin = 32;          // untouched pixels checked on each side of the span
constexpr uint16_t untouched = 0xDEAD;

class OpaqueLoops : public ::testing::Test {
protected:
    // Three texture slots, the texture in the middle: coordinates that leave 0..255 read the
    // neighbouring slots as the scalar rule does. Texels are random; the shade table is the one
    // the renderer builds (the 16-lane loops compute its entries by its rule), with one readable
    // element before it as in its block.
    OpaqueLoops() : texels(3 * slotTexels), tableBlock(1 + gouraudColours * gouraudLevels) {
        std::mt19937 random(12);
        for (uint16_t& t : texels) t = static_cast<uint16_t>(random() & colour15Mask);
        Renderer render;
        render.gouraudTable = table;
        buildGouraudTable(render);
    }
    std::vector<uint16_t> fill(OpaqueFill loop, OpaqueRun run) {
        std::vector<uint16_t> row(maxLength + 2 * margin, untouched);
        run.pixel = row.data() + margin;
        run.texture = texels.data() + slotTexels;
        run.gouraud = table;
        loop(run);
        return row;
    }
    // The additive loops add to what is there: a row of random pixels.
    std::vector<uint16_t> add(AdditiveFill loop, AdditiveRun run) {
        std::vector<uint16_t> row(maxLength + 2 * margin);
        std::mt19937 random(static_cast<uint32_t>(run.count));
        for (uint16_t& p : row) p = static_cast<uint16_t>(random());
        run.pixel = row.data() + margin;
        run.texture = texels.data() + slotTexels;
        run.gouraud = table;
        loop(run);
        return row;
    }
    std::vector<uint16_t> texels, tableBlock;
    uint16_t* table = tableBlock.data() + 1;
};

TEST_F(OpaqueLoops, EveryLoopDrawsWhatTheScalarLoopDraws) {
    // Starting coordinates and steps per pixel, in 16.16: inside the texture, across its edges
    // in both directions (spilling into the next or previous slot, and columns into rows), and
    // shades running down or up through all 32 levels.
    struct Case {
        double u, v, du, dv;
        int startLevel;
        bool levelsRise;
    };
    const Case cases[] = {
        {10.5, 20.25, 0.37, 0.55, 0, true},
        {250.0, 3.0, 0.3, -0.2, 31, false},    // rows past 255 and columns below 0
        {3.0, 250.0, -0.25, 0.3, 5, true},     // rows below 0 and columns past 255
        {128.9, 128.1, 0.0, 0.0, 16, false},   // one texel throughout
        {0.0, 0.0, -0.1, -0.1, 31, false},     // both below 0 from the first step
    };
    for (int variant = 1; variant < opaqueFillVariantCount; ++variant) {
        const OpaqueFillVariant& loop = opaqueFillVariants[variant];
        if (!processorRunsHere(loop)) continue;
        for (const Case& c : cases) {
            for (int length = 1; length <= maxLength; ++length) {
                const int32_t first = c.startLevel * fixedOne + (c.levelsRise ? 0 : fixedOne - 1);
                const int32_t last = c.levelsRise ? 31 * fixedOne + fixedOne - 1 : 0;
                OpaqueRun run{};
                run.count = length;
                run.u = static_cast<int32_t>(c.u * fixedOne);
                run.v = static_cast<int32_t>(c.v * fixedOne);
                run.du = static_cast<int32_t>(c.du * fixedOne);
                run.dv = static_cast<int32_t>(c.dv * fixedOne);
                run.shade = first;
                run.dshade = (last - first) / length;
                const std::vector<uint16_t> expected = fill(fillOpaqueScalar, run);
                const std::vector<uint16_t> actual = fill(loop.loop, run);
                ASSERT_EQ(actual, expected) << loop.name << ", length " << length << ", from u " << c.u << " v "
                                            << c.v;
            }
        }
    }
}

TEST_F(OpaqueLoops, EveryAdditiveLoopAddsWhatTheScalarLoopAdds) {
    // Starting coordinates and steps per pixel, in 16.16, as for the opaque loops.
    const double cases[][4] = {
        {10.5, 20.25, 0.37, 0.55}, {250.0, 3.0, 0.3, -0.2}, {3.0, 250.0, -0.25, 0.3}, {0.0, 0.0, -0.1, -0.1},
    };
    for (int variant = 1; variant < additiveFillVariantCount; ++variant) {
        const AdditiveFillVariant& loop = additiveFillVariants[variant];
        if (!processorRunsHere(loop)) continue;
        for (const auto& c : cases) {
            for (int length = 1; length <= maxLength; ++length) {
                AdditiveRun run{};
                run.count = length;
                run.u = static_cast<int32_t>(c[0] * fixedOne);
                run.v = static_cast<int32_t>(c[1] * fixedOne);
                run.du = static_cast<int32_t>(c[2] * fixedOne);
                run.dv = static_cast<int32_t>(c[3] * fixedOne);
                ASSERT_EQ(add(loop.loop, run), add(fillAdditiveScalar, run))
                    << loop.name << ", length " << length << ", from u " << c[0] << " v " << c[1];
            }
        }
    }
}

TEST_F(OpaqueLoops, EveryLoopShadesEveryColourAtEveryLevelAsTheTable) {
    // One span reads every colour: with u at 0, v stepping a whole texel a pixel walks the texels
    // in memory order, colour c at pixel c.
    constexpr int colours = gouraudColours;
    for (int c = 0; c < colours; ++c) texels[slotTexels + c] = static_cast<uint16_t>(c);
    auto walk = [&](auto loop, auto run) {
        std::vector<uint16_t> row(colours);
        run.pixel = row.data();
        run.count = colours;
        run.dv = fixedOne;
        run.texture = texels.data() + slotTexels;
        run.gouraud = table;
        loop(run);
        return row;
    };
    for (int variant = 1; variant < opaqueFillVariantCount; ++variant) {
        const OpaqueFillVariant& loop = opaqueFillVariants[variant];
        if (!processorRunsHere(loop)) continue;
        for (int level = 0; level < gouraudLevels; ++level) {
            OpaqueRun run{};
            run.shade = level * fixedOne + fixedOne / 2;
            ASSERT_EQ(walk(loop.loop, run), walk(fillOpaqueScalar, run)) << loop.name << ", level " << level;
        }
    }
    for (int variant = 1; variant < additiveFillVariantCount; ++variant) {
        const AdditiveFillVariant& loop = additiveFillVariants[variant];
        if (processorRunsHere(loop)) {
            ASSERT_EQ(walk(loop.loop, AdditiveRun{}), walk(fillAdditiveScalar, AdditiveRun{})) << loop.name;
        }
    }
}

TEST_F(OpaqueLoops, TheScalarLoopWritesCountPixelsThroughTheTable) {
    OpaqueRun run{};
    run.count = 3;
    run.u = 2 * fixedOne;
    run.v = 5 * fixedOne;
    run.dv = fixedOne;
    run.shade = 7 * fixedOne;
    run.dshade = fixedOne;
    const std::vector<uint16_t> row = fill(fillOpaqueScalar, run);
    for (int i = 0; i < 3; ++i) {
        const uint16_t texel = texels[slotTexels + 2 * 256 + 5 + i];
        EXPECT_EQ(row[margin + i], table[(texel << 5) | (7 + i)]) << i;
    }
    EXPECT_EQ(row[margin - 1], untouched);
    EXPECT_EQ(row[margin + 3], untouched);
}

}  // namespace
