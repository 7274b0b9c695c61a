// Full-screen pictures, the name sprite frames, the digit font and the files no effect shows.
#pragma once

#include <vector>

#include "effects/effects.h"
#include "run/run.h"
#include "tools/data/byte_writer.h"
#include "tools/data/image.h"
#include "tools/data/text.h"

namespace datamaker {

// The sizes the demo reads the pictures and sprite frames at.
constexpr int screenWidth = ::screenWidth;
constexpr int screenHeight = ::screenHeight;
constexpr int spriteWidth = nameSpriteWidth;
constexpr int spriteHeight = nameSpriteHeight;
constexpr int nameFrameCount = nameSpriteFrames;

struct Fonts {
    Font bold;
    Font regular;
};

// The font files, found at run time.
Fonts loadFonts();

Image titlePicture(const Fonts& fonts);  // the logo: the faded-in picture and the still logo
Image endPicture(const Fonts& fonts);
// Name sprite frames: 160x100 pixels of four bytes (unused, blue, green, red amounts).
std::vector<Bytes> nameFrames(const Fonts& fonts);
// Ten 7x7 glyphs of the digits, one byte a pixel, nonzero lit.
Bytes digitFont(const Fonts& fonts);

// Plausible contents for the files that must exist but that no effect reads.
Bytes bumpMap();                // 128x128 heights
Bytes sineTable(int variant);   // 320x200 bytes of sine offsets
Bytes bumpPicture();            // 320x256 heights
Image widePicture(bool blue);   // 320x300 pictures

}  // namespace datamaker
