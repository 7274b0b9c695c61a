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
#include "platform/threads/worker_threads.h"
#include "platform/win32/sound.h"

namespace {

// All the platform's own state: the sound layer's and the worker threads.
struct Win32Platform {
    WaveOutSound sound;
    WorkerThreads workers{workersFromEnvironment()};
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
    hooks.workers = platform.workers.pool();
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

    runDemoInWindow<Console>(*demo, [&] { BASS_Free(platform->sound); });
}
