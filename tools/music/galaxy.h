// "galaxy.mod": the demo's music, a piece in A minor at 120 beats a minute composed in code and
// timed to the pictures: each of their part changes falls on the first row of a section.
#pragma once

#include "tools/music/mod_file.h"

namespace music {

Module composeGalaxy();

}  // namespace music
