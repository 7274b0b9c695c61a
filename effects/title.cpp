// Title pictures (fade-in, still logo, split slide) and the end picture.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "effects/effects.h"
#include "ground/numeric.h"
#include "ground/rgb565.h"
#include "ground/screen.h"

namespace {

constexpr float fadeLength = 255.0f;   // ticks of the fade, one level per tick
constexpr float stillLength = 50.0f;
constexpr float slideLength = 100.0f;  // on the slide's half-speed clock
constexpr int bandRows = screenHeight / 2;
constexpr size_t rowBytes = screenWidth * sizeof(uint16_t);

// Channels of a fade picture pixel: red 16..23, green 8..15, blue 0..7.
constexpr int fadeRedShift = 16;
constexpr int fadeGreenShift = 8;
// A channel times a level 0..255 lands in 5 or 6 bits after these shifts.
constexpr int fadeShift5 = 11;
constexpr int fadeShift6 = 10;

void copyRows(uint16_t* screen, int screenRow, const uint16_t* picture, int pictureRow, int rows) {
    if (rows <= 0) return;
    std::memcpy(screen + screenRow * screenWidth, picture + pictureRow * screenWidth,
                static_cast<size_t>(rows) * rowBytes);
}

}  // namespace

bool stillLogo(float& partClock, float ticks, const uint16_t* logo, uint16_t* screen) {
    // The clock is checked first, then the logo always drawn.
    partClock += ticks;
    const bool over = partClock >= stillLength;
    std::memcpy(screen, logo, chunkyBufferBytes);
    return over;
}

// The logo's two bands move up by the previous frame's slideRows, uncovering the rows below each
// band as the frame drew them.
bool splitSlide(Title& title, float& partClock, float ticks, const uint16_t* logo, uint16_t* screen) {
    // The clock never runs backwards in a real run; a negative offset would read and write
    // outside the pictures, so it shows the whole logo instead.
    const int32_t s = std::max<int32_t>(title.slideRows, 0);
    if (s < bandRows) {
        copyRows(screen, 0, logo, s, bandRows - s);
        copyRows(screen, bandRows, logo, bandRows + s, bandRows - s);
    }
    partClock += ticks * 0.5f;
    title.slideRows = truncToInt32(partClock);
    return partClock >= slideLength;
}

int32_t slideShownRows(const Title& title) { return std::clamp<int32_t>(title.slideRows, 0, bandRows); }

bool fadeInLogo(float& partClock, float ticks, const uint32_t* picture, uint16_t* screen) {
    // The level of this frame is the clock before its ticks are added.
    const int32_t level = truncToInt32(partClock);
    for (int i = 0; i < screenPixels; ++i) {
        const uint32_t pixel = picture[i];
        const int32_t red = static_cast<int32_t>((pixel >> fadeRedShift) & 0xFF);
        const int32_t green = static_cast<int32_t>((pixel >> fadeGreenShift) & 0xFF);
        const int32_t blue = static_cast<int32_t>(pixel & 0xFF);
        const int32_t red5 = (red * level) >> fadeShift5;
        const int32_t green6 = (green * level) >> fadeShift6;
        const int32_t blue5 = (blue * level) >> fadeShift5;
        screen[i] = rgb565(red5, green6, blue5);
    }
    partClock += ticks;
    return partClock >= fadeLength;
}

void drawEndPicture(const uint16_t* endPicture, uint16_t* screen) {
    std::memcpy(screen, endPicture, chunkyBufferBytes);
}
