// The C interface of the WebAssembly core, called by the page and by the node capture tool, and
// the platform table whose clock, sound library and exit call back into JavaScript.
//
// A run ends through the exit hook, which throws to the JavaScript caller of the interface
// function in progress; that caller reads the status and calls nothing but tunnel_chunky_buffer
// afterwards. Every function that can end the run returns tunnelRunning when it does not.
#include <cstdint>
#include <cstdio>
#include <emscripten.h>
#include <memory>
#include <string>

#include "platform/memory/memory_files.h"
#include "platform/web/web_run.h"
#include "run/run.h"
#include "ground/numeric.h"
#include "platform/frame_log/frame_log.h"

namespace {

constexpr int tunnelRunning = -1;

struct WebPlatform {
    DemoHandle demo;
    MemoryFiles files;
    WebRun run;
    uint32_t clockMilliseconds = 0;  // the current display frame's time, set by the page
    char soundFailure[256] = {};
    std::string logLine;
};

WebPlatform web;

// The page's sound layer (chiptune3 in an AudioWorklet), or the capture tool's stand-in, hands
// these operations to the module as Module.sound.
EM_JS(int, soundInit, (uint32_t frequency), { return Module.sound.init(frequency); });
EM_JS(uint32_t, soundLoad, (const char* file), { return Module.sound.load(UTF8ToString(file)); });
EM_JS(int, soundStart, (), { return Module.sound.start(); });
EM_JS(int, soundPlay, (uint32_t handle), { return Module.sound.play(handle); });
EM_JS(int, soundFree, (), { return Module.sound.free(); });
EM_JS(void, soundFailure, (char* into, int size), { stringToUTF8(Module.sound.failure(), into, size); });
// Unwinds to the JavaScript caller, which catches Module.RunEnded and restores the stack.
EM_JS(void, throwRunEnded, (int status), { throw new Module.RunEnded(status); });

SoundLibrary pageSoundLibrary() {
    SoundLibrary sound;
    sound.getVersion = [](void*) { return soundLibraryVersion; };
    sound.init = [](void*, int, uint32_t frequency, uint32_t, void*) { return soundInit(frequency); };
    sound.musicLoad = [](void*, const char* file, uint32_t, uint32_t) { return soundLoad(file); };
    sound.start = [](void*) { return soundStart(); };
    sound.musicPlay = [](void*, uint32_t handle) { return soundPlay(handle); };
    sound.free = [](void*) { return soundFree(); };
    sound.failureText = [](void* context) {
        auto& platform = *static_cast<WebPlatform*>(context);
        soundFailure(platform.soundFailure, sizeof platform.soundFailure);
        return static_cast<const char*>(platform.soundFailure);
    };
    sound.context = &web;
    return sound;
}

// The exit routine's last step: the run unwinds to the page, which shows how it ended.
void unwindToPage(void*, int status) {
    // Start-up lines and a failure's line reach the console before the run unwinds.
    std::fflush(stdout);
    std::fflush(stderr);
    throwRunEnded(status);
}

}  // namespace

extern "C" {

// Room for a data file's bytes, which the caller copies in before start-up; nullptr when memory
// runs out.
EMSCRIPTEN_KEEPALIVE uint8_t* tunnel_file(const char* path, uint32_t size) {
    return addMemoryFile(web.files, path, size);
}

// The clock the core reads until the next call: the display frame's time in milliseconds.
EMSCRIPTEN_KEEPALIVE void tunnel_set_clock(uint32_t milliseconds) { web.clockMilliseconds = milliseconds; }

// Loads every data file and makes the precomputed tables, printing the start-up lines.
EMSCRIPTEN_KEEPALIVE int tunnel_start_up() {
    PlatformHooks platform;
    platform.files = memoryFileAccess(web.files);
    platform.clock.now = [](void* context) { return static_cast<WebPlatform*>(context)->clockMilliseconds; };
    platform.clock.context = &web;
    platform.sound = pageSoundLibrary();
    platform.exit.end = unwindToPage;
    web.demo = makeDemo(platform);
    startUp(*web.demo);
    return tunnelRunning;
}

// Starts the music, after the page's start gesture (browsers allow sound only after one).
EMSCRIPTEN_KEEPALIVE int tunnel_start_music() {
    const int status = startRunMusic(*web.demo);
    if (status != exitSuccess) finishRun(*web.demo, status);
    return tunnelRunning;
}

// The frame-rate counter's first second begins, just before the first frame.
EMSCRIPTEN_KEEPALIVE void tunnel_begin_frames() { beginFrames(*web.demo); }

// One pass of the frame loop at the display frame whose time the clock reads (see web_run.h).
EMSCRIPTEN_KEEPALIVE int tunnel_frame() {
    runFrame(*web.demo, web.run, drawFrame);
    return tunnelRunning;
}

// The ticks the last frame was drawn with, for its log line.
EMSCRIPTEN_KEEPALIVE float tunnel_frame_ticks() { return web.run.frameTicks; }

// A key press: the next frame ends the run, as a key does on the desktop.
EMSCRIPTEN_KEEPALIVE void tunnel_press_key() { web.run.keyPressed = true; }

// The 320x200 RGB565 picture; it stays at this address for the whole run.
EMSCRIPTEN_KEEPALIVE const uint16_t* tunnel_chunky_buffer() {
    return web.demo ? chunkyBuffer(*web.demo) : nullptr;
}

// The music player gave up after the frames began (the module cannot be played): the run ends as
// it would have at the music's start on the desktop.
EMSCRIPTEN_KEEPALIVE int tunnel_music_failed(const char* why) {
    std::fprintf(stderr, "galaxy.mod: %s\n", why);
    finishRun(*web.demo, exitMemory);
}

// The capture tool's frame: frameTicks given, the clock already set to the virtual time.
EMSCRIPTEN_KEEPALIVE int tunnel_capture_frame(float frameTicks) {
    drawFrame(*web.demo, frameTicks);
    return tunnelRunning;
}

// The capture log's line for the frame just drawn, formatted as the Linux capture formats it.
EMSCRIPTEN_KEEPALIVE const char* tunnel_log_line(double frame, float frameTicks) {
    const Demo& demo = *web.demo;
    uint64_t hash = fnv1a64(chunkyBuffer(demo), chunkyBufferBytes);
    web.logLine = formatLogLine(truncToInt64(frame), frameTicks, partNumber(demo), partClock(demo), hash);
    return web.logLine.c_str();
}

// The script's part, for the capture tool's end-of-run rule.
EMSCRIPTEN_KEEPALIVE float tunnel_part_number() { return partNumber(*web.demo); }

}  // extern "C"
