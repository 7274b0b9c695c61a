// The block layout: each block handed to the subsystem whose record it belongs to.
#include "run/block_layout.h"

#include "run/demo.h"

namespace {

// Whose record a block belongs to: the layout hands it to that subsystem; the animation loader
// allocates its own block, sized by its files.
enum class BlockOwner { assets, water, scene, render, animations };

// One row of the block table. The row's position has to equal its id, because layOutBlock and
// blockNameOf index the table by id instead of searching it.
struct BlockEntry {
    BlockId id;
    BlockOwner owner;
    const char* name;  // what it holds, for the message of a failed allocation
};

// Every start-up block, in registry order.
constexpr BlockEntry blockTable[] = {
    {blockNameSprites, BlockOwner::assets, "the name sprite frames"},
    {blockWaterHeightsA, BlockOwner::water, "the water heights A"},
    {blockWaterHeightsB, BlockOwner::water, "the water heights B"},
    {blockEndPicture, BlockOwner::assets, "the end picture"},
    {blockBump2, BlockOwner::assets, "data/bump2.ch"},
    {blockSine, BlockOwner::assets, "data/sine.ch"},
    {blockSine2, BlockOwner::assets, "data/sine2.ch"},
    {blockBumpPic, BlockOwner::assets, "data/bumppic.ch"},
    {blockDigitFont, BlockOwner::assets, "the digit font"},
    {blockTextureBank, BlockOwner::assets, "the texture bank"},
    {blockObjectPaths, BlockOwner::scene, "the objects' key paths"},
    {blockMorphKeys, BlockOwner::scene, "the morph keys"},
    {blockObjectCounts, BlockOwner::scene, "the object counts"},
    {blockGouraudTable, BlockOwner::render, "the gouraud table"},
    {blockEdgeRecords, BlockOwner::render, "the edge records"},
    {blockTriangleAttributes, BlockOwner::scene, "the triangle attributes"},
    {blockObjectRecords, BlockOwner::scene, "the object records"},
    {blockViewPoints, BlockOwner::scene, "the view points"},
    {blockVertexNormals, BlockOwner::scene, "the vertex normals"},
    {blockVertexShades, BlockOwner::scene, "the vertex shades"},
    {blockTriangles, BlockOwner::scene, "the triangles"},
    {blockTriangleIndices, BlockOwner::scene, "the triangle indices"},
    {blockFaceNodes, BlockOwner::render, "the face nodes"},
    {blockTriangleRecord, BlockOwner::render, "the triangle record"},
    {blockTitlePictures, BlockOwner::assets, "the title pictures"},
    {blockFadePicture, BlockOwner::assets, "the fade picture"},
    {blockObjectPoints, BlockOwner::scene, "the object points"},
    {blockObjectTriangles, BlockOwner::scene, "the object triangles"},
    {blockDepthBuckets, BlockOwner::render, "the depth buckets"},
    {blockWorkerBuckets, BlockOwner::render, "the workers' depth buckets"},
    {blockBucketCounts, BlockOwner::render, "the bucket counts"},
    {blockScreenPoints, BlockOwner::render, "the screen points"},
    {blockDrawOrder, BlockOwner::render, "the drawing order"},
    {blockNightOwl, BlockOwner::assets, "data/nightowl3"},
    {blockAnimationBank, BlockOwner::animations, "the animation bank"},
};
// The array takes its length from its initialisers, so a forgotten or surplus row would compile
// unnoticed without this check. It also keeps the loop below within the table.
static_assert(sizeof blockTable / sizeof blockTable[0] == blockCount, "one entry per block");

// Evaluated at compile time by the assertion below. Two swapped rows would leave the count right,
// yet hand each of the two blocks to the other's owner and name; comparing every id with its index
// catches that.
constexpr bool entriesInRegistryOrder() {
    for (int i = 0; i < blockCount; ++i) {
        if (blockTable[i].id != i) return false;
    }
    return true;
}
static_assert(entriesInRegistryOrder(), "entry i of the block table is block i");

// Looks up the block's owner and passes the request on. Both layOutBlocks and wireHeldBlocks come
// through here, so whether a block is allocated or only wired is settled further down, not by an
// argument.
Problem layOutBlock(Demo& demo, BlockId id) {
    const BlockSource source{demo.blocks, demo.platform};
    switch (blockTable[id].owner) {
    case BlockOwner::assets: return takeAssetBlock(demo.assets, source, id);
    case BlockOwner::water: return takeWaterBlock(demo.effects.water, source, id);
    case BlockOwner::scene: return takeSceneBlock(demo.scene, source, id);
    case BlockOwner::render:
        // These blocks also depend on the scene's totals, so both totals must be final before the
        // first render block is laid out.
        return takeRendererBlock(demo.render, source, id, demo.scene.totalPoints, demo.scene.totalTriangles);
    // Leaves the switch for the notLaidOut result below, as this layout has no allocation for the
    // animation bank.
    case BlockOwner::animations: break;
    }
    return notLaidOut(source, id);
}

}  // namespace

// The id is not range-checked and must be below blockCount. The text is a string literal, so
// callers may keep the pointer and must not free it.
const char* blockNameOf(BlockId id) { return blockTable[id].name; }

Problem layOutBlocks(Demo& demo, BlockId last) {
    for (int id = 0; id <= last; ++id) {
        // Skipping held blocks lets start-up call this repeatedly with a growing `last`: each call
        // adds only what is still absent.
        if (demo.blocks.handle[id] != nullptr) continue;
        const Problem problem = layOutBlock(demo, static_cast<BlockId>(id));
        // Stops at the first failure; blocks laid out before it stay in the registry.
        if (problem) return problem;
    }
    return {};
}

void wireHeldBlocks(Demo& demo) {
    for (int id = 0; id <= lastLaidOutBlock; ++id) {
        // The reverse of the test in layOutBlocks: an empty handle is passed over, since the same
        // call would otherwise allocate that block.
        if (demo.blocks.handle[id] != nullptr) layOutBlock(demo, static_cast<BlockId>(id));
    }
}
