// The water's blocks: its two height fields.
#include "effects/effects.h"

// Routes each block id to its own field pointer, both requested at 81920 * 4 = 327680 bytes.
Problem takeWaterBlock(Water& water, BlockSource source, BlockId id) {
    switch (id) {
    case blockWaterHeightsA: return takeBlock(source, id, heightFieldBytes, water.waterHeightsA);
    case blockWaterHeightsB: return takeBlock(source, id, heightFieldBytes, water.waterHeightsB);
    // Any other id leaves both pointers untouched.
    default: return notLaidOut(source, id);
    }
}
