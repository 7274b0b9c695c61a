// A started run's subsystem records, for a harness that times single steps on loaded data (the
// bench's step benchmarks); hosts drive the whole run through run/run.h alone.
#pragma once

#include <cstdint>

#include "assets/assets.h"
#include "effects/effects.h"
#include "ground/random.h"
#include "render/render.h"
#include "run/run.h"
#include "scene/scene.h"

struct StepRecords {
    Assets& assets;
    Scene& scene;
    Renderer& render;
    Effects& effects;
    Random& random;
    uint16_t* screen;  // the chunky buffer
};

StepRecords stepRecordsOf(Demo& demo);
