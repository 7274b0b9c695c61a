// What the capture writes per frame and at the end: hashes, log lines, raw, PNG and WAV files.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#ifdef TUNNEL_CAPTURE_PNG
#include <png.h>
#endif

#include "run/run.h"
#include "tools/capture/capture.h"
#include "tools/common/safe_write.h"

namespace {

// Bit replication widens a channel so that its largest value becomes 255.
constexpr uint8_t widen5(unsigned value) { return static_cast<uint8_t>((value << 3) | (value >> 2)); }
// The value must already fit in 6 bits, since the cast drops anything above: 63 gives 252 | 3 =
// 255, and 32 gives 128 | 2 = 130.
constexpr uint8_t widen6(unsigned value) { return static_cast<uint8_t>((value << 2) | (value >> 4)); }

// Shifts instead of a memory copy, so the bytes come out low first whatever the host's byte order,
// and the address needs no alignment.
void putLittle16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void putLittle32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// Zero padding makes names sort in frame order up to 999999: frame 42 with "png" gives
// "frame_000042.png". Larger numbers just take more digits.
std::string frameFileName(int64_t frame, const char* extension) {
    char name[64];
    std::snprintf(name, sizeof name, "frame_%06" PRId64 ".%s", frame, extension);
    return name;
}

// The caller provides two bytes for each of the screenPixels pixels.
void toLittleEndianBytes(const uint16_t* pixels, uint8_t* bytes) {
    for (int i = 0; i < screenPixels; ++i) putLittle16(bytes + 2 * i, pixels[i]);
}

// The rgb buffer must hold screenWidth * scale by screenHeight * scale pixels of three bytes, with
// no padding between rows. Each source pixel becomes a square of scale by scale: the inner loop
// widens it, the row copies heighten it.
void expandToRgb8(const uint16_t* pixels, int scale, uint8_t* rgb) {
    const size_t rowBytes = static_cast<size_t>(screenWidth) * scale * 3;
    for (int y = 0; y < screenHeight; ++y) {
        uint8_t* row = rgb + static_cast<size_t>(y) * scale * rowBytes;
        uint8_t* out = row;
        for (int x = 0; x < screenWidth; ++x) {
            uint16_t pixel = pixels[y * screenWidth + x];
            // No mask is needed for red: a 16-bit pixel shifted by 11 leaves only 5 bits. 0xF800
            // gives 31, widened to 255.
            uint8_t red = widen5(pixel >> 11);
            uint8_t green = widen6((pixel >> 5) & 0x3F);
            uint8_t blue = widen5(pixel & 0x1F);
            for (int repeat = 0; repeat < scale; ++repeat) {
                *out++ = red;
                *out++ = green;
                *out++ = blue;
            }
        }
        // The remaining rows of this source row are copies of the first.
        for (int repeat = 1; repeat < scale; ++repeat) std::memcpy(row + repeat * rowBytes, row, rowBytes);
    }
}

// On success the file exists only under the temporary name, which the caller must later move to
// path or remove; an empty name means failure.
bool stageRawFrame(const std::string& path, const uint16_t* pixels, std::string& temporary, std::string& why) {
    uint8_t bytes[chunkyBufferBytes];
    toLittleEndianBytes(pixels, bytes);
    temporary = toolfiles::writeTemporaryBeside(path, bytes, sizeof bytes, why);
    return !temporary.empty();
}

#ifdef TUNNEL_CAPTURE_PNG
bool stagePngFrame(const std::string& path, const uint16_t* pixels, int scale, PngScratch& scratch,
                   std::string& temporary, std::string& why) {
    const uint32_t width = static_cast<uint32_t>(screenWidth * scale);
    const uint32_t height = static_cast<uint32_t>(screenHeight * scale);
    // The scratch buffers are kept by the caller, so later frames of the same size reuse their
    // memory.
    scratch.rgb.resize(static_cast<size_t>(width) * height * 3);
    expandToRgb8(pixels, scale, scratch.rgb.data());

    // Encoded in memory and written like any other file, so that a failed write gives the
    // system's reason and leaves nothing behind.
    png_image image;
    // libpng expects the structure cleared, with its version set, before any other use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    // An upper bound for the encoded size, so the picture always fits; the call below then sets
    // size to the bytes really used.
    scratch.png.resize(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = scratch.png.size();
    const bool encoded = png_image_write_to_memory(&image, scratch.png.data(), &size, 0, scratch.rgb.data(), 0, nullptr);
    if (!encoded) why = path + ": cannot be encoded: " + image.message;
    png_image_free(&image);
    if (!encoded) return false;
    // Only size bytes are written, because the buffer is still as long as the upper bound.
    temporary = toolfiles::writeTemporaryBeside(path, scratch.png.data(), size, why);
    return !temporary.empty();
}
#else
// Builds without libpng (Windows) write raw frames only.
bool stagePngFrame(const std::string&, const uint16_t*, int, PngScratch&, std::string&, std::string& why) {
    why = "PNG output is not available in this build (built without libpng); --raw writes the frames "
          "as RGB565 instead";
    return false;
}
#endif

// Samples are interleaved, left and right in turn, so the vector holds two values for each sample
// frame.
bool stageWavFile(const std::string& path, const std::vector<int16_t>& samples, int32_t sampleRate,
                  std::string& temporary, std::string& why) {
    constexpr int channels = 2;
    constexpr int bytesPerSample = 2;
    constexpr size_t headerBytes = 44;
    // Counted in 64 bits so that the limit is checked before the header fields narrow it to 32.
    const uint64_t dataBytes = static_cast<uint64_t>(samples.size()) * bytesPerSample;
    // The RIFF sizes are 32-bit: about six and a half hours of music at most.
    if (dataBytes > 0xFFFFFFFFull - headerBytes) {
        why = path + ": too long for a WAV file";
        return false;
    }

    std::vector<uint8_t> bytes(headerBytes + dataBytes);
    uint8_t* header = bytes.data();
    std::memcpy(header + 0, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so it is 36 plus the data.
    putLittle32(header + 4, static_cast<uint32_t>(headerBytes - 8 + dataBytes));
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, "fmt ", 4);
    putLittle32(header + 16, 16);  // size of the PCM format record
    putLittle16(header + 20, 1);   // integer PCM
    putLittle16(header + 22, channels);
    putLittle32(header + 24, static_cast<uint32_t>(sampleRate));
    // Bytes per second: a rate of 44100 gives 44100 * 2 * 2 = 176400.
    putLittle32(header + 28, static_cast<uint32_t>(sampleRate) * channels * bytesPerSample);
    putLittle16(header + 32, channels * bytesPerSample);
    putLittle16(header + 34, 8 * bytesPerSample);
    std::memcpy(header + 36, "data", 4);
    putLittle32(header + 40, static_cast<uint32_t>(dataBytes));
    // The cast keeps the two's complement bits: -2 is stored as FE FF.
    for (size_t i = 0; i < samples.size(); ++i)
        putLittle16(header + headerBytes + 2 * i, static_cast<uint16_t>(samples[i]));
    temporary = toolfiles::writeTemporaryBeside(path, bytes.data(), bytes.size(), why);
    return !temporary.empty();
}
