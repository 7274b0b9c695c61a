// The loader's blocks: pictures, name sprites, digit font, texture bank and the files no effect reads.
#include "assets/assets.h"
#include "effects/effects.h"

Problem takeAssetBlock(Assets& assets, BlockSource source, BlockId id) {
    Problem problem;
    switch (id) {
    case blockNameSprites: return takeBlock(source, id, nameSpriteFrames * nameSpriteFrameBytes, assets.nameSprites);
    case blockEndPicture: return takeBlock(source, id, endPictureBytes, assets.endPicture);
    case blockBump2: return takeBlock(source, id, unusedBlockBytes[0], assets.unusedBlocks[0]);
    case blockSine: return takeBlock(source, id, unusedBlockBytes[1], assets.unusedBlocks[1]);
    case blockSine2: return takeBlock(source, id, unusedBlockBytes[2], assets.unusedBlocks[2]);
    case blockBumpPic: return takeBlock(source, id, unusedBlockBytes[3], assets.unusedBlocks[3]);
    case blockDigitFont: return takeBlock(source, id, digitFontBytes, assets.digitFont);
    case blockTextureBank:
        // A zero guard slot in front of slot 0, for texture coordinates just below a texture.
        problem = takeBlock(source, id, size_t{textureSlots + 1} * textureSlotBytes, assets.textureBank);
        if (!problem) assets.textureBank += textureSlotTexels;
        return problem;
    case blockTitlePictures:
        problem = takeBlock(source, id, titlePicturesBytes, assets.titlePictures);
        if (!problem) assets.logoPicture = assets.titlePictures + logoPictureOffset;
        return problem;
    case blockFadePicture: return takeBlock(source, id, fadePictureBytes, assets.fadePicture);
    case blockNightOwl: return takeBlock(source, id, unusedBlockBytes[4], assets.unusedBlocks[4]);
    default: return notLaidOut(source, id);
    }
}
