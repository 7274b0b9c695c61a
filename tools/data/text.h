// Text rendered with FreeType into coverage masks, and the masks' glows and outlines.
#pragma once

#include <string>
#include <vector>

namespace datamaker {

// Coverage 0..1 per pixel, rows from the top.
struct Mask {
    Mask(int width, int height) : width(width), height(height), value(size_t(width) * size_t(height)) {}
    // Coverage at (x, y); 0 outside the mask.
    float sample(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
        return value[size_t(y) * size_t(width) + size_t(x)];
    }
    // The pixel itself, for writing; (x, y) must lie inside.
    float& at(int x, int y) { return value.at(size_t(y) * size_t(width) + size_t(x)); }
    int width, height;
    std::vector<float> value;
};

// Finds a font file: first in Debian's DejaVu folder, then through fc-match. Throws with the
// name of the font when neither has it.
std::string findFontFile(const std::string& fileName, const std::string& fontconfigPattern);

// One FreeType face.
class Font {
public:
    explicit Font(const std::string& path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The text set in one line at the given pixel size, with extra letter spacing in pixels;
    // the mask is as wide as the advance and as high as the face's line, baseline included.
    Mask render(const std::string& text, int pixelSize, int spacing = 0) const;

private:
    struct State;
    State* state_;
};

// Places `mask` into `canvas` with its top-left corner at (x, y), keeping the larger coverage.
void stamp(Mask& canvas, const Mask& mask, int x, int y);
// Places the mask centred horizontally at row y.
void stampCentred(Mask& canvas, const Mask& mask, int y);

// Box blur of the given radius, three passes (close to a gaussian).
Mask blurred(const Mask& mask, int radius);
// Coverage grown by `radius` pixels in every direction (a round outline).
Mask grown(const Mask& mask, int radius);

}  // namespace datamaker
