// The frame-rate counter: frames drawn in the last completed second, in white digits top left.
#include <cstdint>

#include "assets/assets.h"
#include "run/shell.h"

namespace {

constexpr int32_t millisecondsPerSecond = 1000;
constexpr int32_t largestShownRate = 999;

constexpr int glyphSize = digitGlyphSize;
constexpr int glyphBytes = glyphSize * glyphSize;
constexpr uint16_t digitColour = 0xFFFF;

// Columns of the hundreds, tens and units places.
constexpr int hundredsColumn = 4;
constexpr int tensColumn = 12;
constexpr int unitsColumn = 20;

int32_t shownValue(const FrameRateCounter& counter) {
    if (counter.shownRate < 0) return 0;
    if (counter.shownRate > largestShownRate) return largestShownRate;
    return counter.shownRate;
}

}  // namespace

void countFrame(FrameRateCounter& counter, const ClockSource& clock) {
    if (counter.secondOver) {
        // The frame that closes a second starts the next one and is itself not counted.
        counter.shownRate = counter.framesCounted;
        counter.secondOver = false;
        counter.framesCounted = 0;
        counter.secondStart = readClock(clock);
        return;
    }
    ++counter.framesCounted;
    const auto elapsed = static_cast<int32_t>(readClock(clock) - counter.secondStart);
    if (elapsed >= millisecondsPerSecond) counter.secondOver = true;
}

void drawFrameRate(const FrameRateCounter& counter, const uint8_t* digitFont, uint16_t* screen) {
    drawDigit(counter, digitFont, screen, 100, hundredsColumn);
    drawDigit(counter, digitFont, screen, 10, tensColumn);
    drawDigit(counter, digitFont, screen, 1, unitsColumn);
}

// Draws one place of the shown rate. Leading zeros are left out: a place is drawn when the
// value reaches it, and the units always; pixels under unlit glyph bytes keep the picture.
void drawDigit(const FrameRateCounter& counter, const uint8_t* digitFont, uint16_t* screen, int placeValue,
               int column) {
    const int32_t value = shownValue(counter);
    if (placeValue != 1 && value < placeValue) return;
    const int digit = value / placeValue % 10;
    const uint8_t* glyph = digitFont + digit * glyphBytes;
    for (int row = 0; row < glyphSize; ++row) {
        uint16_t* pixel = screen + row * screenWidth + column;
        for (int c = 0; c < glyphSize; ++c) {
            if (glyph[row * glyphSize + c] != 0) pixel[c] = digitColour;
        }
    }
}
