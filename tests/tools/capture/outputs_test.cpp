// What the capture writes: hashes, log lines, raw and PNG pictures, WAV files, rendered music.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/openmpt/module_render.h"
#include "run/run.h"
#include "support/data_fixture.h"
#include "tools/capture/capture.h"

namespace {

// A file that cannot be opened gives no bytes, so the callers' size checks catch it.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A picture whose corners differ, so that flips, swaps and channel mix-ups show.
std::vector<uint16_t> cornerPicture() {
    // All other pixels stay black, which lets a test also check that a neighbour was not painted
    // over. The values are 5 bits of red, 6 of green and 5 of blue: 0x0821 is 00001 000001 00001
    // and 0x8410 is 10000 100000 10000.
    std::vector<uint16_t> pixels(screenPixels, 0);
    pixels[0] = 0xF800;                               // top left: full red
    pixels[1] = 0x07E0;                               // its right neighbour: full green
    pixels[screenWidth] = 0x001F;                     // below it: full blue
    pixels[screenPixels - 1] = 0x0821;                // bottom right: the lowest bit of each channel
    pixels[screenWidth - 1] = 0x8410;                 // top right: each channel's top bit only
    return pixels;
}

// With no bytes the result is the algorithm's starting value. Stored golden hashes depend on this
// function, so any change to it would make every listed frame differ.
TEST(CaptureHash, IsSixtyFourBitFnv1a) {
    // Published test vectors of 64-bit FNV-1a.
    EXPECT_EQ(fnv1a64("", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a64("a", 1), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a64("foobar", 6), 0x85944171f73967e8ull);
}

TEST(CaptureLog, LinesAreTabSeparatedWithNineDigitsAndAPaddedHash) {
    EXPECT_EQ(formatLogLine(12, 0.7f, -4.0f, 1.5f, 0xabull), "12\t0.699999988\t-4\t1.5\t00000000000000ab\n");
    EXPECT_EQ(formatLogLine(5855, 1.0f, 10.0f, 0.0f, 0xfedcba9876543210ull),
              "5855\t1\t10\t0\tfedcba9876543210\n");
    EXPECT_EQ(formatLogLine(0, 0.0f, 0.1f, 254.99998f, 1), "0\t0\t0.100000001\t254.999985\t0000000000000001\n");
}

// Six digits are a minimum and not a limit: index 1234567 keeps all seven. Up to 999999 the names
// sort in frame order.
TEST(CaptureFiles, NamesCarrySixDigitsOfTheFrameIndex) {
    EXPECT_EQ(frameFileName(0, "rgb565"), "frame_000000.rgb565");
    EXPECT_EQ(frameFileName(5855, "png"), "frame_005855.png");
    EXPECT_EQ(frameFileName(1234567, "png"), "frame_1234567.png");
}

TEST(CaptureFiles, RawFramesAreTheBufferInLittleEndian) {
    std::vector<uint16_t> pixels = cornerPicture();
    std::string path = testing::TempDir() + "frame.rgb565";
    std::string temporary, why;
    // Staging writes the bytes under another name, handed back in temporary, and leaves the wanted
    // path alone. The bytes are therefore read from the temporary file.
    ASSERT_TRUE(stageRawFrame(path, pixels.data(), temporary, why)) << why;
    EXPECT_FALSE(std::filesystem::exists(path)) << "written in place before the run has ended";
    std::vector<uint8_t> bytes = readFile(temporary);
    ASSERT_EQ(bytes.size(), chunkyBufferBytes);
    // The low byte comes first: 0xF800 is stored as 00 F8, and the last pixel, 0x0821, as 21 08.
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0xF8);
    EXPECT_EQ(bytes[2], 0xE0);
    EXPECT_EQ(bytes[3], 0x07);
    EXPECT_EQ(bytes[chunkyBufferBytes - 2], 0x21);
    EXPECT_EQ(bytes[chunkyBufferBytes - 1], 0x08);

    // The message has to name the path the user asked for, followed by the system's reason.
    std::string missing = testing::TempDir() + "no_such_dir/frame.rgb565";
    EXPECT_FALSE(stageRawFrame(missing, pixels.data(), temporary, why));
    EXPECT_NE(why.find(missing + ": cannot be written: No such file or directory"), std::string::npos) << why;
}

TEST(CaptureFiles, PngPicturesWidenByBitReplicationAndScaleByNearestNeighbour) {
    std::vector<uint16_t> pixels = cornerPicture();
    // One scratch serves both sizes, so what the first picture left in it must not show in the
    // larger second one.
    PngScratch scratch;
    std::string temporary, why;
    for (int scale : {1, 3}) {
        std::string path = testing::TempDir() + "frame_x" + std::to_string(scale) + ".png";
        ASSERT_TRUE(stagePngFrame(path, pixels.data(), scale, scratch, temporary, why)) << why;
        path = temporary;

        png_image image;
        // libpng's simplified reader needs the structure zeroed and the version set before the
        // first call.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
        ASSERT_EQ(image.width, 320u * scale);
        ASSERT_EQ(image.height, 200u * scale);
        // The format is set before the buffer is sized, because PNG_IMAGE_SIZE works from it:
        // three bytes a pixel here.
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;

        auto at = [&](int x, int y) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            return std::vector<int>{p[0], p[1], p[2]};
        };
        // A source pixel becomes a square of scale by scale. At scale 3 the first covers 0 to 2
        // both ways, and its right neighbour starts at x = 3.
        const int last = scale - 1;
        EXPECT_EQ(at(0, 0), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(at(last, last), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(at(scale, 0), (std::vector<int>{0, 255, 0}));
        EXPECT_EQ(at(0, scale), (std::vector<int>{0, 0, 255}));
        // Widening repeats the top bits at the bottom: 10000 becomes 10000100, which is 132, and
        // 100000 becomes 10000010, which is 130. The lowest bits alone give 8 and 4, as there is
        // nothing in the top bits to repeat.
        EXPECT_EQ(at(320 * scale - 1, 0), (std::vector<int>{132, 130, 132}));  // 10000b, 100000b
        EXPECT_EQ(at(320 * scale - 1, 200 * scale - 1), (std::vector<int>{8, 4, 8}));
        // The pixel left of the bottom right corner is still black, so the corner's square has not
        // spread. At scale 3 this is x = 956, the last column of source pixel 318.
        EXPECT_EQ(at(320 * scale - 1 - scale, 200 * scale - 1), (std::vector<int>{0, 0, 0}));
    }
}

TEST(CaptureFiles, WavFilesHoldSixteenBitStereoPcm) {
    // Four values are two stereo frames, 8 bytes after a 44-byte header. They include negative
    // numbers and the lowest 16-bit value, where sign or byte order mistakes would show.
    const std::vector<int16_t> samples = {1, -2, 300, -32768};
    std::string path = testing::TempDir() + "music.wav";
    std::string temporary, why;
    ASSERT_TRUE(stageWavFile(path, samples, 44100, temporary, why)) << why;
    std::vector<uint8_t> bytes = readFile(temporary);
    ASSERT_EQ(bytes.size(), 44u + 8u);
    auto u32 = [&](size_t at) {
        // The top byte is made unsigned before the shift, so that it cannot run into the sign bit
        // of an int.
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    };
    auto u16 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 52 bytes of file give 44.
    EXPECT_EQ(u32(4), 44u - 8u + 8u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1);            // PCM
    EXPECT_EQ(u16(22), 2);            // channels
    EXPECT_EQ(u32(24), 44100u);       // sample rate
    EXPECT_EQ(u32(28), 44100u * 4);   // bytes a second
    EXPECT_EQ(u16(32), 4);            // bytes a sample frame
    EXPECT_EQ(u16(34), 16);           // bits
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(u32(40), 8u);
    // Low byte first, in two's complement: -2 is FE FF, 300 is 2C 01 and -32768 is 00 80.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.end()),
              (std::vector<uint8_t>{0x01, 0x00, 0xFE, 0xFF, 0x2C, 0x01, 0x00, 0x80}));
}

// The bounds count single samples, not stereo frames, so callers double them; the end is excluded
// and must not pass the vector's size.
bool audible(const std::vector<int16_t>& pcm, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (pcm[i] > 1000 || pcm[i] < -1000) return true;
    return false;
}

TEST(CaptureMusic, ModulesRenderDeterministicallyAndRepeatPastTheirEnd) {
    // The fixture's module: one pattern (7.68 s at speed 6 and 125 BPM), a looped square wave.
    DataFixture data;
    const Bytes& mod = data.bytes("galaxy.mod");
    // Ten seconds, longer than the 7.68 s of the song, so the render has to go past its end.
    constexpr uint64_t frames = 10 * moduleRenderRate;
    std::vector<int16_t> first, second;
    std::string why;
    ASSERT_TRUE(renderModule(mod.data(), mod.size(), frames, first, why)) << why;
    ASSERT_TRUE(renderModule(mod.data(), mod.size(), frames, second, why)) << why;
    ASSERT_EQ(first.size(), 2 * frames);
    EXPECT_TRUE(first == second);
    EXPECT_TRUE(audible(first, 0, 2 * moduleRenderRate));
    // The range is the tenth second, which only a repeat of the song can fill.
    EXPECT_TRUE(audible(first, 2 * 9 * moduleRenderRate, first.size())) << "silent after the song's end";

    // Asking for no frames is a success with no samples, not an error.
    std::vector<int16_t> none;
    ASSERT_TRUE(renderModule(mod.data(), mod.size(), 0, none, why)) << why;
    EXPECT_TRUE(none.empty());
}

// A refusal must come with a reason as well as the false result.
TEST(CaptureMusic, BytesThatAreNoModuleAreRefused) {
    const std::string text = "this is plainly not a tracker module";
    std::vector<int16_t> pcm;
    std::string why;
    EXPECT_FALSE(renderModule(text.data(), text.size(), 100, pcm, why));
    EXPECT_FALSE(why.empty());
}

TEST(CaptureProgress, TheBarFillsWithTheFramesDone) {
    // 50 of 200 frames fill a quarter of the 8 cells, which is 2. The rate is shown as a whole
    // number.
    EXPECT_EQ(formatProgress(50, 200, false, 812.4, 8), "[##------]     50/200 frames  812 fps");
    // The flag marks the total as an estimate with "~". The run may pass it, and the bar then
    // stays full at its 4 cells.
    EXPECT_EQ(formatProgress(300, 200, true, 0.0, 4), "[####]    300/~200 frames  0 fps");
    // A total of zero must give an empty bar and not a division by zero.
    EXPECT_EQ(formatProgress(0, 0, true, 0.0, 3), "[---]      0/~0 frames  0 fps");
}

}  // namespace
