// The icon made from the title picture: the logo's bytes read right, the crop scaled down and up,
// and a .ico whose directory and images a reader of the format can follow.
#include <gtest/gtest.h>

#include <cstring>

#include <zlib.h>

#include "tools/icon/icon.h"

namespace {

uint32_t read32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}
uint16_t read16(const std::vector<uint8_t>& bytes, size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
uint32_t readBig32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// The RGBA rows of a PNG image of the .ico (bytes from `at`, `length` long), following its chunks
// and checking each one's CRC; empty where the image is not such a PNG of size x size.
std::vector<uint8_t> pngPixels(const std::vector<uint8_t>& ico, size_t at, size_t length, int size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (length < 8 || std::memcmp(&ico[at], signature, 8) != 0) return {};
    std::vector<uint8_t> packed;
    bool header = false, end = false;
    for (size_t chunk = at + 8; chunk + 12 <= at + length && !end;) {
        const uint32_t bytes = readBig32(ico, chunk);
        if (chunk + 12 + bytes > at + length) return {};
        const uint8_t* type = &ico[chunk + 4];
        if (readBig32(ico, chunk + 8 + bytes) != uint32_t(crc32(0, type, uInt(bytes + 4)))) return {};
        if (std::memcmp(type, "IHDR", 4) == 0)
            header = bytes == 13 && readBig32(ico, chunk + 8) == uint32_t(size) &&
                     readBig32(ico, chunk + 12) == uint32_t(size) && ico[chunk + 16] == 8 && ico[chunk + 17] == 6;
        if (std::memcmp(type, "IDAT", 4) == 0) packed.insert(packed.end(), type + 4, type + 4 + bytes);
        end = std::memcmp(type, "IEND", 4) == 0;
        chunk += 12 + bytes;
    }
    std::vector<uint8_t> rows(size_t(size) * (size * 4 + 1));
    uLongf rowBytes = uLongf(rows.size());
    if (!header || !end || uncompress(rows.data(), &rowBytes, packed.data(), uLong(packed.size())) != Z_OK ||
        rowBytes != rows.size())
        return {};
    std::vector<uint8_t> pixels;
    for (int y = 0; y < size; ++y) {
        const size_t row = size_t(y) * (size * 4 + 1);
        if (rows[row] != 0) return {};  // only unfiltered rows are written
        pixels.insert(pixels.end(), rows.begin() + std::ptrdiff_t(row) + 1, rows.begin() + std::ptrdiff_t(row) + 1 + size * 4);
    }
    return pixels;
}

// A title picture whose every pixel tells where it is: red x, green y, blue (x + y) & 255.
std::vector<uint8_t> positionLogo() {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < icon::logoHeight; ++y)
        for (int x = 0; x < icon::logoWidth; ++x) bytes.insert(bytes.end(), {0, uint8_t(x), uint8_t(y), uint8_t(x + y)});
    return bytes;
}

TEST(Icon, ReadsTheTitlePictureAsBigEndianWordsAndRefusesAnotherSize) {
    std::string why;
    std::vector<uint32_t> logo = icon::logoPixels(positionLogo(), why);
    ASSERT_EQ(logo.size(), size_t(icon::logoWidth) * icon::logoHeight) << why;
    EXPECT_EQ(logo[size_t(7) * icon::logoWidth + 5], 0x05070Cu);
    std::vector<uint8_t> shorter = positionLogo();
    shorter.pop_back();
    EXPECT_TRUE(icon::logoPixels(shorter, why).empty());
    EXPECT_NE(why.find("bytes"), std::string::npos) << why;
}

TEST(Icon, TheCropIsTakenWholeAtEverySizeAndScaledByArea) {
    std::string why;
    std::vector<uint32_t> logo = icon::logoPixels(positionLogo(), why);
    // At 56 pixels, the crop's own size, every pixel is the logo's, from (0, 43).
    icon::Picture same = icon::iconPicture(logo, 56);
    for (int y : {0, 20, 55})
        for (int x : {0, 31, 55}) {
            const uint8_t* p = &same.rgba[size_t(y * 56 + x) * 4];
            EXPECT_EQ(p[0], x);
            EXPECT_EQ(p[1], 43 + y);
            EXPECT_EQ(p[3], 255);
        }
    // Down to 16: each pixel averages 3.5 x 3.5 logo pixels; the corners stay at the crop's corners.
    icon::Picture small = icon::iconPicture(logo, 16);
    EXPECT_LE(small.rgba[0], 2);
    EXPECT_GE(small.rgba[size_t(15 * 16 + 15) * 4], 52);
    EXPECT_GE(small.rgba[size_t(15 * 16 + 15) * 4 + 1], 43 + 52);
    // Up to 256: pixels repeat, the last column and row are the crop's last.
    icon::Picture large = icon::iconPicture(logo, 256);
    EXPECT_EQ(large.rgba[size_t(255 * 256 + 255) * 4], 55);
    EXPECT_EQ(large.rgba[size_t(255 * 256 + 255) * 4 + 1], 43 + 55);
}

// The programs' icon (bitmaps, PNG from 256) and the web page's favicon (PNG throughout).
class IcoLayout : public testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(ProgramsAndFavicon, IcoLayout, testing::Values(false, true));

TEST_P(IcoLayout, TheDirectoryPointsAtOneImageOfEachSizeBottomUpBitmapsAndPngFromTheGivenSize) {
    const bool favicon = GetParam();
    std::string why;
    std::vector<uint32_t> logo = icon::logoPixels(positionLogo(), why);
    std::vector<icon::Picture> pictures;
    const int pngFrom = favicon ? 0 : icon::pngFromSize;
    if (favicon)
        for (int size : icon::faviconSizes) pictures.push_back(icon::iconPicture(logo, size));
    else
        for (int size : icon::icoSizes) pictures.push_back(icon::iconPicture(logo, size));
    const std::vector<uint8_t> ico = icon::icoFile(pictures, pngFrom);
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(read16(ico, 0), 0);
    EXPECT_EQ(read16(ico, 2), 1);
    ASSERT_EQ(read16(ico, 4), pictures.size());
    size_t expectedOffset = 6 + 16 * pictures.size();
    for (size_t i = 0; i < pictures.size(); ++i) {
        const size_t entry = 6 + 16 * i;
        const int size = pictures[i].size;
        EXPECT_EQ(ico[entry], size == 256 ? 0 : size);
        EXPECT_EQ(read16(ico, entry + 6), 32);
        const uint32_t bytes = read32(ico, entry + 8), offset = read32(ico, entry + 12);
        EXPECT_EQ(offset, expectedOffset) << size;
        ASSERT_LE(size_t(offset) + bytes, ico.size()) << size;
        expectedOffset = offset + bytes;
        if (size >= pngFrom) {
            EXPECT_EQ(pngPixels(ico, offset, bytes, size), pictures[i].rgba) << size;
            // Smaller than the raw pixels; the large ones far smaller.
            EXPECT_LT(bytes, uint32_t(size * size * (size >= 256 ? 1 : 4))) << "a PNG entry that does not shrink the picture";
            continue;
        }
        const uint32_t maskBytes = uint32_t((size + 31) / 32 * 4 * size);
        EXPECT_EQ(bytes, 40 + uint32_t(size * size * 4) + maskBytes) << size;
        EXPECT_EQ(read32(ico, offset), 40u);
        EXPECT_EQ(read32(ico, offset + 4), uint32_t(size));
        EXPECT_EQ(read32(ico, offset + 8), uint32_t(2 * size));
        // The first row stored is the picture's bottom row, blue first.
        const uint8_t* bottomLeft = &pictures[i].rgba[size_t((size - 1) * size) * 4];
        EXPECT_EQ(ico[offset + 40], bottomLeft[2]) << size;
        EXPECT_EQ(ico[offset + 42], bottomLeft[0]) << size;
        EXPECT_EQ(ico[offset + 43], 255) << size;
    }
    EXPECT_EQ(expectedOffset, ico.size());
}

}  // namespace
