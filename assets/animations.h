// The animation loader: the morph shapes' bank from "data/3danim" and its ten numbered files.
#pragma once

#include "ground/blocks.h"
#include "assets/file_reader.h"
#include "scene/scene.h"

// Reads the shape bank into a block of the registry sized by the files, plus a zero tail as long
// as the largest morphing object (scene.objectCounts, when set): the six big-endian blocks of the
// first file converted to native order and object scale (each count printed), then the numbered
// files as they are. Fills the shape table; every numbered file must hold whole blocks of its
// own. A problem names the file it is in.
Problem loadAnimationBank(Scene& scene, BlockRegistry& blocks, const PlatformHooks& platform);
