// The file table: every data file of the demo, made from the builders and painters.
#include "tools/data/data_set.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

#include "tools/common/safe_write.h"
#include "tools/data/object_files.h"
#include "tools/data/painters.h"
#include "tools/data/pictures.h"

namespace datamaker {

namespace {

// Builds the demo's data files in memory first and puts them on disk in a separate second stage.
// makeDataSet turns pictures, meshes and morph shapes into named byte vectors, and writeDataSet
// stores such a list without looking at the contents. Morph shapes go through writeBlock in two
// forms: six packed big-endian into one file of fixed size, or one per file, little-endian and
// already multiplied by the load scale. The object files and the triangle data come from one list
// of meshes, so both describe the same polygons.
constexpr float loadScale = 40.0f;  // the demo multiplies file coordinates by this

// A block is a 32-bit count followed by 16 bytes per point: x, y, z and a fourth float of zero.
// When count exceeds the shape's points, the index stops at the last one: 5 points in a block of 7
// write points 0 to 4, then point 4 twice more. Padding therefore needs at least one point to
// repeat.
void writeBlock(ByteWriter& out, const MorphShape& shape, int count, bool bigEndian, float scale) {
    if (count < int(shape.points.size())) throw std::runtime_error("shape block smaller than its object");
    auto put = [&](float v) { bigEndian ? out.beFloat(v) : out.leFloat(v); };
    bigEndian ? out.be32(uint32_t(count)) : out.le32(uint32_t(count));
    for (int i = 0; i < count; ++i) {
        const Vec3& p = shape.points[std::min(size_t(i), shape.points.size() - 1)];
        put(p.x * scale);
        put(p.y * scale);
        put(p.z * scale);
        put(0.0f);
    }
}

}  // namespace

// Keeps the last two decimal digits only: 7 gives "07", but 107 would give "07" as well, so
// numbers must stay within 0..99 to name distinct files.
std::string numberedName(const std::string& stem, int number, const std::string& suffix) {
    char digits[3] = {char('0' + number / 10 % 10), char('0' + number % 10), 0};
    return stem + digits + suffix;
}

Bytes firstAnimationFile(const std::vector<MorphShape>& shapes) {
    // Share out the points: each block gets its object's count, and the points left over go
    // to the blocks in turn.
    int total = (firstAnimationBytes - 4 * firstAnimationBlocks) / 16;
    int counts[firstAnimationBlocks];
    int used = 0;
    // at() throws when fewer than six shapes are given, which is what lets the writing loop below
    // index without a check.
    for (int i = 0; i < firstAnimationBlocks; ++i) used += counts[i] = int(shapes.at(i).points.size());
    if (used > total) throw std::runtime_error("morph shapes of objects 0 and 1 exceed data/3danim");
    // The six count words take 24 of the 26936 bytes, leaving 26912 / 16 = 1682 points. If the
    // objects use 1675, the 7 spare points go one to each block and a second one to block 0. The
    // counts then add up to the total, so the file has exactly the length the demo reads.
    for (int i = 0; used < total; i = (i + 1) % firstAnimationBlocks, ++used) ++counts[i];
    ByteWriter out;
    for (int i = 0; i < firstAnimationBlocks; ++i) writeBlock(out, shapes[i], counts[i], true, 1.0f);
    return out.take();
}

// The count is the shape's own, so nothing is padded and n points give 4 + 16 n bytes.
Bytes numberedAnimationFile(const MorphShape& shape) {
    ByteWriter out;
    writeBlock(out, shape, int(shape.points.size()), false, loadScale);
    return out.take();
}

std::vector<DataFile> makeDataSet() {
    std::vector<DataFile> files;
    Fonts fonts = loadFonts();

    std::vector<Bytes> names = nameFrames(fonts);
    const char* nameFiles[nameFrameCount] = {"data/names", "data/names2", "data/names3", "data/names4", "data/names5"};
    for (int i = 0; i < nameFrameCount; ++i) files.push_back({nameFiles[i], names[i]});
    files.push_back({"data/bump2.ch", bumpMap()});
    files.push_back({"data/sine.ch", sineTable(0)});
    files.push_back({"data/sine2.ch", sineTable(1)});
    files.push_back({"data/bumppic.ch", bumpPicture()});
    files.push_back({"data/f", digitFont(fonts)});

    // Kept for the whole function, because the triangle data further down must come from the same
    // meshes in the same order.
    std::vector<DemoObject> objects = buildObjects();
    for (int i = 0; i < objectCount; ++i) {
        const DemoObject& object = objects[i];
        files.push_back({numberedName("data/3dobjekt", i + 1, ".lwob"),
                         object.raw ? writeRawObject(object.mesh) : writeLwob(object.mesh)});
    }

    files.push_back({"data/endscroll", rgb565Bytes(endPicture(fonts))});
    files.push_back({"data/nightowl3", textureBytes(nightSky())});

    Bytes alien = textureBytes(alienCells());
    Bytes scales = textureBytes(bronzeScales());
    alien.insert(alien.end(), scales.begin(), scales.end());
    files.push_back({"data/alien16", alien});

    // Files 01..22 fill slots 2..23; the water reads 09, 17 and 23 and writes 21 and 20.
    Image (*const painters[22])() = {plasma,      techPanels, nebula,      latticeCage, flareGlow,    glowGrid,
                                      haloBands,  retroSunset, marble,     copperPlates, rainbowChecker, crystal,
                                      lava,       chromeBands, circuitBoard, kaleidoscope, hotStar,    neonRings,
                                      auroraSky,  retroSunset, goldOrnament, stainedGlass};
    for (int n = 1; n <= 22; ++n) files.push_back({numberedName("data/texture", n), textureBytes(painters[n - 1]())});

    for (int i = 0; i < objectCount; ++i)
        files.push_back({numberedName("data/3ddata", i + 1), writeTriangleData(objects[i].mesh)});

    // Drawn once and stored in two pixel formats, so both logo files show the same picture.
    Image title = titlePicture(fonts);
    files.push_back({"data/cool", rgb565Bytes(widePicture(false))});
    files.push_back({"data/zellogo", rgb565Bytes(title)});
    files.push_back({"data/blue", rgb565Bytes(widePicture(true))});
    files.push_back({"data/zellogo2", rgb888Bytes(title)});

    std::vector<MorphShape> shapes = buildMorphShapes();
    files.push_back({"data/3danim", firstAnimationFile(shapes)});
    // File n takes shape 5 + n, following the six already packed: file 1 holds shape 6 and file 10
    // shape 15. With fewer than 16 shapes at() throws.
    for (int n = 1; n <= numberedAnimationFiles; ++n)
        files.push_back({numberedName("data/3danim", n), numberedAnimationFile(shapes.at(firstAnimationBlocks + n - 1))});
    return files;
}

void writeDataSet(const std::vector<DataFile>& files, const std::string& runDirectory) {
    std::string data = runDirectory + "/data";
    // mkdir makes one level only, so the parent of the run directory must exist; a directory left
    // from an earlier run is accepted.
    if (mkdir(runDirectory.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error(runDirectory + ": cannot create the run directory: " + std::strerror(errno));
    if (mkdir(data.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error(data + ": cannot create the data directory: " + std::strerror(errno));

    // Every target is checked before the first byte is written, every file is written under a
    // fresh name, and only when all are complete do they replace the old ones: a failure leaves
    // the old data set as it was and nothing of the new one behind.
    std::string why;
    for (const DataFile& file : files)
        if (!toolfiles::replaceable(runDirectory + "/" + file.name, why)) throw std::runtime_error(why);
    std::vector<std::pair<std::string, std::string>> written;
    for (const DataFile& file : files) {
        std::string path = runDirectory + "/" + file.name;
        std::string temporary = toolfiles::writeTemporaryBeside(path, file.bytes.data(), file.bytes.size(), why);
        if (temporary.empty()) {
            // No target has been replaced at this point, so removing the temporaries finished so
            // far is enough to undo the work.
            for (const auto& done : written) std::remove(done.first.c_str());
            throw std::runtime_error(why);
        }
        written.emplace_back(temporary, path);
    }
    if (!toolfiles::moveIntoPlace(written, why)) throw std::runtime_error(why);
}

}  // namespace datamaker
