// Colour helpers and the pixel-format writers.
#include "tools/data/image.h"

#include <algorithm>
#include <cmath>

#include "ground/rgb565.h"

namespace datamaker {

namespace {
// Turns float channels into packed integers and writes them high byte first, pixel by pixel in row
// order. Each format goes through level, which clamps before rounding so that no channel spills
// into its neighbour's bits: 0.5 in five bits is 15.5 and becomes 16.
int level(float channel, int top) { return int(std::lround(std::clamp(channel, 0.0f, 1.0f) * float(top))); }
}  // namespace

Rgb mix(Rgb a, Rgb b, float t) { return a * (1.0f - t) + b * t; }

// Subtracting the floor wraps the hue, so -0.25 equals 0.75. At hue 0 the offsets 5, 3 and 1 leave
// red at value and lower green and blue to value * (1 - saturation).
Rgb hsv(float hue, float saturation, float value) {
    float h = (hue - std::floor(hue)) * 6.0f;
    auto channel = [&](float offset) {
        float k = std::fmod(offset + h, 6.0f);
        return value - value * saturation * std::clamp(std::min(k, 4.0f - k), 0.0f, 1.0f);
    };
    return {channel(5.0f), channel(3.0f), channel(1.0f)};
}

uint16_t texel555(Rgb c) { return rgb555(level(c.r, 31), level(c.g, 31), level(c.b, 31)); }

Bytes textureBytes(const Image& image) {
    ByteWriter out;
    for (const Rgb& c : image.pixels) out.be16(texel555(c));
    return out.take();
}

Bytes rgb565Bytes(const Image& image) {
    ByteWriter out;
    for (const Rgb& c : image.pixels) out.be16(rgb565(level(c.r, 31), level(c.g, 63), level(c.b, 31)));
    return out.take();
}

Bytes rgb888Bytes(const Image& image) {
    ByteWriter out;
    for (const Rgb& c : image.pixels) out.be32(uint32_t((level(c.r, 255) << 16) | (level(c.g, 255) << 8) | level(c.b, 255)));
    return out.take();
}

}  // namespace datamaker
