// The whole state of one demo run: every subsystem's record and what the platform hands in.
#pragma once

#include "assets/assets.h"
#include "effects/effects.h"
#include "ground/blocks.h"
#include "ground/platform_hooks.h"
#include "ground/random.h"
#include "render/render.h"
#include "run/block_layout.h"
#include "run/sequence.h"
#include "run/shell.h"
#include "run/start_up.h"
#include "scene/scene.h"

struct Demo {
    PlatformHooks platform;
    BlockRegistry blocks{.nameOf = blockNameOf};
    Shell shell;
    Assets assets;
    Scene scene;
    Renderer render;
    Sequence sequence;
    Effects effects;
    Random random;

    // One demo owns its blocks: a copy would hand them out twice.
    Demo() = default;
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;
};
