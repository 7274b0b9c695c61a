// Program entry on Linux: the platform table (POSIX files and clock, SDL sound), start-up, the
// display, the music and the frame loop; display errors end with 1.
#include <csignal>
#include <cstdlib>
#include <memory>

#include "platform/posix/clock.h"
#include "platform/posix/files.h"
#include "platform/sdl/display.h"
#include "platform/sdl/sound.h"
#include "platform/threads/worker_threads.h"
#include "shell/demo.h"
#include "shell/frame_loop.h"

namespace {

// All the platform's own state: the sound layer's and the worker threads.
struct SdlPlatform {
    SdlSound sound;
    WorkerThreads workers{workersFromEnvironment()};
};

// The demo ends the process; the audio thread is stopped first so that nothing mixes while
// the process tears down what it uses.
[[noreturn]] void endProcess(void* context, int status) {
    BASS_Free(static_cast<SdlPlatform*>(context)->sound);
    std::exit(status);
}

PlatformHooks platformHooks(SdlPlatform& platform) {
    PlatformHooks hooks;
    hooks.files = posixFileAccess();
    hooks.clock = systemClock();
    hooks.sound = soundLibrary(platform.sound);
    hooks.exit = {endProcess, &platform};
    hooks.workers = platform.workers.pool();
    return hooks;
}

}  // namespace

int main() {
    // A closed pipe on standard output must not end the demo with a signal instead of its status.
    std::signal(SIGPIPE, SIG_IGN);

    auto platform = std::make_unique<SdlPlatform>();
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
