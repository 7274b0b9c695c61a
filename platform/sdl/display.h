// The display layer over SDL2: pixel format, console window, off-screen surface and error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// A display failure: carries the text shown to the user. report() ends the process with 1.
class Error {
public:
    explicit Error(const char* message);
    // An error that cannot be shown in a box: there is no display to show one on.
    static Error withoutDisplay(const std::string& message);

    const char* message() const { return text.c_str(); }
    // Shows a message box captioned "Error" with the text (standard error as well, and alone
    // when no box can be shown), then ends the process with status 1.
    [[noreturn]] void report() const;

private:
    std::string text;
    bool boxCanBeShown = true;
};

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

// The window the frames are shown in. key() never waits; update() shows the next frame,
// waits for the display and takes in the window's events.
class Console {
public:
    Console();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void open(const char* title, int width, int height, const Format& format);
    bool key() const { return keyPressed; }
    void update();

    // Uploads a frame of the opened size and format; rows are pitch bytes apart.
    void load(const void* pixels, int pitch);

private:
    void pumpEvents();
    void pace();

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool keyPressed = false;
    bool vsync = false;
    bool videoStarted = false;
    uint64_t lastShown = 0;       // performance counter at the last shown frame
    uint64_t nextFrameDue = 0;    // when pacing: performance counter at which the next frame is due
    int fastFrames = 0;           // consecutive frames shown much faster than any display refresh
};

// An off-screen image in system memory whose pixels have the chunky buffer's layout:
// rows of width pixels with no gap between them.
class Surface {
public:
    Surface(int width, int height, const Format& format);

    void* lock();
    void unlock();
    // The surface's pixels become the console's next frame.
    void copy(Console& console);

private:
    int width;
    int height;
    int pitch;
    std::vector<uint8_t> pixels;
    bool locked = false;
};
