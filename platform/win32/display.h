// The display layer over Win32 GDI: the console window (the format, surface and error are shared).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/display_objects.h"

// The window the frames are shown in: a 16-bit bitfield DIB stretched nearest-neighbour into
// the client area with the aspect kept. key() never waits; update() shows the frame, paces to
// about 60 frames per second and takes in the window's messages.
class Console : public ConsoleState {
public:
    Console();
    ~Console();

    void open(const char* title, int width, int height, const Format& format);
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
    int64_t frequency = 1;        // performance counter ticks per second
    int64_t nextFrameDue = 0;     // performance counter at which the next frame is due
};
