// What every display layer shares: the display error, the pixel format, the off-screen surface,
// and the demo's run in a window from start-up to its end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/frame_loop.h"
#include "run/run.h"

// A display failure: carries the text shown to the user. report() ends the process with 1.
class Error {
public:
    explicit Error(const char* message);
    // An error that cannot be shown in a box: there is no display to show one on.
    static Error withoutDisplay(const std::string& message);

    const char* message() const { return text.c_str(); }
    bool canShowBox() const { return boxCanBeShown; }
    // Writes the text to standard error and, where it can, shows it in a message box captioned
    // "Error"; then ends the process with status 1. Each display layer shows its own box.
    [[noreturn]] void report() const;

private:
    std::string text;
    bool boxCanBeShown = true;
};

// How this display layer shows a start-up failure's line beyond standard error: a box on
// Windows, nothing more in a terminal (a null show). Each display layer defines it.
FailureNotice failureNotice();

// A direct-colour pixel format: bits per pixel and the channel masks.
class Format {
public:
    Format(int bits, uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask);
    int bits() const { return bitCount; }
    bool isRgb565() const;

private:
    int bitCount;
    uint32_t red, green, blue, alpha;
};

// The window the frames are shown in, declared once for every display layer: each layer (sdl/,
// win32/) defines Console::State, its own window state, and these members over it. key() never
// waits; update() shows the frame loaded last, paces the frames (or waits for the display) and
// takes in the window's events.
class Console {
public:
    Console();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Opens the window for frames of width x height pixels in format (RGB565 only).
    void open(const char* title, int width, int height, const Format& format);
    bool key() const;
    void update();
    // Takes a frame of the opened size and format; rows are pitch bytes apart.
    void load(const void* pixels, int pitch);

    struct State;

private:
    std::unique_ptr<State> state;
};

// An off-screen image in system memory whose pixels have the chunky buffer's layout:
// rows of width pixels with no gap between them.
class Surface {
public:
    Surface(int width, int height, const Format& format);

    void* lock();
    void unlock();
    // The surface's pixels become the console's next frame (Console::load takes them).
    template <typename Console>
    void copy(Console& console) {
        console.load(pixels.data(), pitch);
    }

private:
    int width;
    int height;
    int pitch;
    std::vector<uint8_t> pixels;
    bool locked = false;
};

// The demo from start-up on: the window of the given console type in the RGB565 format, the music
// and the frames until a key. The display objects live inside the guarded block: as an Error
// leaves it the surface and the console are destroyed (the window closes); then the sound is
// stopped (stopSound()) and the error reported, which ends the process with 1.
template <typename Console, typename StopSound>
[[noreturn]] void runDemoInWindow(Demo& demo, StopSound stopSound) {
    startUp(demo);
    try {
        Format format(16, 0xF800, 0x07E0, 0x001F, 0);
        Console console;
        console.open("Tunnel demo", screenWidth, screenHeight, format);
        Surface surface(screenWidth, screenHeight, format);
        runDemo(demo, console, surface);
    } catch (Error error) {
        stopSound();
        error.report();
    }
}
