// The demo's icon, made from its own logo: the "T" of the title picture (data/zellogo2), scaled to
// each icon size, written as a Windows .ico and as RGBA pixels for the Linux window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace icon {

constexpr int logoWidth = 320;
constexpr int logoHeight = 200;
// The sizes of the .ico, 16 to 256 pixels square.
constexpr int icoSizes[] = {16, 24, 32, 48, 64, 128, 256};
// The Linux window's icon size.
constexpr int windowIconSize = 64;

// A square picture, rows from the top, 4 bytes a pixel: red, green, blue, alpha.
struct Picture {
    int size = 0;
    std::vector<uint8_t> rgba;
};

// The title picture's pixels as 0xRRGGBB from the bytes of data/zellogo2 (big-endian 32-bit
// words, 320 x 200); empty with why set when the bytes are not such a picture.
std::vector<uint32_t> logoPixels(const std::vector<uint8_t>& bytes, std::string& why);

// The icon at size x size: the square around the logo's first letter, averaged down (or repeated
// pixel by pixel up), opaque.
Picture iconPicture(const std::vector<uint32_t>& logo, int size);

// Pictures this large go into the .ico as PNG (as Windows Vista and later read them), smaller
// ones as 32-bit bitmaps, which every reader of the format takes.
constexpr int pngFromSize = 256;
// The web page's favicon: the sizes browsers show, every one a PNG, a few kilobytes in all.
constexpr int faviconSizes[] = {16, 32, 48};

// A .ico file holding one 32-bit image for every picture (bitmap entries with an empty AND mask,
// PNG from pngFrom pixels).
std::vector<uint8_t> icoFile(const std::vector<Picture>& pictures, int pngFrom = pngFromSize);

// C++ source defining the picture as `windowIconPixels` (RGBA bytes) and `windowIconSize`.
std::string pixelsSource(const Picture& picture);

}  // namespace icon
