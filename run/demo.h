// The whole state of one demo run: every subsystem's record and what the platform hands in.
#pragma once

#include "assets/assets.h"
#include "assets/blocks.h"
#include "effects/effects.h"
#include "render/render.h"
#include "scene/scene.h"
#include "sequence/sequence.h"
#include "shell/platform_hooks.h"
#include "shell/random.h"
#include "shell/shell.h"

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
