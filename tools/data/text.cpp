// FreeType text rendering and mask filters.
#include "tools/data/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>

namespace datamaker {

namespace {

// Finds a font file, turns a line of text into a coverage mask with FreeType, and filters masks
// into outlines and glows. A Font owns one library and one face; render sets the face's size, then
// walks the text twice through layOutLine, first to measure and then to draw. The result can be
// stamped into a larger canvas and passed to grown and blurred, which rely on Mask::sample giving
// 0 outside the mask.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// One pass of a horizontal or vertical box filter.
Mask boxPass(const Mask& in, int radius, bool horizontal) {
    Mask out(in.width, in.height);
    // The divisor is the full window even at the borders, where samples outside count as 0, so
    // coverage fades there.
    float scale = 1.0f / float(2 * radius + 1);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            float sum = 0;
            for (int d = -radius; d <= radius; ++d) sum += horizontal ? in.sample(x + d, y) : in.sample(x, y + d);
            out.at(x, y) = sum * scale;
        }
    return out;
}

}  // namespace

std::string findFontFile(const std::string& fileName, const std::string& fontconfigPattern) {
    std::string debian = "/usr/share/fonts/truetype/dejavu/" + fileName;
    if (isRegularFile(debian)) return debian;
    std::string command = "fc-match -f '%{file}' '" + fontconfigPattern + "' 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got = fread(buffer, 1, sizeof buffer - 1, pipe);
        pclose(pipe);
        std::string path(buffer, got);
        // fc-match answers with the closest font when the wanted one is absent, so the path must
        // end in the file name asked for.
        if (path.size() >= fileName.size() && path.compare(path.size() - fileName.size(), fileName.size(), fileName) == 0 &&
            isRegularFile(path))
            return path;
    }
    throw std::runtime_error("font " + fileName + " not found (install the Debian package fonts-dejavu-core)");
}

struct Font::State {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

Font::Font(const std::string& path) : state_(new State) {
    if (FT_Init_FreeType(&state_->library) != 0) {
        // The destructor does not run when a constructor throws, so each failure path frees what
        // was made so far.
        delete state_;
        throw std::runtime_error("FreeType could not be initialised");
    }
    if (FT_New_Face(state_->library, path.c_str(), 0, &state_->face) != 0) {
        FT_Done_FreeType(state_->library);
        delete state_;
        throw std::runtime_error(path + ": not a font FreeType can open");
    }
}

Font::~Font() {
    // The face goes first, because closing the library also frees the faces opened from it.
    FT_Done_Face(state_->face);
    FT_Done_FreeType(state_->library);
    delete state_;
}

namespace {

// Lays out one line of text from startPen: loads each glyph with loadFlags, kerned against the one
// before, calls visit(pen, slot) with the pen where the glyph stands, and returns the pen after
// the last glyph.
template <typename Visit>
int layOutLine(FT_Face face, const std::string& text, int spacing, int startPen, FT_Int32 loadFlags,
               Visit visit) {
    int pen = startPen;
    FT_UInt previous = 0;
    // Each byte is taken as one character code, so a UTF-8 sequence of several bytes would be set
    // as several glyphs.
    for (unsigned char c : text) {
        FT_UInt glyph = FT_Get_Char_Index(face, c);
        if (previous && glyph && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern);
            // FreeType measures in 1/64 pixel: a kern of -64 moves the pen back by 1.
            pen += int(kern.x >> 6);
        }
        if (FT_Load_Glyph(face, glyph, loadFlags) != 0) throw std::runtime_error("glyph not available");
        // The face has a single glyph slot that the next load overwrites, so visit must take what
        // it needs at once.
        visit(pen, face->glyph);
        pen += int(face->glyph->advance.x >> 6) + spacing;
        previous = glyph;
    }
    return pen;
}

}  // namespace

Mask Font::render(const std::string& text, int pixelSize, int spacing) const {
    FT_Face face = state_->face;
    // This changes the shared face although render is const, so one Font must not render on two
    // threads at once.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0) throw std::runtime_error("font size not available");
    int ascender = int(face->size->metrics.ascender >> 6);
    int height = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6);

    // First pass measures the width, the second draws the glyphs one pixel in from the left.
    int width = layOutLine(face, text, spacing, 0, FT_LOAD_DEFAULT, [](int, FT_GlyphSlot) {});
    // Drops the spacing after the last glyph and adds a pixel on each side: three advances of 10
    // with spacing 2 measure 36, so the mask is 36 - 2 + 2 = 36 wide. max covers empty text.
    Mask mask(std::max(1, width - spacing + 2), height);
    layOutLine(face, text, spacing, 1, FT_LOAD_RENDER, [&](int pen, FT_GlyphSlot slot) {
        const FT_Bitmap& bitmap = slot->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column) {
                int x = pen + slot->bitmap_left + int(column);
                int y = ascender - slot->bitmap_top + int(row);
                if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) continue;
                // pitch is the byte length of a bitmap row, which can exceed its width.
                float value = float(bitmap.buffer[row * unsigned(bitmap.pitch) + column]) / 255.0f;
                mask.at(x, y) = std::max(mask.at(x, y), value);
            }
    });
    return mask;
}

void stamp(Mask& canvas, const Mask& mask, int x, int y) {
    for (int row = 0; row < mask.height; ++row)
        for (int column = 0; column < mask.width; ++column) {
            int cx = x + column, cy = y + row;
            if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height) continue;
            canvas.at(cx, cy) = std::max(canvas.at(cx, cy), mask.sample(column, row));
        }
}

// A mask wider than the canvas gets a negative x, and stamp then cuts it on both sides.
void stampCentred(Mask& canvas, const Mask& mask, int y) { stamp(canvas, mask, (canvas.width - mask.width) / 2, y); }

Mask blurred(const Mask& mask, int radius) {
    Mask out = mask;
    // Three passes spread coverage up to 3 * radius pixels each way; radius 0 changes nothing.
    for (int pass = 0; pass < 3; ++pass) out = boxPass(boxPass(out, radius, true), radius, false);
    return out;
}

Mask grown(const Mask& mask, int radius) {
    Mask out(mask.width, mask.height);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            float best = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    float d = std::sqrt(float(dx * dx + dy * dy));
                    if (d > float(radius) + 0.5f) continue;
                    // Full weight up to radius, then a soft rim: with radius 1 the side neighbours
                    // weigh 1 and the diagonals, at distance 1.41, weigh 0.59.
                    best = std::max(best, mask.sample(x + dx, y + dy) * std::min(1.0f, float(radius) + 1.0f - d));
                }
            out.at(x, y) = best;
        }
    return out;
}

}  // namespace datamaker
