// The desktop demo's entry, written once over a platform's console, sound layer and clock: its
// state in one object, the platform table, and the run in a window from start-up to the end.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/display/display_objects.h"
#include "platform/openmpt/sound_table.h"
#include "platform/posix/files.h"
#include "platform/posix/memory.h"
#include "platform/threads/worker_threads.h"
#include "run/run.h"

// The sound output opened before the drawing threads are made, so that where a process may make
// only a few threads (a process limit) the sound gets its thread and drawing takes what is left;
// start-up's own opening then finds it open. A failure here is left for start-up to report.
template <typename Sound>
bool openSoundFirst(Sound& sound) {
    constexpr uint32_t musicRate = 44100;  // the rate the music asks for at start-up
    return BASS_Init(sound, -1, musicRate, 0, nullptr) != 0;
}

// All the platform's own state: the sound layer's (LiveSound) and the worker threads, made in
// this order.
template <typename Sound>
struct DesktopPlatform {
    Sound sound;
    bool soundOpened = openSoundFirst(sound);
    WorkerThreads workers{workersFromEnvironment()};
};

// The demo ends the process; the sound output is stopped first (the layer's BASS_Free) so that
// nothing mixes while the process tears down what it uses.
template <typename Sound>
[[noreturn]] void endDesktopProcess(void* context, int status) {
    BASS_Free(static_cast<DesktopPlatform<Sound>*>(context)->sound);
    std::exit(status);
}

// The platform table: the start-up allocator, files over the C runtime's descriptors, the
// platform's clock, its sound layer's table, the exit above, the worker threads and the display
// layer's way of showing a failure.
template <typename Sound>
PlatformHooks desktopHooks(DesktopPlatform<Sound>& platform, ClockSource clock) {
    PlatformHooks hooks;
    hooks.memory = startUpAllocator();
    hooks.files = posixFileAccess();
    hooks.clock = clock;
    hooks.sound = soundTableOf(platform.sound);
    hooks.exit = {endDesktopProcess<Sound>, &platform};
    hooks.workers = platform.workers.pool();
    hooks.failures = failureNotice();
    return hooks;
}

// The whole run: start-up, the window, the music and the frames until a key; never returns.
template <typename Console, typename Sound>
[[noreturn]] void runDesktopDemo(ClockSource clock) {
    auto platform = std::make_unique<DesktopPlatform<Sound>>();
    // Threads that cannot be made are done without; the user is told once.
    const std::string fewerThreads = threadsNotStarted(platform->workers);
    if (!fewerThreads.empty()) std::fprintf(stderr, "%s\n", fewerThreads.c_str());
    DemoHandle demo = makeDemo(desktopHooks(*platform, clock));
    runDemoInWindow<Console>(*demo, [&] { BASS_Free(platform->sound); });
}
