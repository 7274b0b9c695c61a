// The frame-rate counter: which digits land where, and how frames are counted per second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/assets.h"
#include "run/shell.h"

namespace {

constexpr uint16_t background = 0x1234;

// Glyph d lights the cells whose row-major index leaves remainder d when divided by 10: ten
// disjoint, lopsided masks, so a drawn digit can be told from any other and from a flip.
bool glyphLit(int digit, int row, int column) { return (row * 7 + column) % 10 == digit; }

// The counter, a screen, a font and a clock the test sets.
struct CounterDemo {
    FrameRateCounter counter;
    std::vector<uint16_t> screen = std::vector<uint16_t>(screenPixels, background);
    std::vector<uint8_t> font = std::vector<uint8_t>(digitFontBytes);
    uint32_t now = 0;
    ClockSource clock{[](void* context) { return *static_cast<uint32_t*>(context); }, &now};

    CounterDemo() {
        for (int d = 0; d < 10; ++d) {
            for (int r = 0; r < 7; ++r) {
                for (int c = 0; c < 7; ++c) font[d * 49 + r * 7 + c] = glyphLit(d, r, c) ? 0x80 : 0;
            }
        }
    }

    void count() { countFrame(counter, clock); }
    void draw() { drawFrameRate(counter, font.data(), screen.data()); }

    // The digit drawn in the 7x7 box at column x: '-' for an untouched box, '?' for anything else.
    char digitAt(int x) const {
        for (int d = 0; d < 10; ++d) {
            bool match = true;
            for (int r = 0; r < 7 && match; ++r) {
                for (int c = 0; c < 7 && match; ++c) {
                    const uint16_t want = glyphLit(d, r, c) ? 0xFFFF : background;
                    match = screen[r * screenWidth + x + c] == want;
                }
            }
            if (match) return static_cast<char>('0' + d);
        }
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 7; ++c) {
                if (screen[r * screenWidth + x + c] != background) return '?';
            }
        }
        return '-';
    }

    // Hundreds, tens and units as drawn.
    std::string drawn() const { return {digitAt(4), digitAt(12), digitAt(20)}; }

    int changedPixels() const {
        int changed = 0;
        for (uint16_t p : screen) changed += p != background;
        return changed;
    }
};

TEST(DrawFrameRate, DrawsThePlacesWithoutLeadingZeros) {
    struct Case {
        int32_t rate;
        const char* drawn;
    };
    const Case cases[] = {{0, "--0"},    {7, "--7"},   {45, "-45"},   {105, "105"},  {100, "100"},
                          {999, "999"},  {1000, "999"}, {123456, "999"}, {-3, "--0"}, {10, "-10"}};
    for (const Case& c : cases) {
        CounterDemo d;
        d.counter.shownRate = c.rate;
        d.draw();
        EXPECT_EQ(d.drawn(), c.drawn) << "rate " << c.rate;
        // Only lit glyph cells change: the gaps between places and everything else keep the picture.
        int lit = 0;
        for (char ch : std::string(c.drawn)) {
            if (ch == '-') continue;
            for (int i = 0; i < 49; ++i) lit += i % 10 == ch - '0';
        }
        EXPECT_EQ(d.changedPixels(), lit) << "rate " << c.rate;
    }
}

TEST(CountFrame, ShowsTheFramesOfTheLastCompletedSecond) {
    CounterDemo d;
    const FrameRateCounter& counter = d.counter;
    // Frames every 100 ms from 0: the frame at 1000 ms is the eleventh counted and closes the second.
    for (uint32_t t = 0; t <= 1000; t += 100) {
        d.now = t;
        d.count();
        EXPECT_EQ(counter.shownRate, 0) << "nothing shown during the first second, t " << t;
    }
    EXPECT_TRUE(counter.secondOver);
    d.now = 1100;
    d.count();  // the resetting frame is not counted
    EXPECT_EQ(counter.shownRate, 11);
    EXPECT_EQ(counter.framesCounted, 0);
    EXPECT_EQ(counter.secondStart, 1100u);
    d.now = 2099;
    d.count();
    EXPECT_FALSE(counter.secondOver) << "999 ms is not yet a second";
}

TEST(CountFrame, FramesLongerThanASecondShowOne) {
    CounterDemo d;
    std::vector<int32_t> shown;
    for (int frame = 1; frame <= 6; ++frame) {
        d.now = 1500u * frame;
        d.count();
        shown.push_back(d.counter.shownRate);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 1, 1, 1, 1}));
}

TEST(CountFrame, ElapsedTimeIsASigned32BitDifference) {
    struct Case {
        uint32_t start, now;
        bool over;
    };
    const Case cases[] = {
        {4294967000u, 704u, true},    // across the wrap: exactly 1000 ms
        {4294967000u, 703u, false},
        {5000u, 4000u, false},        // a clock that went back is no second passed
    };
    for (const Case& c : cases) {
        CounterDemo d;
        d.counter.secondStart = c.start;
        d.now = c.now;
        d.count();
        EXPECT_EQ(d.counter.secondOver, c.over) << c.start << " -> " << c.now;
    }
}

}  // namespace
