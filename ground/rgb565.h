// Pixels and colours: RGB565 screen pixels, the 15-bit colours of the textures, the shade
// table's index and the blend modes a scene object is drawn with. Core, tools and tests share it.
#pragma once

#include <cstdint>

// RGB565: red in bits 11..15, green 5..10, blue 0..4.
constexpr uint16_t redMask565 = 0xF800;
constexpr uint16_t greenMask565 = 0x07E0;
constexpr uint16_t blueMask565 = 0x001F;
constexpr int redShift565 = 11;
constexpr int greenShift565 = 5;

struct Channels {
    int red, green, blue;
};

// red and blue 0..31, green 0..63.
constexpr uint16_t rgb565(int red, int green, int blue) {
    return static_cast<uint16_t>(red << redShift565 | green << greenShift565 | blue);
}
constexpr Channels unpack565(uint16_t pixel) {
    return {pixel >> redShift565, (pixel & greenMask565) >> greenShift565, pixel & blueMask565};
}

// 15-bit colours (texels): red in bits 10..14, green 5..9, blue 0..4, each 0..31. The loader
// clears bit 15 of every texel, so that each indexes the shade table.
constexpr uint16_t colour15Mask = 0x7FFF;
constexpr int redShift555 = 10;
constexpr int greenShift555 = 5;

constexpr uint16_t rgb555(int red, int green, int blue) {
    return static_cast<uint16_t>(red << redShift555 | green << greenShift555 | blue);
}
constexpr Channels unpack555(uint16_t colour) {
    return {(colour >> redShift555) & 31, (colour >> greenShift555) & 31, colour & 31};
}

// The shade table holds each 15-bit colour at 32 levels: entry (colour << 5) | level.
constexpr int gouraudLevelBits = 5;
constexpr uint32_t gouraudIndex(uint32_t colour, uint32_t level) { return colour << gouraudLevelBits | level; }

// A scene object's blend mode: additive draws its triangles with the saturating additive filler;
// any other value (1.0 in the script) draws them opaque.
constexpr float blendOpaque = 1.0f;
constexpr float blendAdditive = 2.0f;
