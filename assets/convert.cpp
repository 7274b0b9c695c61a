// What start-up does to data as read: the texture bank to native 15-bit colours, the objects'
// points to the scene's scale.
#include "assets/assets.h"
#include "ground/byte_reader.h"
#include "ground/rgb565.h"

void convertTextureBank(uint16_t* textureBank) {
    nativeFromBig16(textureBank, size_t{loadedTextureSlots} * textureSlotTexels);
    for (size_t t = 0; t < size_t{textureSlots} * textureSlotTexels; ++t) textureBank[t] &= colour15Mask;
}

void scaleObjectPoints(Point4* points, int64_t count) {
    for (int64_t p = 0; p < count; ++p) {
        Point4& point = points[p];
        point.x = static_cast<float>(point.x * pointScale);
        point.y = static_cast<float>(point.y * pointScale);
        point.z = static_cast<float>(point.z * pointScale);
        point.w = static_cast<float>(point.w * pointScale);
    }
}
