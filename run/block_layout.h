// The block layout: which subsystem lays out each start-up block, in registry order.
#pragma once

#include "ground/blocks.h"

struct Demo;

// Allocates, in registry order, every block up to and including `last` that the registry does not
// hold yet, each by the subsystem whose record uses it, sized for the scene's totals (totalPoints,
// totalTriangles), and wired into that record (the texture bank behind its guard slot, the logo
// inside the title pictures, the key paths starting as A, B, A). Start-up calls it between its
// files; a test calls it once to get a demo laid out as start-up lays it out.
// What a block holds, from the block table: the registry's names.
const char* blockNameOf(BlockId id);

Problem layOutBlocks(Demo& demo, BlockId last = lastLaidOutBlock);

// Wires every laid-out block the registry already holds into its record as layOutBlocks would,
// allocating nothing and leaving what the blocks hold as it is. A harness that gives a fresh demo
// the blocks an earlier start-up made and filled calls it before running the stages that make the
// rest.
void wireHeldBlocks(Demo& demo);
