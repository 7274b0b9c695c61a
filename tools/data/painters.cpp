// Texture painters: every texture of the bank, drawn from noise, cells and geometry.
#include "tools/data/painters.h"

#include <algorithm>
#include <cmath>

#include "tools/data/data_random.h"

namespace datamaker {

namespace {

// Waves written as sin(x * tau / 256 * k) repeat across the 256-texel texture only when k is a
// whole number; a fractional k leaves a seam where the texture wraps.
constexpr float tau = 6.28318530718f;

// The products and shifts wrap modulo 2^32, which unsigned arithmetic defines, so a given triple
// hashes the same on every run. Three zeros hash to 0.
uint32_t hash3(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x8DA6B343u ^ b * 0xD8163841u ^ c * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Dropping the low 8 bits leaves 24, which a float holds exactly. The largest result is therefore
// 16777215 / 16777216, and 1.0 is never reached.
float hashUnit(uint32_t a, uint32_t b, uint32_t c) { return float(hash3(a, b, c) >> 8) * (1.0f / 16777216.0f); }

// Has zero slope at 0 and 1, so neighbouring noise cells join without a crease. The input must
// already lie in 0..1.
float smooth(float t) { return t * t * (3.0f - 2.0f * t); }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// The limits may be given in falling order to get a falling ramp: smoothStep(6, 2, v) is 0 at v =
// 6, 0.5 at v = 4 and 1 at v = 2. They must differ, since their difference is the divisor.
float smoothStep(float a, float b, float v) { return smooth(clamp01((v - a) / (b - a))); }

// Nearest and second-nearest distances to jittered points of an n x n grid that repeats every
// 256 texels, with the index of the nearest cell.
struct Cells {
    // second - nearest is close to 0 on the border between two cells and grows inwards; the
    // painters use it to draw walls, cracks and seams.
    float nearest, second;
    uint32_t id;
};

// Uses seed for the horizontal jitter and seed + 1 for the vertical, so two patterns with adjacent
// seeds would share one of them.
Cells cellsAt(float x, float y, int n, uint32_t seed) {
    float size = 256.0f / float(n);
    int cx = int(std::floor(x / size)), cy = int(std::floor(y / size));
    Cells result{1e9f, 1e9f, 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int gx = cx + dx, gy = cy + dy;
            // Only the hash and the id use wrapped indices; the position keeps the unwrapped gx
            // and gy. With n = 8 and x = 2, the left neighbour gx = -1 takes its jitter from
            // column 7 but lies between x = -27.2 and -4.8, so distances carry on across the
            // texture's edge. Adding n before the second % keeps negative indices positive.
            uint32_t wx = uint32_t((gx % n + n) % n), wy = uint32_t((gy % n + n) % n);
            // The jitter stays within 0.15 to 0.85 of the cell, so points of neighbouring cells
            // stay at least 0.3 of a cell apart along the axis that separates them.
            float px = (float(gx) + 0.15f + 0.7f * hashUnit(wx, wy, seed)) * size;
            float py = (float(gy) + 0.15f + 0.7f * hashUnit(wx, wy, seed + 1)) * size;
            float d = std::hypot(px - x, py - y);
            // The old nearest must move down to second before it is overwritten. A tie falls
            // through to the second branch and gives a difference of 0.
            if (d < result.nearest) {
                result.second = result.nearest;
                result.nearest = d;
                result.id = wy * uint32_t(n) + wx;
            } else if (d < result.second) {
                result.second = d;
            }
        }
    return result;
}

// Calls texel once per texel, row by row, with whole-number coordinates starting at 0. The
// painters' constants assume that textureSize is 256.
template <typename Paint>
Image paint(Paint&& texel) {
    Image image(textureSize, textureSize);
    for (int y = 0; y < textureSize; ++y)
        for (int x = 0; x < textureSize; ++x) image.at(x, y) = texel(float(x), float(y));
    return image;
}

// Black stays exactly black below a small threshold, so additive objects skip it (texel 0).
Rgb glowCut(Rgb c) {
    // All three channels must be dim: (0.01, 0.01, 0.03) passes through unchanged.
    if (c.r < 0.02f && c.g < 0.02f && c.b < 0.02f) return {};
    return c;
}

// Scattered stars on top of an image.
void addStars(Image& image, int count, uint64_t seed, float brightness) {
    // All stars come from one generator, so an extra or missing draw in the loop moves every star
    // after it.
    DataRandom random(seed);
    for (int i = 0; i < count; ++i) {
        int x = random.below(image.width), y = random.below(image.height);
        // Multiplying two draws makes dim stars more common than bright ones.
        float b = brightness * (0.3f + 0.7f * random.unit() * random.unit());
        Rgb tint = mix(Rgb{0.7f, 0.8f, 1.0f}, Rgb{1.0f, 0.9f, 0.7f}, random.unit());
        image.at(x, y) = image.at(x, y) + tint * b;
        // Only stars whose two draws multiply to more than about 0.64 get a cross of rays, two
        // texels long in each direction.
        if (b > brightness * 0.75f) {
            for (int d = 1; d <= 2; ++d) {
                float f = b * (d == 1 ? 0.45f : 0.15f);
                // The rays wrap round the edges so that the star field tiles; the width is added
                // before % because x - d can be negative.
                image.at((x + d) % image.width, y) = image.at((x + d) % image.width, y) + tint * f;
                image.at((x - d + image.width) % image.width, y) = image.at((x - d + image.width) % image.width, y) + tint * f;
                image.at(x, (y + d) % image.height) = image.at(x, (y + d) % image.height) + tint * f;
                image.at(x, (y - d + image.height) % image.height) = image.at(x, (y - d + image.height) % image.height) + tint * f;
            }
        }
    }
}

}  // namespace

// Blends random values at the corners of a period x period grid laid over 256 texels. The result
// stays between the corner values, so within 0..1.
float periodicNoise(float x, float y, int period, uint32_t seed) {
    float cell = 256.0f / float(period);
    float gx = x / cell, gy = y / cell;
    int ix = int(std::floor(gx)), iy = int(std::floor(gy));
    float fx = smooth(gx - float(ix)), fy = smooth(gy - float(iy));
    auto corner = [&](int cx, int cy) {
        // Wrapping the corner indices makes the noise tile. With period 4 a cell is 64 texels, so
        // x = 250 lies between corners 3 and 4, and corner 4 reads the same value as corner 0.
        return hashUnit(uint32_t((cx % period + period) % period), uint32_t((cy % period + period) % period), seed);
    };
    float top = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * fx;
    float bottom = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * fx;
    return top + (bottom - top) * fy;
}

// Sums octaves of doubling frequency and halving weight, then divides by the total weight to stay
// within 0..1. Period 4 with 5 octaves uses grids of 4, 8, 16, 32 and 64 cells and a total of
// 1.9375. At least one octave is needed, or the division is 0 / 0.
float fractalNoise(float x, float y, int period, int octaves, uint32_t seed) {
    float sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        // Doubling the period keeps a whole number of cells in 256 texels, so the sum tiles like
        // its parts. The seed step gives each octave its own corner values.
        sum += periodicNoise(x, y, period << o, seed + uint32_t(o) * 101u) * weight;
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

// Green cells, darker away from their points, between pale walls. The wall colour is pure where
// the two nearest points differ by less than 0.5 texel in distance and gone from 4 texels on.
Image alienCells() {
    return paint([](float x, float y) {
        Cells c = cellsAt(x, y, 8, 11);
        float edge = c.second - c.nearest;
        float hue = 0.28f + 0.22f * hashUnit(c.id, 5, 17);
        float body = 0.25f + 0.45f * clamp01(1.0f - c.nearest / 24.0f);
        float grain = fractalNoise(x, y, 16, 3, 21);
        Rgb inside = hsv(hue, 0.75f, body * (0.7f + 0.5f * grain));
        Rgb wall = Rgb{0.85f, 1.0f, 0.45f};
        return mix(wall, inside, smoothStep(0.5f, 4.0f, edge));
    });
}

Image bronzeScales() {
    return paint([](float x, float y) {
        const float w = 32, h = 24;
        int row = int(std::floor(y / h));
        // Every second row moves by half a scale, 16 texels, so the scales overlap like roof
        // tiles.
        float shift = (row % 2) ? w * 0.5f : 0.0f;
        float lx = std::fmod(x + shift, w) - w * 0.5f;
        float ly = y - float(row) * h;
        // Distance from a centre two texels below the row's top, scaled so that 1 is 19.84 texels
        // away. At lx = 0, ly = 23 it is about 1.27, past the end of the rim ramp, so the lower
        // edge of each scale gets the full dark rim.
        float d = std::hypot(lx, (ly - 2.0f) * 1.2f) / (w * 0.62f);
        float rim = smoothStep(0.82f, 1.0f, d);
        float shine = clamp01(1.0f - d) * (0.6f + 0.4f * (1.0f - ly / h));
        Rgb bronze = mix(Rgb{0.35f, 0.2f, 0.08f}, Rgb{1.0f, 0.78f, 0.4f}, shine);
        return mix(bronze, Rgb{0.12f, 0.06f, 0.03f}, rim * 0.8f);
    });
}

// Whole-number multiples of a and b make the waves tile. v stays within -4.5..4.5, so the hue
// passed to hsv can go slightly beyond 1.
Image plasma() {
    return paint([](float x, float y) {
        float a = x * tau / 256.0f, b = y * tau / 256.0f;
        float v = std::sin(2.0f * a) + std::sin(3.0f * b) + std::sin(a + 2.0f * b) + std::sin(3.0f * a - b) +
                  std::sin(4.0f * a + 3.0f * b) * 0.5f;
        return hsv(v * 0.12f + 0.55f, 0.85f, 0.75f + 0.25f * std::sin(v * 2.0f));
    });
}

Image techPanels() {
    Image image = paint([](float x, float y) {
        int px = int(x) % 64, py = int(y) % 32;
        // Numbers the 64 x 32 panels 0 to 31, four to a row: x = 70, y = 40 is panel 1 + 4 * 1 =
        // 5. Hashing this number with different constants makes each panel's tone, tint, band,
        // vents and lamp independent choices.
        uint32_t id = uint32_t(int(x) / 64 + 4 * (int(y) / 32));
        float tone = 0.32f + 0.12f * hashUnit(id, 3, 9);
        float grain = fractalNoise(x, y, 32, 3, 77) * 0.12f;
        Rgb tint = hashUnit(id, 4, 5) > 0.7f ? Rgb{0.7f, 1.05f, 1.1f} : Rgb{0.85f, 0.95f, 1.2f};
        Rgb base = tint * tone + Rgb{grain, grain, grain};
        if (hashUnit(id, 6, 7) > 0.8f && py > 22 && py < 29) {  // a hazard band
            base = (int(x + y) / 5) % 2 ? Rgb{0.95f, 0.7f, 0.1f} : Rgb{0.08f, 0.07f, 0.06f};
        }
        // The bevels come after the hazard band so that they shade it too. In a corner that has
        // both, the light is added first and then dimmed by the shadow.
        if (px < 2 || py < 2) base = base + Rgb{0.3f, 0.3f, 0.35f};          // lit bevel
        if (px > 61 || py > 29) base = base * 0.35f;                         // shadowed bevel
        if (hashUnit(id, 7, 1) > 0.6f && py > 12 && py < 19 && px > 8 && px < 56) {  // vents
            base = ((px / 4) % 2) ? base * 0.3f : base;
        }
        if (hashUnit(id, 8, 2) > 0.55f) {  // a lamp
            float d = std::hypot(float(px) - 52.0f, float(py) - 8.0f);
            Rgb lamp = hashUnit(id, 9, 3) > 0.5f ? Rgb{1.0f, 0.55f, 0.1f} : Rgb{0.2f, 0.9f, 1.0f};
            // Full brightness up to 1.8 texels from the centre, fading to nothing at 4.8.
            base = base + lamp * clamp01(1.6f - d / 3.0f);
        }
        return base;
    });
    return image;
}

Image nebula() {
    Image image = paint([](float x, float y) {
        float gas = fractalNoise(x, y, 4, 5, 301);
        // The offset and the other seed keep the blue gas from following the purple; the noise
        // repeats every 256 texels, so the shifted copy still tiles.
        float gas2 = fractalNoise(x + 37.0f, y + 91.0f, 4, 5, 411);
        float dense = smoothStep(0.45f, 0.8f, gas);
        Rgb c = Rgb{0.01f, 0.01f, 0.05f};
        c = c + Rgb{0.55f, 0.12f, 0.55f} * dense;
        c = c + Rgb{0.05f, 0.35f, 0.6f} * smoothStep(0.5f, 0.85f, gas2);
        // Glows only where both gases are dense: 0.7 and 0.7 give 0.784, inside the ramp, while
        // 0.6 and 0.6 give 0.576 and add nothing.
        c = c + Rgb{0.9f, 0.5f, 0.3f} * std::pow(smoothStep(0.62f, 0.9f, gas * gas2 * 1.6f), 2.0f);
        return c;
    });
    addStars(image, 900, 5150, 1.0f);
    return image;
}

Image latticeCage() {
    return paint([](float x, float y) {
        // dx and dy are 16 on the grid lines, at multiples of 32, and 0 midway between them. At x
        // = 2, dx is 14, halfway up the bar's ramp; at x = 4 it is 12 and the bar is gone.
        float dx = std::fabs(std::fmod(x, 32.0f) - 16.0f), dy = std::fabs(std::fmod(y, 32.0f) - 16.0f);
        float bar = std::max(smoothStep(12.5f, 15.5f, dx), smoothStep(12.5f, 15.5f, dy));
        // The limits fall, so the node is full within 2 texels of a crossing and gone at 6.
        float node = smoothStep(6.0f, 2.0f, std::hypot(16.0f - dx, 16.0f - dy));
        float shine = 0.5f + 0.5f * std::sin(x * tau / 256.0f * 2.0f + y * tau / 256.0f);
        Rgb back = Rgb{0.02f, 0.03f, 0.08f} + Rgb{0.05f, 0.0f, 0.1f} * fractalNoise(x, y, 8, 3, 12);
        Rgb metal = mix(Rgb{0.1f, 0.5f, 0.9f}, Rgb{0.7f, 1.0f, 1.0f}, shine);
        return mix(back, metal, bar) + Rgb{1.0f, 0.8f, 0.4f} * node;
    });
}

Image flareGlow() {
    return paint([](float x, float y) {
        // The centre lies between texels 127 and 128, which keeps the image symmetrical. r is 1 at
        // the middle of each side and about 1.41 in the corners.
        float dx = x - 127.5f, dy = y - 127.5f;
        float r = std::hypot(dx, dy) / 127.5f;
        float angle = std::atan2(dy, dx);
        float core = std::exp(-r * r * 18.0f);
        float halo = std::exp(-r * r * 4.0f) * 0.45f;
        // The absolute value turns the four cycles of the cosine into eight rays, and the high
        // power makes them thin. The second set's 0.3927 is added after the multiplication by 4,
        // so it turns those rays by only about 5.6 degrees.
        float rays = std::pow(std::fabs(std::cos(angle * 4.0f)), 24.0f) * std::exp(-r * 3.0f) * 0.9f +
                     std::pow(std::fabs(std::cos(angle * 4.0f + 0.3927f)), 40.0f) * std::exp(-r * 5.0f) * 0.5f;
        float ring = std::exp(-std::pow((r - 0.72f) * 14.0f, 2.0f)) * 0.25f;
        // Falls from 1 at r = 0.85 to 0 at r = 1, so the glow ends before the texture's border and
        // no square outline shows when it is added to the picture.
        float fade = smoothStep(1.0f, 0.85f, r);
        Rgb c = Rgb{1.0f, 0.95f, 0.8f} * core + Rgb{1.0f, 0.55f, 0.2f} * halo + Rgb{1.0f, 0.8f, 0.5f} * rays +
                Rgb{0.4f, 0.6f, 1.0f} * ring;
        return glowCut(c * fade);
    });
}

Image glowGrid() {
    return paint([](float x, float y) {
        // Adding 8 puts the lines at x and y = 24, 56 and so on up to 248, away from the texture's
        // edge. 16 - dx is then the distance to the nearest line.
        float dx = std::fabs(std::fmod(x + 8.0f, 32.0f) - 16.0f), dy = std::fabs(std::fmod(y + 8.0f, 32.0f) - 16.0f);
        float line = std::max(std::exp(-std::pow(16.0f - dx, 2.0f) * 0.6f), std::exp(-std::pow(16.0f - dy, 2.0f) * 0.6f));
        float cross = std::exp(-(std::pow(16.0f - dx, 2.0f) + std::pow(16.0f - dy, 2.0f)) * 0.08f);
        return glowCut(Rgb{0.1f, 0.55f, 1.0f} * line + Rgb{0.9f, 0.95f, 1.0f} * cross);
    });
}

Image haloBands() {
    return paint([](float x, float y) {
        (void)x;
        // Eight wide pink bands, one every 32 texels. The 24 fine yellow lines fall on either side
        // of each pink peak and midway between bands: with pink at y = 8, yellow peaks near 2.7,
        // 13.3 and 24.
        float band = std::pow(0.5f + 0.5f * std::sin(y * tau / 256.0f * 8.0f), 6.0f);
        float fine = std::pow(0.5f + 0.5f * std::sin(y * tau / 256.0f * 24.0f), 12.0f);
        Rgb c = Rgb{1.0f, 0.3f, 0.7f} * band + Rgb{1.0f, 0.85f, 0.3f} * fine * 0.8f;
        return glowCut(c);
    });
}

Image retroSunset() {
    Image image = paint([](float x, float y) {
        const float horizon = 150.0f;
        if (y < horizon) {
            float t = y / horizon;
            Rgb sky = mix(Rgb{0.08f, 0.02f, 0.25f}, Rgb{0.95f, 0.3f, 0.45f}, std::pow(t, 1.6f));
            sky = mix(sky, Rgb{1.0f, 0.65f, 0.25f}, smoothStep(0.85f, 1.0f, t));
            // The sun: a banded disc, yellow at the top, magenta at the bottom.
            float d = std::hypot(x - 128.0f, y - 108.0f);
            if (d < 62.0f) {
                // Runs from 0 at the sun's top, y = 46, over its 124-texel diameter. The horizon
                // cuts the disc off at about 0.83.
                float s = (y - 46.0f) / 124.0f;
                // Gaps start below y = 100, one every 10 texels, and widen downwards: 2 texels at
                // first, 5.2 at y = 140. The sky already painted shows through them.
                bool gap = y > 100.0f && std::fmod(y - 100.0f, 10.0f) < 2.0f + (y - 100.0f) * 0.08f;
                if (!gap) sky = mix(Rgb{1.0f, 0.95f, 0.3f}, Rgb{1.0f, 0.2f, 0.6f}, clamp01(s));
            } else {
                sky = sky + Rgb{1.0f, 0.5f, 0.4f} * (0.35f * std::exp(-(d - 62.0f) / 14.0f));
            }
            // Mountains in front of the sun.
            float ridge = horizon - 10.0f - 22.0f * fractalNoise(x, 0.0f, 4, 4, 99) - 10.0f * std::fabs(std::sin(x * 0.05f));
            if (y > ridge) sky = mix(Rgb{0.18f, 0.03f, 0.3f}, Rgb{0.45f, 0.1f, 0.5f}, (y - ridge) / 30.0f);
            return sky;
        }
        // The neon grid floor, converging on the horizon.
        float depth = (y - horizon + 2.0f) / (256.0f - horizon);
        float z = 1.0f / depth;
        float gx = (x - 128.0f) * z / 16.0f;
        // Multiplying by 16 / z turns the distance back into texels, so the lines keep their width
        // at every depth. Near the horizon they lie less than a texel apart and merge into a glow.
        float lineX = std::exp(-std::pow((gx - std::round(gx)) * 16.0f / z, 2.0f));
        float gz = z * 4.0f;
        float lineZ = std::exp(-std::pow((gz - std::round(gz)) * 3.0f / (z * 0.5f + 0.5f), 2.0f));
        Rgb floor = mix(Rgb{0.05f, 0.0f, 0.12f}, Rgb{0.2f, 0.0f, 0.3f}, depth);
        // The maximum, not the sum, keeps crossings from being brighter than the lines.
        float glow = std::max(lineX, lineZ);
        return floor + Rgb{0.2f, 0.95f, 1.0f} * glow * (0.4f + 0.6f * depth) + Rgb{1.0f, 0.3f, 0.8f} * (0.3f * (1.0f - depth));
    });
    DataRandom random(808);
    for (int i = 0; i < 120; ++i) {
        int x = random.below(256), y = random.below(90);
        // The sun's radius is 62, so 70 leaves a margin round it, and rows below 90 stay above the
        // highest ridge at 108. A rejected star does not draw its brightness, so changing this
        // test changes every later star.
        if (std::hypot(float(x) - 128.0f, float(y) - 108.0f) > 70.0f) image.at(x, y) = image.at(x, y) + Rgb{0.8f, 0.8f, 0.9f} * random.unit();
    }
    return image;
}

Image marble() {
    return paint([](float x, float y) {
        // Shifts the sine's phase by up to 6 radians, which bends straight stripes into veins.
        float turbulence = fractalNoise(x, y, 4, 5, 555) * 6.0f;
        float vein = std::fabs(std::sin(x * tau / 256.0f * 2.0f + y * tau / 256.0f + turbulence));
        // A power below 1 lifts all but the smallest values (0.1 becomes about 0.45), leaving thin
        // dark veins on pale stone.
        vein = std::pow(vein, 0.35f);
        return mix(Rgb{0.25f, 0.3f, 0.55f}, Rgb{0.95f, 0.93f, 0.9f}, vein);
    });
}

Image copperPlates() {
    return paint([](float x, float y) {
        int px = int(x) % 64, py = int(y) % 64;
        float grain = fractalNoise(x, y, 32, 4, 606);
        float patina = smoothStep(0.55f, 0.75f, fractalNoise(x, y, 8, 4, 707));
        Rgb copper = mix(Rgb{0.55f, 0.25f, 0.1f}, Rgb{1.0f, 0.6f, 0.35f}, grain);
        copper = mix(copper, Rgb{0.2f, 0.7f, 0.55f}, patina * 0.8f);
        if (px < 2 || py < 2) copper = copper * 1.4f;
        if (px > 61 || py > 61) copper = copper * 0.3f;
        // Four rivets per plate, drawn last so that they replace the patina beneath them; each
        // shades from a bright centre to a dark rim at 3.5 texels.
        for (int cx : {8, 56})
            for (int cy : {8, 56}) {
                float d = std::hypot(float(px - cx), float(py - cy));
                if (d < 3.5f) copper = mix(Rgb{1.0f, 0.85f, 0.6f}, Rgb{0.3f, 0.15f, 0.05f}, d / 3.5f);
            }
        return copper;
    });
}

Image rainbowChecker() {
    return paint([](float x, float y) {
        int cx = int(x) / 32, cy = int(y) / 32;
        float lx = std::fmod(x, 32.0f), ly = std::fmod(y, 32.0f);
        bool dark = (cx + cy) % 2;
        // cx + cy runs from 0 to 14, so the squares on one diagonal share a hue and the rainbow
        // ends at 0.875, short of repeating.
        Rgb c = hsv(float(cx + cy) / 16.0f, dark ? 0.9f : 0.35f, dark ? 0.55f : 1.0f);
        float bevel = (lx < 3 || ly < 3) ? 1.25f : (lx > 28 || ly > 28) ? 0.6f : 1.0f;
        return c * bevel;
    });
}

// Each cell has one flat tint and brightness taken from its id, with a white line along its
// borders.
Image crystal() {
    return paint([](float x, float y) {
        Cells c = cellsAt(x, y, 6, 808);
        float edge = c.second - c.nearest;
        float facet = hashUnit(c.id, 1, 2);
        // Ice-bright facets, so the gem stands out against the busiest backgrounds.
        Rgb body = mix(Rgb{0.55f, 0.85f, 1.0f}, Rgb{0.85f, 0.7f, 1.0f}, facet);
        body = body * (0.7f + 0.35f * hashUnit(c.id, 3, 4));
        return mix(Rgb{1.0f, 1.0f, 1.0f}, body, smoothStep(0.0f, 3.0f, edge));
    });
}

Image lava() {
    return paint([](float x, float y) {
        Cells c = cellsAt(x, y, 7, 909);
        float crack = 1.0f - smoothStep(0.0f, 6.0f, c.second - c.nearest);
        float heat = fractalNoise(x, y, 8, 4, 919);
        Rgb crust = Rgb{0.15f, 0.05f, 0.04f} * (0.6f + heat);
        // Squaring crack keeps the yellow to the middle of a crack. At a distance difference of 3
        // texels crack is 0.5, so the glow is only a quarter of the way to yellow and covers half
        // the crust.
        Rgb glow = mix(Rgb{1.0f, 0.25f, 0.0f}, Rgb{1.0f, 0.95f, 0.5f}, crack * crack);
        return mix(crust, glow, crack);
    });
}

Image chromeBands() {
    return paint([](float x, float y) {
        float t = std::fmod(y / 64.0f + 0.08f * std::sin(x * tau / 256.0f * 2.0f), 1.0f);
        // fmod keeps the sign of its first argument. At y = 0, x = 96 the wobble gives -0.08,
        // which becomes 0.92, the end of the band above.
        if (t < 0) t += 1.0f;
        if (t < 0.45f) return mix(Rgb{0.15f, 0.35f, 0.8f}, Rgb{0.95f, 0.97f, 1.0f}, t / 0.45f);
        if (t < 0.5f) return mix(Rgb{1.0f, 1.0f, 1.0f}, Rgb{0.3f, 0.2f, 0.1f}, (t - 0.45f) / 0.05f);
        return mix(Rgb{0.55f, 0.4f, 0.25f}, Rgb{0.1f, 0.08f, 0.06f}, (t - 0.5f) / 0.5f);
    });
}

Image circuitBoard() {
    Image image = paint([](float x, float y) {
        float grain = fractalNoise(x, y, 64, 2, 1001) * 0.06f;
        return Rgb{0.02f + grain, 0.22f + grain, 0.1f + grain};
    });
    // Traces and chips share this generator, so changing the number of draws for a trace also
    // moves the chips.
    DataRandom random(4242);
    // Traces: walks on an 8-texel grid that turn at right angles, with a pad at each end.
    for (int t = 0; t < 70; ++t) {
        int x = random.below(32) * 8, y = random.below(32) * 8;
        int dir = random.below(4);
        int steps = 4 + random.below(20);
        for (int s = 0; s < steps * 8; ++s) {
            for (int w = -1; w <= 1; ++w) {
                // Even directions run along x, so the three-texel width is spread along y, and the
                // other way round.
                int px = (dir % 2 == 0) ? x : x + w, py = (dir % 2 == 0) ? y + w : y;
                image.at((px + 256) % 256, (py + 256) % 256) = Rgb{0.85f, 0.7f, 0.25f};
            }
            x = (x + (dir == 0 ? 1 : dir == 2 ? -1 : 0) + 256) % 256;
            y = (y + (dir == 1 ? 1 : dir == 3 ? -1 : 0) + 256) % 256;
            // Tested after the step, once every 8 texels, so turns happen only on grid points.
            // Adding 1 or 3 modulo 4 is a quarter turn either way and never a reversal.
            if (s % 8 == 7 && random.below(5) == 0) dir = (dir + (random.below(2) ? 1 : 3)) % 4;
        }
        // Drawn round the point where the walk stopped, after the trace, so that the pad's dark 3
        // x 3 hole stays visible.
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (dx * dx + dy * dy <= 9) image.at((x + dx + 256) % 256, (y + dy + 256) % 256) = dx * dx + dy * dy <= 2 ? Rgb{0.1f, 0.1f, 0.1f} : Rgb{1.0f, 0.9f, 0.5f};
    }
    // Chips.
    for (int c = 0; c < 7; ++c) {
        int x0 = random.below(220), y0 = random.below(220), w = 16 + random.below(24), h = 12 + random.below(16);
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                bool edge = x == x0 || y == y0;
                image.at(x, y) = edge ? Rgb{0.3f, 0.3f, 0.32f} : Rgb{0.06f, 0.06f, 0.08f};
            }
        for (int x = x0 + 2; x < x0 + w - 1; x += 4) {
            for (int d = 1; d <= 3; ++d) {
                // A chip may start in rows 0 to 2, where its upper pins would reach negative rows.
                if (y0 - d >= 0) image.at(x, y0 - d) = Rgb{0.8f, 0.8f, 0.85f};
                if (y0 + h - 1 + d < 256) image.at(x, y0 + h - 1 + d) = Rgb{0.8f, 0.8f, 0.85f};
            }
        }
    }
    return image;
}

Image kaleidoscope() {
    return paint([](float x, float y) {
        float dx = x - 127.5f, dy = y - 127.5f;
        float r = std::hypot(dx, dy);
        float a = std::atan2(dy, dx);
        float sector = tau / 12.0f;
        // Folds the angle into 12 mirrored sectors of 30 degrees: 40 and 50 degrees both become 5.
        // atan2 can return negative angles, so a full turn is added before fmod.
        float fa = std::fabs(std::fmod(a + tau, sector) - sector * 0.5f);
        float px = r * std::cos(fa), py = r * std::sin(fa);
        float pattern = std::sin(px * 0.09f) * std::cos(py * 0.11f) + std::sin(r * 0.06f);
        float ring = 0.5f + 0.5f * std::cos(r * 0.16f);
        float hue = r / 180.0f + pattern * 0.15f;
        Rgb c = hsv(hue, 0.85f, 0.35f + 0.65f * ring);
        float petal = std::fabs(std::sin(fa * 3.0f + r * 0.03f));
        c = mix(c, hsv(hue + 0.5f, 0.9f, 1.0f), smoothStep(0.92f, 0.99f, petal));
        return c;
    });
}

Image hotStar() {
    return paint([](float x, float y) {
        // Hot cells with white-hot cores and thin orange seams between them.
        Cells c = cellsAt(x, y, 6, 1414);
        // Falls to about a third at 7.7 texels from the cell's point. Between spot and seam both
        // terms fade out, and glowCut makes those texels exactly black.
        float spot = std::exp(-c.nearest * c.nearest / 60.0f);
        float seam = std::exp(-std::pow(c.second - c.nearest, 2.0f) * 0.5f) * 0.6f;
        Rgb col = Rgb{1.0f, 0.45f, 0.05f} * seam + mix(Rgb{1.0f, 0.6f, 0.1f}, Rgb{1.0f, 1.0f, 0.85f}, spot) * spot;
        return glowCut(col);
    });
}

Image neonRings() {
    return paint([](float x, float y) {
        float a = std::pow(0.5f + 0.5f * std::cos(x * tau / 256.0f * 4.0f), 30.0f);
        // Half a cycle out of step with a, so pink lines at x = 32, 96, 160 and 224 lie between
        // cyan ones at 0, 64, 128 and 192. The pulse is reversed for them, so one colour brightens
        // as the other dims.
        float b = std::pow(0.5f + 0.5f * std::cos(x * tau / 256.0f * 4.0f + 3.14159f), 30.0f);
        float pulse = 0.6f + 0.4f * std::sin(y * tau / 256.0f * 6.0f);
        Rgb c = Rgb{0.1f, 0.9f, 1.0f} * a * pulse + Rgb{1.0f, 0.2f, 0.8f} * b * (1.6f - pulse);
        return glowCut(c);
    });
}

Image auroraSky() {
    Image image = paint([](float x, float y) {
        float t = y / 255.0f;
        Rgb sky = mix(Rgb{0.0f, 0.02f, 0.1f}, Rgb{0.05f, 0.1f, 0.3f}, t);
        float curtain = fractalNoise(x, 0.0f, 8, 4, 2020);
        float top = 40.0f + 50.0f * curtain;
        float streak = 0.5f + 0.5f * std::sin(x * 0.9f + 6.0f * fractalNoise(x, y, 16, 2, 2121));
        // A rising ramp times a falling one. With curtain = 0.5, top is 65: the light starts at y
        // = 55, is full from 85 to 95 and ends at 175.
        float body = smoothStep(top - 10.0f, top + 20.0f, y) * smoothStep(top + 110.0f, top + 30.0f, y);
        float hue = 0.33f + 0.45f * smoothStep(top + 10.0f, top + 100.0f, y);
        sky = sky + hsv(hue, 0.8f, 1.0f) * (body * (0.3f + 0.7f * streak) * 0.9f);
        return sky;
    });
    addStars(image, 500, 2323, 0.9f);
    return image;
}

Image goldOrnament() {
    return paint([](float x, float y) {
        auto height = [](float px, float py) {
            float a = px * tau / 128.0f, b = py * tau / 128.0f;
            float ornament = std::sin(a) * std::sin(b) + 0.5f * std::sin(2.0f * a + b) * std::cos(a - 2.0f * b);
            float ring = std::cos(std::hypot(std::fmod(px, 128.0f) - 64.0f, std::fmod(py, 128.0f) - 64.0f) * 0.15f);
            return ornament + 0.5f * ring;
        };
        // Differences across two texels give the slope of the relief. Flat ground gets 0.55 light;
        // height rising to the right or downwards darkens it, as if lit from the upper left.
        float hx = height(x + 1.0f, y) - height(x - 1.0f, y);
        float hy = height(x, y + 1.0f) - height(x, y - 1.0f);
        float light = clamp01(0.55f - 1.8f * hx - 1.4f * hy);
        Rgb gold = mix(Rgb{0.35f, 0.18f, 0.02f}, Rgb{1.0f, 0.85f, 0.35f}, light);
        // The eighth power limits the highlight to the steepest lit slopes: light 0.55 adds almost
        // nothing, 1 adds 0.6.
        return gold + Rgb{1.0f, 1.0f, 0.9f} * std::pow(light, 8.0f) * 0.6f;
    });
}

Image stainedGlass() {
    return paint([](float x, float y) {
        Cells c = cellsAt(x, y, 9, 3030);
        // Solid lead where the two nearest distances differ by less than 1.2 texels, pure glass
        // from 2.6 on.
        float lead = smoothStep(1.2f, 2.6f, c.second - c.nearest);
        float hue = hashUnit(c.id, 9, 9);
        float glow = 0.65f + 0.35f * clamp01(1.0f - c.nearest / 22.0f);
        float streak = fractalNoise(x, y, 32, 2, 3131) * 0.25f;
        Rgb glass = hsv(hue, 0.85f, glow + streak);
        return mix(Rgb{0.03f, 0.02f, 0.02f}, glass, lead);
    });
}

Image nightSky() {
    Image image = paint([](float x, float y) {
        Rgb sky = mix(Rgb{0.0f, 0.0f, 0.06f}, Rgb{0.05f, 0.08f, 0.22f}, y / 255.0f);
        float d = std::hypot(x - 180.0f, y - 70.0f);
        // A full disc of radius 22, then a halo that starts at a quarter of its brightness, so the
        // rim stays sharp.
        sky = sky + Rgb{0.9f, 0.9f, 0.75f} * (d < 22.0f ? 1.0f : 0.25f * std::exp(-(d - 22.0f) / 20.0f));
        return sky;
    });
    addStars(image, 300, 4040, 0.8f);
    return image;
}

}  // namespace datamaker
