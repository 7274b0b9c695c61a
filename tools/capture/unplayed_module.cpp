// The module player where the build has none (the 32-bit Linux build of the capture's log path):
// "galaxy.mod" is still read whole under the same rules by the capture's sound table, but it is
// neither parsed nor played, so the frames and their log are the same and WAV or video output
// is refused.
#include "platform/openmpt/module_render.h"

bool checkModule(const void*, size_t, std::string&) { return true; }

void warmUpModulePlayer() {}

bool renderModule(const void*, size_t, uint64_t, std::vector<int16_t>&, std::string& why) {
    why = "this build has no module player (libopenmpt): no WAV or video output";
    return false;
}
