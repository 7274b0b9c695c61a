// The whole state of one demo run: every subsystem's record and what the platform hands in.
#pragma once

#include "assets/assets.h"
#include "ground/blocks.h"
#include "effects/effects.h"
#include "render/render.h"
#include "scene/scene.h"
#include "sequence/sequence.h"
#include "ground/platform_hooks.h"
#include "ground/random.h"
#include "run/run.h"

struct Demo {
    PlatformHooks platform;
    BlockRegistry blocks;
    Shell shell;
    Assets assets;
    Scene scene;
    Renderer render;
    Sequence sequence;
    Effects effects;
    Random random;
};
