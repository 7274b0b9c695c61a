// The display layer over Win32 GDI: pixel format, console window, off-screen surface and error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A display failure: carries the text shown to the user. report() ends the process with 1.
class Error {
public:
    explicit Error(const char* message);
    const char* message() const { return text.c_str(); }
    // Writes the text to standard error and shows it in a message box captioned "Error"
    // (topmost, brought to the foreground, with the error icon), then ends the process with 1.
    [[noreturn]] void report() const;

private:
    std::string text;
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

// The window the frames are shown in: a 16-bit bitfield DIB stretched nearest-neighbour into
// the client area with the aspect kept. key() never waits; update() shows the frame, paces to
// about 60 frames per second and takes in the window's messages.
class Console {
public:
    Console();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void open(const char* title, int width, int height, const Format& format);
    bool key() const { return keyPressed; }
    void update();

    // Takes a frame of the opened size and format; rows are pitch bytes apart.
    void load(const void* pixels, int pitch);

    // Called from the window procedure.
    void keyDown(uintptr_t virtualKey);
    void closeRequested() { keyPressed = true; }
    void paint(void* deviceContext);

private:
    void present();
    void pumpMessages();
    void pace();

    void* window = nullptr;       // HWND
    int width = 0;
    int height = 0;
    std::vector<uint16_t> frame;  // the last frame loaded, rows of width pixels
    bool keyPressed = false;
    int64_t frequency = 1;        // performance counter ticks per second
    int64_t nextFrameDue = 0;     // performance counter at which the next frame is due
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
