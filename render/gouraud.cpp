// The gouraud table: every 15-bit colour at 32 shade levels, as RGB565 pixels.
#include "render/render.h"

namespace {

// One 5-bit channel x at level k: levels 0..15 scale it by (16 + k) / 32, levels 16..31 move it
// (k - 16) / 128 of the remaining way towards 32. Both are floors of exact fractions.
int gouraudChannel(int x, int level) {
    if (level < 16) return (x * (16 + level)) >> 5;
    return (128 * x + (level - 16) * (32 - x)) >> 7;
}

}  // namespace

void buildGouraudTable(Renderer& render) {
    // Each channel at each level, already in its place in the pixel; an entry is then three
    // look-ups joined. Green keeps five bits: the sixth, lowest bit of the pixel's green stays clear.
    uint16_t red[gouraudLevels][32], green[gouraudLevels][32], blue[gouraudLevels][32];
    for (int level = 0; level < gouraudLevels; ++level) {
        for (int x = 0; x < 32; ++x) {
            const int channel = gouraudChannel(x, level);
            red[level][x] = rgb565(channel, 0, 0);
            green[level][x] = rgb565(0, channel << 1, 0);
            blue[level][x] = rgb565(0, 0, channel);
        }
    }
    uint16_t* entry = render.gouraudTable;
    for (int colour = 0; colour < gouraudColours; ++colour) {
        const Channels c = unpack555(static_cast<uint16_t>(colour));
        for (int level = 0; level < gouraudLevels; ++level)
            *entry++ = static_cast<uint16_t>(red[level][c.red] | green[level][c.green] | blue[level][c.blue]);
    }
}
