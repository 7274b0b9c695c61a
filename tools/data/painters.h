// Texture painters: 256x256 procedural pictures for the texture bank.
#pragma once

#include "tools/data/image.h"

namespace datamaker {

constexpr int textureSize = 256;

// Smooth value noise that repeats every `period` texels (period divides 256), and a sum of
// octaves of it; deterministic from the seed.
float periodicNoise(float x, float y, int period, uint32_t seed);
float fractalNoise(float x, float y, int period, int octaves, uint32_t seed);

Image alienCells();        // glowing cell walls, organic
Image bronzeScales();      // overlapping scales
Image plasma();            // the classic sine plasma, repeating
Image techPanels();        // hull plates with lamps
Image nebula();            // stars and coloured gas
Image latticeCage();       // glowing bars on black
Image flareGlow();         // radial glow with rays on black
Image glowGrid();          // thin glowing grid lines on black
Image haloBands();         // glowing bands on black
Image retroSunset();       // striped sun over a neon grid sea: rich detail for the water
Image marble();
Image copperPlates();
Image rainbowChecker();
Image crystal();
Image lava();
Image chromeBands();
Image circuitBoard();
Image kaleidoscope();      // colourful mosaic of rings: rich detail for the water
Image hotStar();           // bright spots and filaments on black
Image neonRings();         // neon rings on black
Image auroraSky();         // sky with aurora and stars, for the dome
Image goldOrnament();
Image stainedGlass();      // coloured glass with dark leading: rich detail for the water
Image nightSky();          // a moonlit sky (a picture no effect shows)

}  // namespace datamaker
