// The block layout: each block handed to the subsystem whose record it belongs to.
#include "run/block_layout.h"

#include "run/demo.h"

namespace {

enum class BlockOwner { assets, water, scene, render };

// The owner of every block the layout sizes, in registry order.
constexpr BlockOwner blockOwners[] = {
    BlockOwner::assets, BlockOwner::water,  BlockOwner::water,  BlockOwner::assets, BlockOwner::assets,
    BlockOwner::assets, BlockOwner::assets, BlockOwner::assets, BlockOwner::assets, BlockOwner::assets,
    BlockOwner::scene,  BlockOwner::scene,  BlockOwner::scene,  BlockOwner::render, BlockOwner::render,
    BlockOwner::scene,  BlockOwner::scene,  BlockOwner::scene,  BlockOwner::scene,  BlockOwner::scene,
    BlockOwner::scene,  BlockOwner::scene,  BlockOwner::render, BlockOwner::render, BlockOwner::assets,
    BlockOwner::assets, BlockOwner::scene,  BlockOwner::scene,  BlockOwner::render, BlockOwner::render,
    BlockOwner::render, BlockOwner::render, BlockOwner::render, BlockOwner::assets,
};
static_assert(sizeof blockOwners / sizeof blockOwners[0] == lastLaidOutBlock + 1, "one owner per laid-out block");

Problem layOutBlock(Demo& demo, BlockId id) {
    const BlockSource source{demo.blocks, demo.platform};
    switch (blockOwners[id]) {
    case BlockOwner::assets: return takeAssetBlock(demo.assets, source, id);
    case BlockOwner::water: return takeWaterBlock(demo.effects.water, source, id);
    case BlockOwner::scene: return takeSceneBlock(demo.scene, source, id);
    case BlockOwner::render:
        return takeRendererBlock(demo.render, source, id, demo.scene.totalPoints, demo.scene.totalTriangles);
    }
    return notLaidOut(id);
}

}  // namespace

Problem layOutBlocks(Demo& demo, BlockId last) {
    for (int id = 0; id <= last; ++id) {
        if (demo.blocks.handle[id] != nullptr) continue;
        const Problem problem = layOutBlock(demo, static_cast<BlockId>(id));
        if (problem) return problem;
    }
    return {};
}

void wireHeldBlocks(Demo& demo) {
    for (int id = 0; id <= lastLaidOutBlock; ++id) {
        if (demo.blocks.handle[id] != nullptr) layOutBlock(demo, static_cast<BlockId>(id));
    }
}
