// "galaxy.mod": the demo's music, a piece in A minor at 125 BPM composed in code.
#pragma once

#include "tools/music/mod_file.h"

namespace music {

inline constexpr int kSpeed = 6;    // ticks a row
inline constexpr int kTempo = 125;  // beats a minute: four rows a beat

Module composeGalaxy();

}  // namespace music
