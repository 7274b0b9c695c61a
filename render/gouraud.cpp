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
    uint16_t* entry = render.gouraudTable;
    for (int colour = 0; colour < gouraudColours; ++colour) {
        const Channels c = unpack555(static_cast<uint16_t>(colour));
        for (int level = 0; level < gouraudLevels; ++level) {
            // Green keeps five bits: the sixth, lowest bit of the pixel's green stays clear.
            *entry++ = rgb565(gouraudChannel(c.red, level), gouraudChannel(c.green, level) << 1,
                              gouraudChannel(c.blue, level));
        }
    }
}
