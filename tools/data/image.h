// Floating-point RGB images and their conversion to the demo's pixel formats.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/data/byte_writer.h"

namespace datamaker {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb mix(Rgb a, Rgb b, float t);
Rgb hsv(float hue, float saturation, float value);  // hue in turns

struct Image {
    Image(int width, int height) : width(width), height(height), pixels(size_t(width) * size_t(height)) {}
    Rgb& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const Rgb& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    int width, height;
    std::vector<Rgb> pixels;
};

// Channels are clamped to 0..1 and rounded to the field widths.
// 15-bit texels (bit 15 clear), red in bits 10-14, high byte first.
Bytes textureBytes(const Image& image);
// RGB565 pixels, high byte first.
Bytes rgb565Bytes(const Image& image);
// 32-bit pixels 0x00RRGGBB, most significant byte first.
Bytes rgb888Bytes(const Image& image);
uint16_t texel555(Rgb c);

}  // namespace datamaker
