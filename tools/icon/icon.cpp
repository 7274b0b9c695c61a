// The demo's icon from its logo: the crop, the scaling and the .ico layout.
#include "tools/icon/icon.h"

#include <cstdio>

#include <zlib.h>

namespace icon {

namespace {

// The square around the "T" of "TUNNEL" in the title picture, in logo pixels.
constexpr int cropLeft = 0;
constexpr int cropTop = 43;
constexpr int cropSide = 56;

void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// One .ico image: a BITMAPINFOHEADER of twice the height (colour rows, then the mask rows),
// bottom-up BGRA rows, then the AND mask (all clear: alpha decides), rows padded to 32 bits.
std::vector<uint8_t> dibImage(const Picture& picture) {
    const int size = picture.size;
    std::vector<uint8_t> out;
    const uint32_t maskRowBytes = uint32_t((size + 31) / 32 * 4);
    put32(out, 40);
    put32(out, uint32_t(size));
    put32(out, uint32_t(size * 2));
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, 0);   // BI_RGB
    put32(out, uint32_t(size * size * 4) + maskRowBytes * uint32_t(size));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const uint8_t* p = &picture.rgba[size_t(y * size + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    out.insert(out.end(), maskRowBytes * uint32_t(size), 0);
    return out;
}

void putBig32(std::vector<uint8_t>& out, uint32_t value) {
    out.insert(out.end(), {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
}

// A PNG chunk: length, type, data, and the CRC of type and data.
void pngChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    putBig32(out, uint32_t(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, uint32_t(crc32(0, &out[typeAt], uInt(out.size() - typeAt))));
}

// One .ico image as a PNG (8-bit RGBA, rows unfiltered, deflated): what the large sizes hold, a
// few kilobytes where a bitmap of 256 x 256 takes 260.
std::vector<uint8_t> pngImage(const Picture& picture) {
    const int size = picture.size;
    std::vector<uint8_t> rows;
    for (int y = 0; y < size; ++y) {
        rows.push_back(0);  // filter: none
        const auto row = picture.rgba.begin() + std::ptrdiff_t(y) * size * 4;
        rows.insert(rows.end(), row, row + size * 4);
    }
    uLongf packedBytes = compressBound(uLong(rows.size()));
    std::vector<uint8_t> packed(packedBytes);
    if (compress2(packed.data(), &packedBytes, rows.data(), uLong(rows.size()), 9) != Z_OK) return {};
    packed.resize(packedBytes);
    std::vector<uint8_t> header;
    putBig32(header, uint32_t(size));
    putBig32(header, uint32_t(size));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    pngChunk(out, "IHDR", header);
    pngChunk(out, "IDAT", packed);
    pngChunk(out, "IEND", {});
    return out;
}

}  // namespace

std::vector<uint32_t> logoPixels(const std::vector<uint8_t>& bytes, std::string& why) {
    const size_t expected = size_t(logoWidth) * logoHeight * 4;
    if (bytes.size() != expected) {
        why = "the title picture holds " + std::to_string(bytes.size()) + " bytes, not " + std::to_string(expected);
        return {};
    }
    std::vector<uint32_t> pixels(size_t(logoWidth) * logoHeight);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint32_t(bytes[i * 4 + 1]) << 16) | (uint32_t(bytes[i * 4 + 2]) << 8) | bytes[i * 4 + 3];
    return pixels;
}

Picture iconPicture(const std::vector<uint32_t>& logo, int size) {
    Picture picture;
    picture.size = size;
    picture.rgba.resize(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The logo pixels whose area this icon pixel covers (at least one).
            int x0 = cropLeft + x * cropSide / size, x1 = cropLeft + ((x + 1) * cropSide + size - 1) / size;
            int y0 = cropTop + y * cropSide / size, y1 = cropTop + ((y + 1) * cropSide + size - 1) / size;
            if (x1 <= x0) x1 = x0 + 1;
            if (y1 <= y0) y1 = y0 + 1;
            uint32_t sum[3] = {0, 0, 0};
            uint32_t count = 0;
            for (int ly = y0; ly < y1; ++ly) {
                for (int lx = x0; lx < x1; ++lx) {
                    uint32_t c = logo[size_t(ly) * logoWidth + size_t(lx)];
                    sum[0] += (c >> 16) & 0xFF;
                    sum[1] += (c >> 8) & 0xFF;
                    sum[2] += c & 0xFF;
                    ++count;
                }
            }
            uint8_t* p = &picture.rgba[size_t(y * size + x) * 4];
            for (int k = 0; k < 3; ++k) p[k] = uint8_t((sum[k] + count / 2) / count);
            p[3] = 255;
        }
    }
    return picture;
}

std::vector<uint8_t> icoFile(const std::vector<Picture>& pictures, int pngFrom) {
    std::vector<uint8_t> out;
    put16(out, 0);  // reserved
    put16(out, 1);  // an icon
    put16(out, uint16_t(pictures.size()));
    std::vector<std::vector<uint8_t>> images;
    for (const Picture& picture : pictures)
        images.push_back(picture.size >= pngFrom ? pngImage(picture) : dibImage(picture));
    uint32_t offset = uint32_t(6 + 16 * pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        const int size = pictures[i].size;
        out.push_back(uint8_t(size >= 256 ? 0 : size));  // 0 stands for 256
        out.push_back(uint8_t(size >= 256 ? 0 : size));
        out.push_back(0);  // no palette
        out.push_back(0);
        put16(out, 1);   // planes
        put16(out, 32);  // bits per pixel
        put32(out, uint32_t(images[i].size()));
        put32(out, offset);
        offset += uint32_t(images[i].size());
    }
    for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
    return out;
}

std::string pixelsSource(const Picture& picture) {
    std::string text = "// Made by tunnel-icon from the demo's title picture: the window icon, RGBA rows from the top.\n";
    text += "#include <cstdint>\n\nextern const int windowIconSize = " + std::to_string(picture.size) + ";\n";
    text += "extern const uint8_t windowIconPixels[] = {";
    char number[8];
    for (size_t i = 0; i < picture.rgba.size(); ++i) {
        if (i % 16 == 0) text += "\n   ";
        std::snprintf(number, sizeof number, " %u,", unsigned(picture.rgba[i]));
        text += number;
    }
    text += "\n};\n";
    return text;
}

}  // namespace icon
