// Program entry on Windows: the platform table (files, the multimedia clock, wave-out sound),
// start-up, the window, the music and the frame loop; display errors end with 1.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/posix/files.h"
#include "platform/win32/clock.h"
#include "platform/win32/display.h"
#include "platform/win32/sound.h"
#include "shell/demo.h"
#include "shell/frame_loop.h"

namespace {

// All the platform's own state: here only the sound layer's.
struct Win32Platform {
    WaveOutSound sound;
};

// The demo ends the process; the feeder thread is stopped and the device closed first so that
// nothing mixes while the process tears down what it uses.
[[noreturn]] void endProcess(void* context, int status) {
    BASS_Free(static_cast<Win32Platform*>(context)->sound);
    std::exit(status);
}

PlatformHooks platformHooks(Win32Platform& platform) {
    PlatformHooks hooks;
    hooks.files = posixFileAccess();
    hooks.clock = systemClock();
    hooks.sound = soundLibrary(platform.sound);
    hooks.exit = {endProcess, &platform};
    return hooks;
}

// The C runtime writes "\r\n" for "\n" on text streams; the demo's lines are the same bytes as
// on every other platform. A stream with no handle (started from Explorer) is left alone.
void binaryStream(FILE* stream) {
    int descriptor = _fileno(stream);
    if (descriptor >= 0) _setmode(descriptor, _O_BINARY);
}

}  // namespace

int main() {
    binaryStream(stdout);
    binaryStream(stderr);

    auto platform = std::make_unique<Win32Platform>();
    auto demo = std::make_unique<Demo>();
    demo->platform = platformHooks(*platform);

    startUp(*demo);

    // The display objects live inside this block: as an Error leaves it the surface and the
    // console are destroyed (the window closes) before the error is reported.
    try {
        Format format(16, 0xF800, 0x07E0, 0x001F, 0);
        Console console;
        console.open("Tunnel demo", screenWidth, screenHeight, format);
        Surface surface(screenWidth, screenHeight, format);
        runDemo(*demo, console, surface);
    } catch (Error error) {
        BASS_Free(platform->sound);
        error.report();
    }
}
