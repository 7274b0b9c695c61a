// The display error, the pixel format and the off-screen surface, the same on every display layer.
#include "platform/display/display_objects.h"

// Carries the state every display layer shares: a Format's bit count sets a Surface's row size,
// and lock and unlock must alternate around writing its pixels. A bad size or a call out of turn
// throws an Error.
Error::Error(const char* message) : text(message != nullptr ? message : "") {}

Error Error::withoutDisplay(const std::string& message) {
    Error error(message.c_str());
    error.boxCanBeShown = false;
    return error;
}

Format::Format(int bits, uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask)
    : bitCount(bits), red(redMask), green(greenMask), blue(blueMask), alpha(alphaMask) {}

bool Format::isRgb565() const {
    return bitCount == 16 && red == 0xF800 && green == 0x07E0 && blue == 0x001F && alpha == 0;
}

Surface::Surface(int surfaceWidth, int surfaceHeight, const Format& format)
    : width(surfaceWidth), height(surfaceHeight), pitch(surfaceWidth * ((format.bits() + 7) / 8)) {
    // Bits round up to whole bytes: 16 gives (16 + 7) / 8 = 2, so a row of 320 pixels has a pitch
    // of 640.
    if (width <= 0 || height <= 0 || format.bits() <= 0) throw Error("invalid surface size");
    pixels.assign(static_cast<size_t>(pitch) * static_cast<size_t>(height), 0);
}

void* Surface::lock() {
    if (locked) throw Error("surface is already locked");
    locked = true;
    return pixels.data();
}

void Surface::unlock() {
    if (!locked) throw Error("surface is not locked");
    locked = false;
}
