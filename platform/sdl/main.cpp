// Program entry on Linux: POSIX files and clock, SDL sound and window, through the desktop run
// (start-up, the display, the music and the frame loop); display errors end with 1.
#include <csignal>

#include "platform/display/desktop_run.h"
#include "platform/posix/clock.h"
#include "platform/sdl/display.h"
#include "platform/sdl/sound.h"

int main() {
    // A closed pipe on standard output must not end the demo with a signal instead of its status.
    std::signal(SIGPIPE, SIG_IGN);
    runDesktopDemo<Console, LiveSound>(systemClock());
}
