// Program entry on Windows: files over the C runtime, the multimedia clock, wave-out sound and a
// GDI window, through the desktop run (start-up, the window, the music and the frame loop);
// display errors end with 1.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/display/desktop_run.h"
#include "platform/win32/clock.h"
#include "platform/win32/display.h"
#include "platform/win32/sound.h"

namespace {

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
    runDesktopDemo<Console, LiveSound>(systemClock());
}
