// Title pictures (fade-in, still logo, split slide), the checks of the first parts, the end picture.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "shell/demo.h"
#include "shell/numeric.h"

namespace {

constexpr float fadeLength = 255.0f;   // ticks of the fade, one level per tick
constexpr float stillLength = 50.0f;
constexpr float slideLength = 100.0f;  // on the slide's half-speed clock
constexpr float waitLength = 100.0f;   // part -1 ends only beyond this
constexpr float holdLength = 400.0f;   // part 1
constexpr float slideEndX = 160.0f;
constexpr float slideEndY = 100.0f;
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

// The still logo (part -3): the clock is checked first, then the logo always drawn.
void stillLogo(Demo& demo) {
    Sequence& sequence = demo.sequence;
    sequence.partClock += demo.shell.frameTicks;
    if (sequence.partClock >= stillLength) {
        sequence.partNumber = -2.0f;
        sequence.partClock = 0.0f;
    }
    std::memcpy(demo.shell.chunkyBuffer, demo.assets.logoPicture, chunkyBufferBytes);
}

// The split slide (part -2): the logo's two bands move up by the previous frame's slideRows,
// uncovering the rows below each band as the frame drew them.
void splitSlide(Demo& demo) {
    Sequence& sequence = demo.sequence;
    // The clock never runs backwards in a real run; a negative offset would read and write
    // outside the pictures, so it shows the whole logo instead.
    const int32_t s = std::max<int32_t>(demo.effects.title.slideRows, 0);
    if (s < bandRows) {
        uint16_t* screen = demo.shell.chunkyBuffer;
        const uint16_t* logo = demo.assets.logoPicture;
        copyRows(screen, 0, logo, s, bandRows - s);
        copyRows(screen, bandRows, logo, bandRows + s, bandRows - s);
    }
    sequence.partClock += demo.shell.frameTicks * 0.5f;
    demo.effects.title.slideRows = truncToInt32(sequence.partClock);
    if (sequence.partClock >= slideLength) {
        sequence.partNumber = -1.0f;
        sequence.partClock = 0.0f;
    }
}

// Part -1: wait with the water alone.
void waitCheck(Demo& demo) {
    Sequence& sequence = demo.sequence;
    sequence.partClock += demo.shell.frameTicks;
    if (sequence.partClock > waitLength) changePart(demo, 0);
}

// Part 0: objects 0 and 1 slide in from 360, 300 toward the screen centre.
void slideInCheck(Demo& demo) {
    SceneObject* objects = demo.scene.objectRecords;
    const float frameTicks = demo.shell.frameTicks;
    if (objects[0].centerX > slideEndX) {
        for (int i = 0; i < 2; ++i) {
            objects[i].centerX -= frameTicks;
            objects[i].centerY -= frameTicks;
        }
    }
    if (objects[0].centerX <= slideEndX || objects[0].centerY < slideEndY) changePart(demo, 1);
}

// Part 1: hold the morphing objects.
void holdCheck(Demo& demo) {
    Sequence& sequence = demo.sequence;
    sequence.partClock += demo.shell.frameTicks;
    if (sequence.partClock >= holdLength) changePart(demo, 2);
}

}  // namespace

void titleStep(Demo& demo) {
    // Each check runs if the part is its own when it is reached, so a part started by an
    // earlier check has its own check run in the same frame.
    const Sequence& sequence = demo.sequence;
    if (sequence.partNumber == -2.0f) splitSlide(demo);
    if (sequence.partNumber == -1.0f) waitCheck(demo);
    if (sequence.partNumber == 0.0f) slideInCheck(demo);
    if (sequence.partNumber == 1.0f) holdCheck(demo);
    if (sequence.partNumber == -4.0f) fadeInLogo(demo);
    if (sequence.partNumber == -3.0f) stillLogo(demo);
}

void fadeInLogo(Demo& demo) {
    Sequence& sequence = demo.sequence;
    // The level of this frame is the clock before its ticks are added.
    const int32_t level = truncToInt32(sequence.partClock);
    const uint32_t* picture = demo.assets.fadePicture;
    uint16_t* screen = demo.shell.chunkyBuffer;
    for (int i = 0; i < screenPixels; ++i) {
        const uint32_t pixel = picture[i];
        const int32_t red = static_cast<int32_t>((pixel >> fadeRedShift) & 0xFF);
        const int32_t green = static_cast<int32_t>((pixel >> fadeGreenShift) & 0xFF);
        const int32_t blue = static_cast<int32_t>(pixel & 0xFF);
        const int32_t red5 = (red * level) >> fadeShift5;
        const int32_t green6 = (green * level) >> fadeShift6;
        const int32_t blue5 = (blue * level) >> fadeShift5;
        screen[i] = static_cast<uint16_t>((red5 << 11) | (green6 << 5) | blue5);
    }
    sequence.partClock += demo.shell.frameTicks;
    if (sequence.partClock >= fadeLength) {
        sequence.partNumber = -3.0f;
        sequence.partClock = 0.0f;
    }
}

void drawEndPicture(Demo& demo) {
    std::memcpy(demo.shell.chunkyBuffer, demo.assets.endPicture, chunkyBufferBytes);
}
