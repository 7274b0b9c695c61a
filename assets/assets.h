// State of the start-up loader: pictures, textures and font read from the data directory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ground/blocks.h"
#include "ground/screen.h"
#include "scene/mesh.h"

// Sizes of the blocks the pictures live in.
constexpr size_t endPictureBytes = 128000;            // 320x200 RGB565
constexpr int titlePicturePixels = 384000;            // the three title pictures' block
constexpr size_t titlePicturesBytes = size_t{titlePicturePixels} * 2;
constexpr int logoPictureOffset = 96000;              // in pixels, inside the title pictures
constexpr size_t fadePictureBytes = 256000;           // 320x200 pixels of 4 bytes
// The blocks of the files no effect reads: bump2.ch, sine.ch, sine2.ch, bumppic.ch, nightowl3.
constexpr size_t unusedBlockBytes[5] = {16384, 64000, 64000, 81920, 131072};

// Object and animation points are stored at a fortieth of the scene's scale.
constexpr double pointScale = 40.0;

// The texture bank's slots start-up fills (slot 24 is never filled).
constexpr int loadedTextureSlots = 24;

// The digit font: ten 7x7 byte glyphs, top row first; a nonzero byte is a lit pixel.
constexpr int digitGlyphSize = 7;
constexpr size_t digitFontBytes = 10 * digitGlyphSize * digitGlyphSize;

struct Assets {
    uint8_t* nameSprites = nullptr;     // five frames of 160x100 pixels of 4 bytes
    uint16_t* endPicture = nullptr;     // 320x200 RGB565
    uint8_t* digitFont = nullptr;       // ten 7x7 byte glyphs
    uint16_t* textureBank = nullptr;    // slot 0 of 25; one zero guard slot lies just before it
    uint16_t* titlePictures = nullptr;  // titlePicturePixels
    uint16_t* logoPicture = nullptr;    // titlePictures + logoPictureOffset
    uint32_t* fadePicture = nullptr;    // 320x200 pixels, red 16..23, green 8..15, blue 0..7
    uint8_t* unusedBlocks[5] = {};      // files that must exist although no effect reads them

    // Object loading: the file image being parsed, each object's counts from the counting pass,
    // and the running ends of objectPoints and objectTriangles during the reading pass.
    uint8_t* fileImage = nullptr;
    ObjectCounts countedObjects[objectCount] = {};
    int32_t pointsRead = 0;
    int32_t trianglesRead = 0;
};

// The texture bank as read (big-endian, loadedTextureSlots slots) made native with 15-bit
// colours: bit 15 of every texel cleared, so that every texel indexes the shade table.
void convertTextureBank(uint16_t* textureBank);
// Every point's four values scaled from the files' scale to the scene's (pointScale).
void scaleObjectPoints(Point4* points, int64_t count);

// Allocates one of the loader's blocks (pictures, sprites, font, texture bank, unread files) into
// its field of assets.
Problem takeAssetBlock(Assets& assets, BlockSource source, BlockId id);
