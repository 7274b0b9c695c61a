// The title and end pictures, the name frames and the digit font, all text set with FreeType.
#include "tools/data/pictures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/data/data_random.h"
#include "tools/data/painters.h"

namespace datamaker {

namespace {

// Builds the title and end pictures, the name sprite frames and several byte tables, computing a
// background or a value for each pixel. Text arrives as a coverage mask from Font::render and is
// stamped into a canvas of the target's size; grown and blurred copies of that canvas give the
// outlines, shadows and glows laid under the letters. The functions share no state beyond the
// Fonts from loadFonts, which must exist before any text is drawn.
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The title lettering: chrome with a horizon line across its middle, dark outline, coloured glow.
void drawChromeText(Image& image, const Mask& text, int top, Rgb glowColour, int outline, int glowRadius) {
    Mask canvas(image.width, image.height);
    stampCentred(canvas, text, top);
    Mask edge = grown(canvas, outline);
    // The glow starts one pixel wider than the outline, so it still shows around it. With outline
    // 3 and glowRadius 4 it reaches 4 + 3 * 4 = 16 pixels beyond the letters.
    Mask glow = blurred(grown(canvas, outline + 1), glowRadius);
    // Vertical extent of the letters, for the chrome gradient.
    int first = image.height, last = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (canvas.sample(x, y) > 0.5f) {
                first = std::min(first, y);
                last = std::max(last, y);
            }
    // At least 1, so text one row high, or with no pixel above half coverage, does not divide by
    // zero or by a negative span.
    float span = float(std::max(1, last - first));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Rgb& p = image.at(x, y);
            // The order matters: the glow is added first, the outline darkens it, and the letters
            // then cover the middle of the outline.
            p = p + glowColour * (glow.sample(x, y) * 1.3f);
            p = mix(p, Rgb{0.03f, 0.02f, 0.08f}, clamp01(edge.sample(x, y)));
            float t = (float(y) - float(first)) / span;
            Rgb chrome;
            // t runs from 0 at the letters' top row to 1 at the bottom. Faint edge rows can fall
            // outside, where clamp01 keeps pow from a negative base. The jump at 0.52 from near
            // white to dark brown is the horizon line.
            if (t < 0.52f)
                chrome = mix(Rgb{0.25f, 0.45f, 0.95f}, Rgb{0.97f, 0.98f, 1.0f}, std::pow(clamp01(t / 0.52f), 1.5f));
            else
                chrome = mix(Rgb{0.35f, 0.15f, 0.05f}, Rgb{1.0f, 0.75f, 0.45f}, std::pow(clamp01((t - 0.52f) / 0.48f), 0.8f));
            // A thin highlight along the upper edges.
            float highlight = clamp01(canvas.sample(x, y) - canvas.sample(x, y - 2)) * 0.7f;
            chrome = chrome + Rgb{1.0f, 1.0f, 1.0f} * highlight;
            p = mix(p, chrome, clamp01(canvas.sample(x, y)));
        }
}

// Plain text with a soft dark shadow.
void drawText(Image& image, const Mask& text, int x, int y, Rgb colour) {
    Mask canvas(image.width, image.height);
    stamp(canvas, text, x, y);
    Mask shadow = blurred(grown(canvas, 1), 1);
    for (int py = 0; py < image.height; ++py)
        for (int px = 0; px < image.width; ++px) {
            Rgb& p = image.at(px, py);
            p = mix(p, Rgb{0, 0, 0.02f}, clamp01(shadow.sample(px, py) * 0.85f));
            p = mix(p, colour, clamp01(canvas.sample(px, py)));
        }
}

void drawTextCentred(Image& image, const Mask& text, int y, Rgb colour) {
    drawText(image, text, (image.width - text.width) / 2, y, colour);
}

// A night sky over a glowing grid floor that runs to the horizon.
Image gridLandscape(int horizon, uint64_t starSeed) {
    Image image(screenWidth, screenHeight);
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            Rgb c;
            if (y < horizon) {
                float t = float(y) / float(horizon);
                c = mix(Rgb{0.0f, 0.0f, 0.05f}, Rgb{0.25f, 0.05f, 0.3f}, std::pow(t, 2.2f));
                c = c + Rgb{1.0f, 0.35f, 0.6f} * (0.5f * std::exp(-float(horizon - y) / 5.0f));
            } else {
                // The + 1 keeps z finite on the horizon row. With horizon 128 and 200 rows, row
                // 128 has depth 1/72 and z = 72, while the bottom row has depth 1 and z = 1.
                float depth = float(y - horizon + 1) / float(screenHeight - horizon);
                float z = 1.0f / depth;
                float gx = (float(x) - 160.0f) * z / 22.0f;
                // Multiplying by 22 / z turns the distance to the nearest line back into screen
                // pixels, so lines stay equally thin while their gap narrows: 22 pixels at z = 1,
                // 11 at z = 2.
                float lineX = std::exp(-std::pow((gx - std::round(gx)) * 22.0f / z, 2.0f) * 0.8f);
                float gz = z * 3.0f;
                // The divisor grows with z, so far cross lines widen until they merge into an even
                // glow near the horizon, where one screen row skips many of them.
                float lineZ = std::exp(-std::pow((gz - std::round(gz)) * 3.5f / (z * 0.4f + 0.6f), 2.0f));
                c = mix(Rgb{0.06f, 0.0f, 0.1f}, Rgb{0.12f, 0.0f, 0.18f}, depth);
                c = c + Rgb{0.1f, 0.8f, 1.0f} * (std::max(lineX, lineZ) * (0.25f + 0.75f * depth));
                c = c + Rgb{1.0f, 0.35f, 0.6f} * (0.4f * std::exp(-float(y - horizon) / 4.0f));
            }
            image.at(x, y) = c;
        }
    DataRandom random(starSeed);
    for (int i = 0; i < 160; ++i) {
        // Stars stay more than 10 rows above the horizon, clear of the brightest glow; max keeps
        // the range positive when horizon is small.
        int x = random.below(screenWidth), y = random.below(std::max(1, horizon - 10));
        float b = 0.25f + 0.75f * random.unit() * random.unit();
        image.at(x, y) = image.at(x, y) + Rgb{0.8f, 0.85f, 1.0f} * b;
    }
    return image;
}

}  // namespace

Fonts loadFonts() {
    return Fonts{Font(findFontFile("DejaVuSans-Bold.ttf", "DejaVu Sans:bold")),
                 Font(findFontFile("DejaVuSans.ttf", "DejaVu Sans"))};
}

// The icon tool cuts the T out of this lettering at fixed logo pixels (cropLeft, cropTop and
// cropSide in icon.cpp), so a change to the title's size, spacing or row must be matched there.
Image titlePicture(const Fonts& fonts) {
    Image image = gridLandscape(128, 7001);
    drawChromeText(image, fonts.bold.render("TUNNEL", 64, 3), 40, Rgb{0.9f, 0.2f, 0.8f}, 3, 4);
    drawTextCentred(image, fonts.regular.render("a real-time CPU demo", 13, 1), 150, Rgb{0.75f, 0.95f, 1.0f});
    return image;
}

Image endPicture(const Fonts& fonts) {
    Image image(screenWidth, screenHeight);
    // Rings of a tunnel running into the distance behind the text.
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            float dx = (float(x) - 160.0f) / 160.0f, dy = (float(y) - 100.0f) / 100.0f;
            // The small addition keeps 1 / r finite at the centre pixel (160, 100).
            float r = std::sqrt(dx * dx + dy * dy) + 1e-3f;
            float z = 1.0f / r;
            // Rings stand where z * 6 is a multiple of 2 pi, near r = 0.95, 0.48, 0.32 and so on,
            // crowding towards the centre; the tenth power makes them thin.
            float ring = std::pow(0.5f + 0.5f * std::cos(z * 6.0f), 10.0f);
            float fade = clamp01(r * 1.3f) * 0.55f;
            image.at(x, y) = Rgb{0.02f, 0.0f, 0.06f} + Rgb{0.35f, 0.1f, 0.6f} * (ring * fade) +
                             Rgb{0.1f, 0.3f, 0.5f} * (0.25f * std::exp(-r * 4.0f));
        }
    drawChromeText(image, fonts.bold.render("TUNNEL", 40, 2), 8, Rgb{0.2f, 0.6f, 1.0f}, 2, 3);
    const char* lines[] = {
        "every pixel drawn by the CPU",
        "into one 320x200 chunky buffer",
        "",
        "code, objects, pictures and music",
        "by the Tunnel demo team",
        "made with C++20, SDL2, libopenmpt and FreeType",
    };
    int y = 68;
    for (const char* line : lines) {
        if (*line) drawTextCentred(image, fonts.regular.render(line, 11), y, Rgb{0.85f, 0.9f, 1.0f});
        // The empty line draws nothing but still takes its 15 rows. Six lines from row 68 lead to
        // 158, so the closing text stands at 166.
        y += 15;
    }
    drawTextCentred(image, fonts.bold.render("thanks for watching", 13, 1), y + 8, Rgb{1.0f, 0.8f, 0.4f});
    return image;
}

std::vector<Bytes> nameFrames(const Fonts& fonts) {
    struct Card {
        const char* title;
        const char* line;
        Rgb glow;
    };
    // One card per frame: a larger nameFrameCount would leave cards with null titles, which can't
    // become the std::string that render takes.
    const Card cards[nameFrameCount] = {
        {"TUNNEL", "a CPU demo", {0.2f, 0.6f, 1.0f}},
        {"CODE", "C++20, by hand", {1.0f, 0.3f, 0.8f}},
        {"PIXELS", "320 x 200 chunky", {0.3f, 1.0f, 0.4f}},
        {"SOUND", "a tracker module", {1.0f, 0.7f, 0.2f}},
        {"GREETS", "to every coder", {0.6f, 0.4f, 1.0f}},
    };
    std::vector<Bytes> frames;
    for (const Card& card : cards) {
        Mask text(spriteWidth, spriteHeight);
        stampCentred(text, fonts.bold.render(card.title, 27, 2), 20);
        stampCentred(text, fonts.bold.render(card.line, 13), 58);
        Mask halo = blurred(grown(text, 1), 3);
        ByteWriter out;
        for (int y = 0; y < spriteHeight; ++y)
            for (int x = 0; x < spriteWidth; ++x) {
                // The halo fades out towards the sprite's edges, so no glow is cut off there.
                float edge = clamp01(float(std::min(std::min(x, spriteWidth - 1 - x), std::min(y, spriteHeight - 1 - y))) / 6.0f);
                float core = text.sample(x, y) * edge;
                float glow = clamp01(halo.sample(x, y) * 1.6f) * edge;
                // Amounts added to each field: the letters go towards white, the halo is tinted.
                auto amount = [&](float tint, float top) {
                    // Full letter and halo together give 1.5 times top, about 95 for green, so the
                    // cap of 100 is not reached and the amount fits a signed byte. Halo alone on
                    // the first card gives blue 31 * 0.6 = 18.6, stored as 19.
                    float value = core * top * 0.9f + glow * tint * top * 0.6f;
                    return uint8_t(int8_t(std::clamp(int(std::lround(value)), 0, 100)));
                };
                out.u8(0);
                out.u8(amount(card.glow.b, 31.0f));
                out.u8(amount(card.glow.g, 63.0f));
                out.u8(amount(card.glow.r, 31.0f));
            }
        frames.push_back(out.take());
    }
    return frames;
}

Bytes digitFont(const Fonts& fonts) {
    ByteWriter out;
    for (char digit = '0'; digit <= '9'; ++digit) {
        Mask glyph = fonts.bold.render(std::string(1, digit), 9);
        // The inked box of the glyph, placed in the middle of the 7x7 cell.
        int left = glyph.width, right = -1, top = glyph.height, bottom = -1;
        for (int y = 0; y < glyph.height; ++y)
            for (int x = 0; x < glyph.width; ++x)
                if (glyph.sample(x, y) >= 0.3f) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        if (right < 0) throw std::runtime_error("digit glyph without ink");
        // The offsets turn cell positions into glyph positions. Ink in columns 1 to 5 gives
        // offsetX = 1 - 1 = 0, leaving a blank column on each side; ink wider than 7 is cut.
        // Negative offsets work because sample gives 0 outside the glyph.
        int offsetX = left - (7 - (right - left + 1)) / 2;
        int offsetY = top - (7 - (bottom - top + 1)) / 2;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) out.u8(glyph.sample(x + offsetX, y + offsetY) >= 0.3f ? 0xFF : 0x00);
    }
    return out.take();
}

Bytes bumpMap() {
    ByteWriter out;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float dx = (float(x) - 63.5f) / 63.5f, dy = (float(y) - 63.5f) / 63.5f;
            out.u8(uint8_t(std::lround(255.0f * clamp01(1.0f - (dx * dx + dy * dy)))));
        }
    return out.take();
}

Bytes sineTable(int variant) {
    ByteWriter out;
    float fx = variant == 0 ? 2.0f : 3.0f, fy = variant == 0 ? 3.0f : 5.0f;
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            float a = std::sin(float(x) * fx * 6.2831853f / 320.0f) + std::sin(float(y) * fy * 6.2831853f / 200.0f);
            // The two sines sum to -2..2, giving 1.5 to 253.5, which fits a byte without clamping.
            // Whole numbers of waves each way let opposite edges join up.
            out.u8(uint8_t(std::lround(127.5f + 63.0f * a)));
        }
    return out.take();
}

Bytes bumpPicture() {
    ByteWriter out;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 320; ++x)
            out.u8(uint8_t(std::lround(255.0f * fractalNoise(float(x) * 0.8f, float(y), 8, 4, 5555))));
    return out.take();
}

Image widePicture(bool blue) {
    Image image(320, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 320; ++x) {
            float n = fractalNoise(float(x) * 0.8f, float(y) * 0.85f, 4, 5, blue ? 6161u : 6262u);
            // The other variant takes its hue from the noise plus a drift of about 0.5 from top to
            // bottom, and gets brighter as n rises.
            image.at(x, y) = blue ? mix(Rgb{0.0f, 0.05f, 0.2f}, Rgb{0.3f, 0.6f, 1.0f}, n)
                                  : hsv(n * 1.5f + float(y) / 600.0f, 0.8f, 0.4f + 0.6f * n);
        }
    return image;
}

}  // namespace datamaker
