// Name sprite: clipping, the saturating blend with signed amounts, the frame timer, the path-driven positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "support/loops_here.h"
#include "effects_rig.h"

namespace {

constexpr int spriteWidth = 160;
constexpr int spriteHeight = 100;
constexpr int frameBytes = 64000;

struct SpriteRig : EffectsRig {
    uint8_t* amounts(int frame, int column, int row) {
        return names.data() + frame * frameBytes + row * spriteWidth * 4 + column * 4;
    }
    void setAmounts(int frame, int column, int row, int blue, int green, int red) {
        uint8_t* pixel = amounts(frame, column, row);
        pixel[0] = 0x5A;  // unused byte
        pixel[1] = static_cast<uint8_t>(static_cast<int8_t>(blue));
        pixel[2] = static_cast<uint8_t>(static_cast<int8_t>(green));
        pixel[3] = static_cast<uint8_t>(static_cast<int8_t>(red));
    }
    void placeSprite(int32_t x, int32_t y, int32_t frame) {
        NameSprite& sprite = demo->effects.sprite;
        sprite.spriteX = x;
        sprite.spriteY = y;
        sprite.spriteFrame = frame;
    }
};

// Each sprite pixel adds amounts that, on a black screen, spell out its own column and row:
// blue = column & 31, green = row & 63, red = 16 + (column >> 5) + 8 * (row >> 6).
uint16_t spelled(int column, int row) {
    int red = 16 + (column >> 5) + 8 * (row >> 6);
    return static_cast<uint16_t>(red << 11 | (row & 63) << 5 | (column & 31));
}

void spellFrame(SpriteRig& rig, int frame) {
    for (int row = 0; row < spriteHeight; ++row)
        for (int column = 0; column < spriteWidth; ++column)
            rig.setAmounts(frame, column, row, column & 31, row & 63, 16 + (column >> 5) + 8 * (row >> 6));
}

TEST(NameSpriteBlend, ClipsTheRectangleToTheScreen) {
    struct Place {
        int32_t x, y;
        int drawnPixels;
    };
    const Place cases[] = {
        {0, 0, 16000},
        {-10, 0, 150 * 100},       // sprite columns 10..159 into screen columns 0..149
        {300, 50, 20 * 100},       // sprite columns 0..19 into screen columns 300..319
        {100, -30, 160 * 70},
        {40, 150, 160 * 50},
        {-159, -99, 1},
        {319, 199, 1},
        {-160, 0, 0},
        {320, 0, 0},
        {0, -100, 0},
        {0, 200, 0},
        {INT32_MAX, INT32_MAX, 0},
        {INT32_MIN, INT32_MIN, 0},
    };
    for (const Place& c : cases) {
        SCOPED_TRACE(testing::Message() << "sprite at " << c.x << ", " << c.y);
        SpriteRig rig;
        fillPattern(rig.names, 9);  // the other frames hold noise
        spellFrame(rig, 2);
        rig.placeSprite(c.x, c.y, 2);

        rig.drawNameSprite();

        int drawn = 0;
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                const int64_t column = int64_t{x} - c.x;
                const int64_t row = int64_t{y} - c.y;
                const bool inside = column >= 0 && column < spriteWidth && row >= 0 && row < spriteHeight;
                const uint16_t expected = inside ? spelled(int(column), int(row)) : 0;
                ASSERT_EQ(rig.chunky[y * screenWidth + x], expected) << "screen " << x << ", " << y;
                drawn += inside;
            }
        }
        EXPECT_EQ(drawn, c.drawnPixels);
    }
}

TEST(NameSpriteBlend, FieldsSaturateAloneAndNegativeAmountsBorrow) {
    struct Blend {
        uint16_t screen;
        int blue, green, red;
        uint16_t expected;
    };
    const Blend cases[] = {
        {0x0841, 1, 1, 1, 0x1062},
        {0x001F, 1, 0, 0, 0x001F},     // pure blue stays; green and red untouched
        {0x001E, 1, 0, 0, 0x001F},
        {0x07E5, 0, 1, 0, 0x07E5},     // green saturates, blue kept
        {0xFC21, 0, 0, 1, 0xFC21},     // red saturates, the rest kept
        {0x1234, 127, 127, 127, 0xFFFF},
        {0x0020, -1, 0, 0, 0x001F},    // blue borrows from green
        {0x0000, 0, 0, -1, 0xF800},    // red wraps within the 16 bits
        {0x0000, -1, 1, 0, 0xFFFF},    // green is tested after blue's borrow: 63 + 1 saturates
        {0xFFFF, -128, -128, -128, 0xEF7F},
    };
    for (const Blend& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "screen " << c.screen << std::dec << " amounts " << c.blue
                                        << ", " << c.green << ", " << c.red);
        SpriteRig rig;
        fillPattern(rig.chunky, 4);
        std::vector<uint16_t> before = copyOf(rig.chunky);
        const int x = 57, y = 31;  // sprite pixel (7, 11) at a sprite placed at 50, 20
        rig.chunky[y * screenWidth + x] = c.screen;
        rig.setAmounts(3, 7, 11, c.blue, c.green, c.red);
        rig.placeSprite(50, 20, 3);

        rig.drawNameSprite();

        EXPECT_EQ(rig.chunky[y * screenWidth + x], c.expected);
        rig.chunky[y * screenWidth + x] = before[y * screenWidth + x];
        EXPECT_EQ(copyOf(rig.chunky), before);  // zero amounts leave every other pixel as it was
    }
}

TEST(NameSpriteBlend, EveryRowLoopBlendsAsTheScalarLoop) {
    // Random pixels and amounts of every sign and size, over every row length the clip can leave,
    // with untouched pixels either side of the row.
    constexpr int margin = 16;
    constexpr uint16_t untouched = 0xBEEF;
    std::mt19937 random(5);
    std::vector<uint8_t> source(spriteWidth * 4);
    std::vector<uint16_t> screen(spriteWidth);
    for (int length = 1; length <= spriteWidth; ++length) {
        for (uint8_t& byte : source) byte = static_cast<uint8_t>(random());
        for (uint16_t& pixel : screen) pixel = static_cast<uint16_t>(random());
        auto blend = [&](SpriteRow loop) {
            std::vector<uint16_t> row(spriteWidth + 2 * margin, untouched);
            std::copy(screen.begin(), screen.begin() + length, row.begin() + margin);
            loop(row.data() + margin, source.data(), length);
            return row;
        };
        const std::vector<uint16_t> expected = blend(spriteRowVariants[0].loop);
        for (const SpriteRowVariant& loop : spriteRowVariants) {
            if (processorRunsHere(loop)) {
                ASSERT_EQ(blend(loop.loop), expected) << loop.name << ", length " << length;
            }
        }
    }
}

TEST(NameSpriteStep, OneFrameChangePerPeriodStayingOnTheLast) {
    struct Step {
        float ticks;
        int frameAfter;
        float timerAfter;
    };
    const Step steps[] = {
        {0.0f, 0, 0.0f},  {199.0f, 0, 199.0f}, {1.0f, 1, 0.0f},   {450.0f, 2, 0.0f},
        {200.0f, 3, 0.0f}, {200.0f, 4, 0.0f},  {250.0f, 4, 0.0f}, {120.5f, 4, 120.5f},
    };
    SpriteRig rig;
    // Frame n adds blue n + 1 everywhere; the positions stay on 0, 0 (their paths never slide).
    for (int frame = 0; frame < 5; ++frame) {
        for (int row = 0; row < spriteHeight; ++row)
            for (int column = 0; column < spriteWidth; ++column) rig.setAmounts(frame, column, row, frame + 1, 0, 0);
    }
    for (int p = 0; p < 2; ++p) rig.demo->scene.sharedPaths[p] = {0, 100, 40, {0, 0, 0, 0}, {0, 1e6f, 2e6f, 3e6f}, {}};
    int frameBefore = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step of " << s.ticks);
        std::fill(rig.chunky.begin(), rig.chunky.end(), uint16_t{0});
        rig.ticks(s.ticks);
        rig.nameSpriteStep();
        EXPECT_EQ(rig.chunky[99 * screenWidth + 159], frameBefore + 1) << "the frame is drawn before the timer moves on";
        EXPECT_EQ(rig.demo->effects.sprite.spriteFrame, s.frameAfter);
        EXPECT_EQ(rig.demo->effects.sprite.spriteTimer, s.timerAfter);
        frameBefore = s.frameAfter;
    }
}

// Puts a shared path on a constant value: at clock 0 a path shows its key1.
void holdPath(KeyPath& path, float value) {
    path.clock = 0.0f;
    for (float& key : path.key) key = value;
}

TEST(NameSpriteStep, PositionsComeFromTheSharedPathsAndObject19Drifts) {
    SpriteRig rig;
    spellFrame(rig, 0);
    KeyPath* paths = rig.demo->scene.sharedPaths;
    holdPath(paths[0], -10.75f);
    holdPath(paths[1], 150.5f);
    holdPath(paths[2], 77.25f);
    holdPath(paths[3], 33.5f);
    rig.ticks(0.0f);

    rig.nameSpriteStep();

    EXPECT_EQ(rig.demo->effects.sprite.spriteX, -10);  // truncated toward zero
    EXPECT_EQ(rig.demo->effects.sprite.spriteY, 150);
    EXPECT_EQ(rig.objects[19].centerX, 77.25f);
    EXPECT_EQ(rig.objects[19].centerY, 33.5f);
    EXPECT_EQ(rig.chunky[150 * screenWidth + 0], spelled(10, 0));
    EXPECT_EQ(rig.chunky[199 * screenWidth + 149], spelled(159, 49));
    EXPECT_EQ(rig.chunky[149 * screenWidth + 0], 0);
    EXPECT_EQ(rig.chunky[150 * screenWidth + 150], 0);
}

TEST(NameSpriteStep, StepsTheFourSharedPathsInOrderEvenWhenNothingIsDrawn) {
    SpriteRig rig;
    KeyPath* paths = rig.demo->scene.sharedPaths;
    holdPath(paths[0], -500.0f);  // the sprite lies wholly off the screen
    rig.ticks(60.0f);             // every path slides and draws two random numbers

    // The same four steps on copies, in the order 0, 1, 2, 3, with the same generator.
    auto reference = std::make_unique<Demo>();
    KeyPath expected[4];
    std::copy(paths, paths + 4, expected);
    for (KeyPath& path : expected) stepSharedPath(path, 60.0f, reference->random);

    rig.nameSpriteStep();

    EXPECT_TRUE(std::all_of(rig.chunky.begin(), rig.chunky.end(), [](uint16_t p) { return p == 0; }));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "shared path " << i);
        EXPECT_EQ(paths[i].clock, 60.0f);
        EXPECT_EQ(paths[i].key[3], expected[i].key[3]);
        EXPECT_EQ(paths[i].keyTime[3], expected[i].keyTime[3]);
    }
    EXPECT_EQ(rig.demo->random.state, reference->random.state);
}

}  // namespace
