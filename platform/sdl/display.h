// The display layer over SDL2: the console window (the format, surface and error are shared).
#pragma once

#include <cstdint>

#include "platform/display/display_objects.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// The window the frames are shown in. key() never waits; update() shows the next frame,
// waits for the display and takes in the window's events.
class Console : public ConsoleState {
public:
    Console();
    ~Console();

    void open(const char* title, int width, int height, const Format& format);
    void update();

    // Uploads a frame of the opened size and format; rows are pitch bytes apart.
    void load(const void* pixels, int pitch);

private:
    void pumpEvents();
    void pace();

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool vsync = false;
    bool videoStarted = false;
    uint64_t lastShown = 0;       // performance counter at the last shown frame
    uint64_t nextFrameDue = 0;    // when pacing: performance counter at which the next frame is due
    int fastFrames = 0;           // consecutive frames shown much faster than any display refresh
};
