// The gouraud table: every 15-bit colour at 32 shade levels, as RGB565 pixels.
#include "render/render.h"
#include "render/shade_rule.h"

void buildGouraudTable(Renderer& render) {
    // Each channel at each level, already in its place in the pixel; an entry is then three
    // look-ups joined. Green keeps five bits: the sixth, lowest bit of the pixel's green stays clear.
    uint16_t red[gouraudLevels][32], green[gouraudLevels][32], blue[gouraudLevels][32];
    for (int level = 0; level < gouraudLevels; ++level) {
        for (int x = 0; x < 32; ++x) {
            const int channel = shadeChannel(x, level);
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
