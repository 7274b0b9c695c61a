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
// and checking each one's CRC; empty where the image is not such a PNG of size x size ending with
// its IEND chunk exactly at the entry's end.
std::vector<uint8_t> pngPixels(const std::vector<uint8_t>& ico, size_t at, size_t length, int size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (length < 8 || std::memcmp(&ico[at], signature, 8) != 0) return {};
    std::vector<uint8_t> packed;
    bool header = false, end = false;
    size_t chunk = at + 8;
    while (chunk + 12 <= at + length && !end) {
        const uint32_t bytes = readBig32(ico, chunk);
        if (chunk + 12 + bytes > at + length) return {};
        const uint8_t* type = &ico[chunk + 4];
        if (readBig32(ico, chunk + 8 + bytes) != uint32_t(crc32(0, type, uInt(bytes + 4)))) return {};
        // 8 bits a sample, RGBA, deflate, the one filter method, no interlace.
        static const uint8_t format[5] = {8, 6, 0, 0, 0};
        if (std::memcmp(type, "IHDR", 4) == 0)
            header = bytes == 13 && readBig32(ico, chunk + 8) == uint32_t(size) &&
                     readBig32(ico, chunk + 12) == uint32_t(size) && std::memcmp(&ico[chunk + 16], format, 5) == 0;
        if (std::memcmp(type, "IDAT", 4) == 0) packed.insert(packed.end(), type + 4, type + 4 + bytes);
        end = std::memcmp(type, "IEND", 4) == 0;
        chunk += 12 + bytes;
    }
    std::vector<uint8_t> rows(size_t(size) * (size * 4 + 1));
    uLongf rowBytes = uLongf(rows.size());
    if (!header || !end || chunk != at + length ||
        uncompress(rows.data(), &rowBytes, packed.data(), uLong(packed.size())) != Z_OK || rowBytes != rows.size())
        return {};
    std::vector<uint8_t> pixels;
    for (int y = 0; y < size; ++y) {
        const size_t row = size_t(y) * (size * 4 + 1);
        if (rows[row] != 0) return {};  // only unfiltered rows are written
        pixels.insert(pixels.end(), rows.begin() + std::ptrdiff_t(row) + 1, rows.begin() + std::ptrdiff_t(row) + 1 + size * 4);
    }
    return pixels;
}

// The RGBA rows (from the top) of a 32-bit bitmap image of the .ico, its BITMAPINFOHEADER checked
// field by field: twice the height (colour rows, then the AND mask), one plane, no compression,
// an image size of 0 or exactly the colour and mask bytes, and the entry exactly that long with
// the mask clear. Empty otherwise.
std::vector<uint8_t> bitmapPixels(const std::vector<uint8_t>& ico, size_t at, size_t length, int size) {
    const uint32_t colourBytes = uint32_t(size * size * 4), maskBytes = uint32_t((size + 31) / 32 * 4 * size);
    if (length != 40 + colourBytes + maskBytes) return {};
    const uint32_t imageBytes = read32(ico, at + 20);
    if (read32(ico, at) != 40 || read32(ico, at + 4) != uint32_t(size) || read32(ico, at + 8) != uint32_t(2 * size) ||
        read16(ico, at + 12) != 1 || read16(ico, at + 14) != 32 || read32(ico, at + 16) != 0 ||
        (imageBytes != 0 && imageBytes != colourBytes + maskBytes))
        return {};
    for (size_t field = 24; field < 40; field += 4)
        if (read32(ico, at + field) != 0) return {};  // resolution and palette fields unused
    const size_t mask = at + 40 + colourBytes;
    for (size_t b = mask; b < mask + maskBytes; ++b)
        if (ico[b] != 0) return {};
    std::vector<uint8_t> pixels(colourBytes);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint8_t* stored = &ico[at + 40 + (size_t(size - 1 - y) * size + x) * 4];  // bottom-up BGRA
            uint8_t* p = &pixels[(size_t(y) * size + x) * 4];
            p[0] = stored[2], p[1] = stored[1], p[2] = stored[0], p[3] = stored[3];
        }
    return pixels;
}

// One image of a .ico as a reader of the format takes it.
struct IcoImage {
    int size = 0;
    bool png = false;
    uint32_t bytes = 0;
    std::vector<uint8_t> rgba;
};

// The images of a .ico: its header, every directory entry (square size, no palette, one plane,
// 32 bits) and every image's own header checked, the images following the directory back to
// back up to the file's end. False with why at the first thing a reader could not take.
bool readIco(const std::vector<uint8_t>& ico, std::vector<IcoImage>& images, std::string& why) {
    images.clear();
    const auto refuse = [&why](const std::string& text) {
        why += text;
        return false;
    };
    why.clear();
    if (ico.size() < 6 || read16(ico, 0) != 0 || read16(ico, 2) != 1) return refuse("no icon header");
    const size_t count = read16(ico, 4);
    size_t expectedOffset = 6 + 16 * count;
    if (ico.size() < expectedOffset) return refuse("the directory is cut short");
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * i;
        why = "entry " + std::to_string(i) + ": ";  // a refusal below names the entry
        IcoImage image;
        image.size = ico[entry] == 0 ? 256 : ico[entry];
        if (ico[entry + 1] != ico[entry]) return refuse("not square");
        if (ico[entry + 2] != 0 || ico[entry + 3] != 0) return refuse("a palette or reserved byte set");
        if (read16(ico, entry + 4) != 1 || read16(ico, entry + 6) != 32) return refuse("not one plane of 32 bits");
        image.bytes = read32(ico, entry + 8);
        const uint32_t offset = read32(ico, entry + 12);
        if (offset != expectedOffset || size_t(offset) + image.bytes > ico.size())
            return refuse("not where the previous image ends");
        expectedOffset = size_t(offset) + image.bytes;
        image.png = image.bytes >= 8 && ico[offset] == 0x89;
        image.rgba = image.png ? pngPixels(ico, offset, image.bytes, image.size)
                               : bitmapPixels(ico, offset, image.bytes, image.size);
        if (image.rgba.empty()) return refuse(image.png ? "a bad PNG" : "a bad bitmap");
        images.push_back(std::move(image));
    }
    why.clear();
    if (expectedOffset != ico.size()) return refuse("bytes after the last image");
    return true;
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

std::vector<icon::Picture> layoutPictures(bool favicon) {
    std::string why;
    std::vector<uint32_t> logo = icon::logoPixels(positionLogo(), why);
    std::vector<icon::Picture> pictures;
    if (favicon)
        for (int size : icon::faviconSizes) pictures.push_back(icon::iconPicture(logo, size));
    else
        for (int size : icon::icoSizes) pictures.push_back(icon::iconPicture(logo, size));
    return pictures;
}

int pngFromFor(bool favicon) { return favicon ? 0 : icon::pngFromSize; }

TEST_P(IcoLayout, AReaderTakesOneImageOfEachSizeBitmapsBelowAndPngFromTheGivenSize) {
    const bool favicon = GetParam();
    const std::vector<icon::Picture> pictures = layoutPictures(favicon);
    const std::vector<uint8_t> ico = icon::icoFile(pictures, pngFromFor(favicon));
    std::vector<IcoImage> images;
    std::string why;
    ASSERT_TRUE(readIco(ico, images, why)) << why;
    ASSERT_EQ(images.size(), pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        const int size = pictures[i].size;
        EXPECT_EQ(images[i].size, size);
        EXPECT_EQ(images[i].png, size >= pngFromFor(favicon)) << size;
        EXPECT_EQ(images[i].rgba, pictures[i].rgba) << size;
        // A PNG is smaller than the raw pixels; the large ones far smaller.
        if (images[i].png) {
            EXPECT_LT(images[i].bytes, uint32_t(size * size * (size >= 256 ? 1 : 4))) << "a PNG that does not shrink";
        }
    }
}

// The reader above refuses an icon with any one of its header fields spoiled, so that what it
// takes is what the format says.
TEST_P(IcoLayout, TheReaderRefusesAnIconWithOneHeaderFieldWrong) {
    const bool favicon = GetParam();
    const std::vector<icon::Picture> pictures = layoutPictures(favicon);
    const std::vector<uint8_t> good = icon::icoFile(pictures, pngFromFor(favicon));
    const size_t first = read32(good, 6 + 12);                     // the first image
    const size_t last = read32(good, 6 + 16 * (pictures.size() - 1) + 12);
    const struct {
        const char* what;
        size_t at;
        uint8_t add;
        bool bitmapOnly;
    } spoilt[] = {
        {"icon type", 2, 1, false},
        {"directory height", 6 + 1, 1, false},
        {"directory bits", 6 + 6, 1, false},
        {"directory size of an image", 6 + 8, 1, false},
        {"directory offset of an image", 6 + 12, 1, false},
        {"PNG width or bitmap compression", first + 16, 1, false},
        {"last image's header", last + 16, 1, false},
        {"bitmap width", first + 4, 1, true},
        {"bitmap height", first + 8, 1, true},
        {"bitmap bits", first + 14, 1, true},
        {"bitmap image size", first + 20, 4, true},
        {"bitmap mask", read32(good, 6 + 8) + first - 1, 1, true},
    };
    for (const auto& s : spoilt) {
        if (s.bitmapOnly && favicon) continue;
        std::vector<uint8_t> ico = good;
        ico[s.at] = uint8_t(ico[s.at] + s.add);
        std::vector<IcoImage> images;
        std::string why;
        EXPECT_FALSE(readIco(ico, images, why)) << s.what;
    }
}

}  // namespace
