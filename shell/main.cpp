// Program entry: start-up, the display, the music and the frame loop; display errors end with 1.
#include <csignal>
#include <memory>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/posix_files.h"
#include "platform/sound.h"
#include "platform/worker_threads.h"
#include "shell/demo.h"
#include "shell/frame_loop.h"

int main() {
    // A closed pipe on standard output must not end the demo with a signal instead of its status.
    std::signal(SIGPIPE, SIG_IGN);

    // Made before the demo, so they outlive its frames.
    static WorkerThreads workers(workersFromEnvironment());
    auto demo = std::make_unique<Demo>();
    demo->platform.files = posixFileAccess();
    demo->platform.clock = systemClock();
    demo->platform.workers = workers.pool();
    demo->shell.music = soundLibrary();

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
        error.report();
    }
}
