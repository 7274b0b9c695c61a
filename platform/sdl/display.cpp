// The display layer over SDL2: a scaled, letterboxed window fed with RGB565 frames.
#include "platform/sdl/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

// The SDL window, its renderer and streaming texture, the key state and the frame pacing.
// The demo's icon, made by tunnel-icon from the title picture (build/icon/window_icon.cpp).
extern const int windowIconSize;
extern const uint8_t windowIconPixels[];

struct Console::State {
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

namespace {

constexpr int displayErrorStatus = 1;
// Without vsync the window is paced to about this many frames per second.
constexpr uint64_t pacedFramesPerSecond = 60;
// Frames shown faster than this (in microseconds) cannot be waiting for any real display;
// a run of them means the driver's vsync is not working and pacing takes over.
constexpr uint64_t implausibleFrameMicros = 3000;
constexpr int implausibleFrameRun = 30;
// The window takes at most this share of the usable desktop, in tenths.
constexpr int desktopShareTenths = 9;

[[noreturn]] void raiseSdlError() { throw Error(SDL_GetError()); }

// Drivers that draw into memory and show nothing: the user may choose one, but SDL must not
// fall back on one by itself, or the demo would play with no window anywhere.
bool showsNoWindow(const char* driver) {
    return SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "offscreen") == 0
           || SDL_strcmp(driver, "evdev") == 0;
}

bool driverChosen() {
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    return chosen != nullptr && *chosen != '\0';
}

// Whether libwayland has anywhere to look for a compositor: without a socket, an absolute
// display path or a runtime directory it fails at once, after printing a complaint of its own.
bool waylandCanBeSought() {
    const char* display = SDL_getenv("WAYLAND_DISPLAY");
    return SDL_getenv("WAYLAND_SOCKET") != nullptr || SDL_getenv("XDG_RUNTIME_DIR") != nullptr
           || (display != nullptr && display[0] == '/');
}

// SDL's drivers that show a window, in SDL's own order of preference, as a list for its hint.
std::string windowDrivers() {
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (name == nullptr || showsNoWindow(name)) continue;
        if (SDL_strcmp(name, "wayland") == 0 && !waylandCanBeSought()) continue;
        if (!list.empty()) list += ',';
        list += name;
    }
    return list;
}

Error noDisplay(const std::string& cause) {
    return Error::withoutDisplay("no display to show the window on (" + cause
                                 + "): run it in a desktop session, under Xvfb (xvfb-run ./tunneldemo)"
                                   " or headless with SDL_VIDEODRIVER=dummy");
}

// Starts SDL's video with the driver the user chose, or else with one that shows a window.
void startVideo() {
    if (driverChosen()) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) raiseSdlError();
        return;
    }
    std::string drivers = windowDrivers();
    if (drivers.empty()) throw noDisplay("this SDL has no driver that shows a window");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started != 0) throw noDisplay(SDL_GetError());
}

bool isModifierOnly(SDL_Keycode key) {
    switch (key) {
        case SDLK_LSHIFT: case SDLK_RSHIFT:
        case SDLK_LCTRL: case SDLK_RCTRL:
        case SDLK_LALT: case SDLK_RALT:
        case SDLK_LGUI: case SDLK_RGUI:
        case SDLK_MODE:
            return true;
        default:
            return false;
    }
}

// The largest whole multiple of width x height that fits comfortably on the first display.
int windowScale(int width, int height) {
    SDL_Rect usable {};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        SDL_DisplayMode mode {};
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 1;
        usable.w = mode.w;
        usable.h = mode.h;
    }
    int byWidth = usable.w * desktopShareTenths / 10 / width;
    int byHeight = usable.h * desktopShareTenths / 10 / height;
    return std::max(1, std::min(byWidth, byHeight));
}

// The window manager shows the demo's own icon; a window without one still works.
void setWindowIcon(SDL_Window* window) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(windowIconPixels), windowIconSize,
                                                           windowIconSize, 32, windowIconSize * 4,
                                                           SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace

// In a terminal the line on standard error is where the user looks: nothing more to show.
FailureNotice failureNotice() { return {}; }

void Error::report() const {
    std::fprintf(stderr, "display error: %s\n", message());
    std::fflush(stderr);
    if (canShowBox()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", message(), nullptr);
    std::exit(displayErrorStatus);
}

// Steps of the console over its state, defined after the members that use them.
static void pace(Console::State& s);
static void pumpEvents(Console::State& s);

Console::Console() : state(std::make_unique<State>()) {}

bool Console::key() const { return state->keyPressed; }

Console::~Console() {
    State& s = *state;
    if (s.texture != nullptr) SDL_DestroyTexture(s.texture);
    if (s.renderer != nullptr) SDL_DestroyRenderer(s.renderer);
    if (s.window != nullptr) SDL_DestroyWindow(s.window);
    if (s.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Console::open(const char* title, int width, int height, const Format& format) {
    State& s = *state;
    if (s.window != nullptr) throw Error("console is already open");
    if (!format.isRgb565()) throw Error("unsupported pixel format: only 16-bit RGB565 can be shown");
    if (width <= 0 || height <= 0) throw Error("invalid console size");

    // Ctrl-C and termination signals end the process as usual instead of posing as a key.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    startVideo();
    s.videoStarted = true;

    int scale = windowScale(width, height);
    s.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width * scale, height * scale, SDL_WINDOW_RESIZABLE);
    if (s.window == nullptr) raiseSdlError();
    SDL_SetWindowMinimumSize(s.window, width, height);
    setWindowIcon(s.window);

    // Prefer a renderer that waits for the display; any renderer will do otherwise.
    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (s.renderer == nullptr) s.renderer = SDL_CreateRenderer(s.window, -1, 0);
    if (s.renderer == nullptr) raiseSdlError();
    SDL_RendererInfo info {};
    if (SDL_GetRendererInfo(s.renderer, &info) != 0) raiseSdlError();
    // Drivers without a display have nothing to wait for, whatever the renderer says.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool headless = driver != nullptr && showsNoWindow(driver);
    s.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && !headless;

    // Whole pixels, nearest-neighbour, the aspect kept with black bars when resized.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_RenderSetLogicalSize(s.renderer, width, height) != 0) raiseSdlError();
    s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (s.texture == nullptr) raiseSdlError();

    SDL_ShowCursor(SDL_DISABLE);
    SDL_RaiseWindow(s.window);
    // Take the keyboard even where no window manager hands it over; drivers without input
    // focus decline, which does not hinder the demo.
    SDL_SetWindowInputFocus(s.window);
    if (SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255) != 0) raiseSdlError();
    if (SDL_RenderClear(s.renderer) != 0) raiseSdlError();
    SDL_RenderPresent(s.renderer);
    s.lastShown = SDL_GetPerformanceCounter();
    s.nextFrameDue = s.lastShown + SDL_GetPerformanceFrequency() / pacedFramesPerSecond;
    pumpEvents(s);
}

void Console::load(const void* pixels, int pitch) {
    State& s = *state;
    if (s.texture == nullptr) throw Error("console is not open");
    if (SDL_UpdateTexture(s.texture, nullptr, pixels, pitch) != 0) raiseSdlError();
}

void Console::update() {
    State& s = *state;
    if (s.renderer == nullptr) throw Error("console is not open");
    if (SDL_RenderClear(s.renderer) != 0) raiseSdlError();
    if (SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr) != 0) raiseSdlError();
    SDL_RenderPresent(s.renderer);
    pace(s);
    pumpEvents(s);
}

static void pace(Console::State& s) {
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t period = frequency / pacedFramesPerSecond;
    uint64_t now = SDL_GetPerformanceCounter();
    if (s.vsync) {
        uint64_t micros = (now - s.lastShown) * 1000000u / frequency;
        s.fastFrames = micros < implausibleFrameMicros ? s.fastFrames + 1 : 0;
        if (s.fastFrames >= implausibleFrameRun) s.vsync = false;
        s.lastShown = now;
        s.nextFrameDue = now + period;
        return;
    }
    // Each frame is due one period after the previous one was due, so the rounding of the
    // millisecond waits does not add up; a frame that is already late starts afresh.
    if (now < s.nextFrameDue) {
        SDL_Delay(static_cast<Uint32>((s.nextFrameDue - now) * 1000u / frequency));
        s.nextFrameDue += period;
    } else {
        s.nextFrameDue = now + period;
    }
    s.lastShown = SDL_GetPerformanceCounter();
}

static void pumpEvents(Console::State& s) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                s.keyPressed = true;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) s.keyPressed = true;
                break;
            case SDL_KEYDOWN:
                if (!isModifierOnly(event.key.keysym.sym)) s.keyPressed = true;
                break;
            default:
                break;
        }
    }
}
