// The icon made from the title picture: the logo's bytes read right, the crop scaled down and up,
// and a .ico whose directory and images a reader of the format can follow.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/icon/icon.h"

namespace {

uint32_t read32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}
uint16_t read16(const std::vector<uint8_t>& bytes, size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }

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

TEST(Icon, TheIcoDirectoryPointsAtOneBottomUpImageOfEachSize) {
    std::string why;
    std::vector<uint32_t> logo = icon::logoPixels(positionLogo(), why);
    std::vector<icon::Picture> pictures;
    for (int size : icon::icoSizes) pictures.push_back(icon::iconPicture(logo, size));
    const std::vector<uint8_t> ico = icon::icoFile(pictures);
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
        expectedOffset = offset + bytes;
    }
    EXPECT_EQ(expectedOffset, ico.size());
}

}  // namespace
