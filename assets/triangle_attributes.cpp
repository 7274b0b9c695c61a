// The triangles' texture data: read whole, or the default record, and every offset checked.
#include "assets/triangle_attributes.h"

#include "assets/file_reader.h"
#include "ground/screen.h"

namespace {

// A texture offset must leave a whole texture inside the bank.
constexpr int64_t textureBankBytes = int64_t{textureSlots} * textureSlotBytes;

}  // namespace

Problem readTriangleAttributes(const FileAccess& files, const char* path, TriangleAttributeRecord* records,
                               int32_t triangles) {
    const size_t bytes = static_cast<size_t>(triangles) * sizeof(TriangleAttributeRecord);
    DataFile file;
    if (Problem problem = openDataFile(files, path, file)) return problem;
    Problem problem;
    if (static_cast<uint64_t>(file.size) == bytes) {
        problem = readDataFile(file, records, bytes);
    } else {
        for (int32_t t = 0; t < triangles; ++t) records[t] = defaultAttributeRecord;
    }
    closeDataFile(file);
    if (problem) return problem;

    for (int32_t t = 0; t < triangles; ++t) {
        const int32_t offset = attributesOf(records[t]).textureOffset;
        if (offset < 0 || offset % 2 != 0 || offset > textureBankBytes - textureSlotBytes) {
            return fileProblem("triangle %d: texture offset %d does not start a whole texture inside the bank", t,
                               offset);
        }
    }
    return {};
}
