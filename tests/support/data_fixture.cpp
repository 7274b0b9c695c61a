// Builds a small, complete and valid data directory in a temporary folder for whole-start-up tests.
#include "support/data_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "assets/assets.h"
#include "support/standard_files.h"
#include "tools/data/byte_writer.h"
#include "tools/data/object_files.h"

namespace fs = std::filesystem;

namespace {

// The bytes the data maker's writer gives for one field, appended to out.
template <typename Write>
void appendWritten(Bytes& out, Write write) {
    // Each call uses a fresh writer, so its bytes hold just this one field and can be appended
    // whole.
    datamaker::ByteWriter writer;
    write(writer);
    out.insert(out.end(), writer.bytes().begin(), writer.bytes().end());
}

}  // namespace

void putBig16(Bytes& out, uint16_t value) { appendWritten(out, [&](datamaker::ByteWriter& w) { w.be16(value); }); }
void putBig32(Bytes& out, uint32_t value) { appendWritten(out, [&](datamaker::ByteWriter& w) { w.be32(value); }); }
void putBigFloat(Bytes& out, float value) { appendWritten(out, [&](datamaker::ByteWriter& w) { w.beFloat(value); }); }
void putLittle32(Bytes& out, uint32_t value) { appendWritten(out, [&](datamaker::ByteWriter& w) { w.le32(value); }); }
void putLittleFloat(Bytes& out, float value) {
    appendWritten(out, [&](datamaker::ByteWriter& w) { w.leFloat(value); });
}

Bytes lwobFile(const ObjectModel& model, LwobStyle style) {
    datamaker::LwobWriter out;
    if (style == LwobStyle::toolStyle) {
        // "Skin" and "Metal" pad to 6 bytes each, which keeps PNTS on a four-byte boundary.
        out.surfaceNames({"Skin", "Metal"});
    }
    std::vector<datamaker::Vec3> points;
    for (const auto& p : model.points) points.push_back({p[0], p[1], p[2]});
    out.points(points);
    out.polygons(model.polygons, 1);
    // The surface descriptions repeat the names given at the start, so the two lists have to be
    // changed together.
    if (style == LwobStyle::toolStyle) {
        out.surface("Skin", 0.75f, 0.5f, 0.25f);
        out.surface("Metal", 0.2f, 0.5f, 0.25f);
    }
    return out.finish();
}

// Two little-endian counts, then 16 bytes per point and 8 per triangle, without padding. Four
// points and four triangles make 8 + 64 + 32 = 104 bytes.
Bytes rawObjectFile(const std::vector<std::array<float, 4>>& points,
                    const std::vector<std::array<int16_t, 4>>& triangles) {
    Bytes file;
    putLittle32(file, static_cast<uint32_t>(points.size()));
    putLittle32(file, static_cast<uint32_t>(triangles.size()));
    for (const auto& p : points) {
        for (float c : p) putLittleFloat(file, c);
    }
    for (const auto& t : triangles) {
        for (int16_t index : t) {
            file.push_back(static_cast<uint8_t>(index));
            file.push_back(static_cast<uint8_t>(static_cast<uint16_t>(index) >> 8));
        }
    }
    return file;
}

// A polygon of n corners splits into a fan of n - 2 triangles. The pentagonal pyramid gives 3 for
// its base, 5 for its sides and 0 for its two-vertex line, 8 in all.
int32_t fanTriangleCount(const ObjectModel& model) {
    int32_t count = 0;
    for (const auto& polygon : model.polygons) {
        if (polygon.size() >= 3) count += static_cast<int32_t>(polygon.size()) - 2;
    }
    return count;
}

// Writes exactly two digits, so 5 becomes "05". The number must lie in 0..99, as 100 / 10 would
// give a character past '9'.
std::string numberedName(const std::string& stem, int number, const std::string& suffix) {
    char digits[3] = {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10), 0};
    return stem + digits + suffix;
}

// The old directory is read before the change, so the destructor can go back to it. The working
// directory belongs to the whole process, so other threads see the change too.
ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& directory)
    : previous_(fs::current_path().string()) {
    fs::current_path(directory);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
    // The error_code overload reports failure without throwing, which matters in a destructor that
    // may run while another exception unwinds.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

namespace {

// Deterministic, position-dependent filler so that swapped or shifted bytes show.
Bytes patternBytes(size_t size, uint32_t seed) {
    // The same size and seed give the same bytes on every run: the state wraps modulo 2^32 by
    // unsigned arithmetic, and the position is mixed into each byte.
    Bytes out(size);
    uint32_t state = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        out[i] = static_cast<uint8_t>((state >> 16) ^ i);
    }
    return out;
}

// Models, in object units before the loader's scaling by 40.
ObjectModel cube(float size, float shift) {
    ObjectModel m;
    // The bits of i choose the side on each axis: bit 0 for x, bit 1 for y, bit 2 for z. Point 5
    // (binary 101) is (size + shift, -0.75 size, 1.25 size). The polygons below rely on this
    // numbering.
    for (int i = 0; i < 8; ++i) {
        m.points.push_back({(i & 1 ? size : -size) + shift, (i & 2 ? size : -size) * 0.75f,
                            (i & 4 ? size : -size) * 1.25f});
    }
    m.polygons = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    return m;
}

// Five points; the square base and four sides make 6 triangles. The shift moves only the apex, so
// it changes the form and not just the place.
ObjectModel pyramid(float size, float shift) {
    ObjectModel m;
    m.points = {{-size, -size, -size}, {size, -size, -size}, {size, size, -size},
                {-size, size, -size}, {shift, shift * 0.5f, size * 1.5f}};
    m.polygons = {{3, 2, 1, 0}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    return m;
}

ObjectModel tetrahedron(float size, float shift) {
    ObjectModel m;
    m.points = {{size + shift, size, size}, {-size, -size, size + shift}, {-size, size, -size},
                {size, -size * 1.5f, -size}};
    m.polygons = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    return m;
}

// Six points and eight triangles. The shift moves one x tip and the lower z tip, so objects of the
// same size still differ.
ObjectModel octahedron(float size, float shift) {
    ObjectModel m;
    m.points = {{size + shift, 0, 0}, {-size, 0, 0}, {0, size * 1.25f, 0},
                {0, -size, 0},        {0, 0, size}, {0, shift, -size * 0.75f}};
    m.polygons = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    return m;
}

// A pentagonal pyramid with a two-vertex line, as a modelling tool would save it.
ObjectModel pentagonalPyramid(float size) {
    ObjectModel m;
    m.points = {{size, 0, 0}, {size * 0.3f, size, 0}, {-size * 0.8f, size * 0.6f, 0},
                {-size * 0.8f, -size * 0.6f, 0}, {size * 0.3f, -size, 0}, {0, 0, size * 1.4f}};
    // The pair {0, 5} is the line: it stays in the polygon list but adds no triangle, so polygons
    // and triangles cannot be matched by index.
    m.polygons = {{4, 3, 2, 1, 0}, {0, 1, 5}, {1, 2, 5}, {0, 5}, {2, 3, 5}, {3, 4, 5}, {4, 0, 5}};
    return m;
}

// Shape block point j of shape s for a model: its points grown with the shape number.
std::array<float, 4> shapeBlockPoint(const ObjectModel& model, int s, size_t j) {
    // The index wraps, so a block may hold more points than its model. The y step of j / 16 keeps
    // repeats apart: for a five-point model, points 0 and 5 differ by 0.3125 in y.
    const auto& p = model.points[j % model.points.size()];
    float grow = 1.0f + 0.125f * static_cast<float>(s);
    return {p[0] * grow, p[1] * grow + 0.0625f * static_cast<float>(j), p[2] * grow, 0.5f};
}

constexpr size_t firstAnimationBytes = 26936;

}  // namespace

DataFixture::DataFixture() {
    // Objects: 0..3 morph (cube, pyramid, tetrahedron, octahedron), 4 in tool style, 28 raw.
    for (int i = 0; i < objectCount; ++i) {
        // Sizes run from 1.0 to 1.3 and repeat every seven objects, while the shift of i / 32
        // grows throughout, so models of the same kind differ.
        float size = 1.0f + 0.05f * static_cast<float>(i % 7);
        float shift = 0.03125f * static_cast<float>(i);
        switch (i % 4) {
            case 0: models_[i] = cube(size, shift); break;
            case 1: models_[i] = pyramid(size, shift); break;
            case 2: models_[i] = tetrahedron(size, shift); break;
            default: models_[i] = octahedron(size, shift); break;
        }
    }
    // These two replace the cubes the loop put there, and must do so before the counts and files
    // below are made from the models.
    models_[4] = pentagonalPyramid(1.5f);
    models_[28] = tetrahedron(1.25f, 0.25f);

    for (int i = 0; i < objectCount; ++i) {
        std::string name = numberedName("data/3dobjekt", i + 1, ".lwob");
        const ObjectModel& m = models_[i];
        // Taken from the model, not from the written file, so tests can compare what a loader
        // finds with an independent count.
        counts_[i] = {static_cast<int32_t>(m.points.size()), fanTriangleCount(m)};
        // File numbers start at 1, so index 28 is "data/3dobjekt29.lwob". Only three corners per
        // polygon are written here, so this model must consist of triangles alone for the file to
        // agree with its count.
        if (i == 28) {
            std::vector<std::array<float, 4>> points;
            for (const auto& p : m.points) points.push_back({p[0], p[1], p[2], 1.0f});
            std::vector<std::array<int16_t, 4>> triangles;
            for (const auto& poly : m.polygons) {
                auto a = static_cast<int16_t>(poly[0]);
                triangles.push_back({a, static_cast<int16_t>(poly[1]), static_cast<int16_t>(poly[2]), a});
            }
            files_[name] = rawObjectFile(points, triangles);
        } else {
            files_[name] = lwobFile(m, i == 4 ? LwobStyle::toolStyle : LwobStyle::plain);
        }

        // Texture data: varied corners in 1/128 texel and a whole slot of the bank per triangle.
        Bytes attributes;
        // Each triangle takes 64 bytes: four corners of two 16-bit values, a 32-bit bank offset
        // and 44 bytes of filler. The cube of object 0 has 12 triangles, so its file is 768 bytes.
        for (int t = 0; t < counts_[i].triangleCount; ++t) {
            for (int corner = 0; corner < 4; ++corner) {
                // The largest value is 255 * 128 = 32640, which also fits a signed 16-bit field.
                // For object 0, triangle 1, corner 1 the pair is 98 * 128 = 12544 and 108 * 128 =
                // 13824.
                putBig16(attributes, static_cast<uint16_t>(((t * 37 + corner * 61 + i) % 256) * 128));
                putBig16(attributes, static_cast<uint16_t>(((t * 11 + corner * 97 + 2 * i) % 256) * 128));
            }
            // The slot number wraps at 24, so object 20's triangle 5 uses slot 1, and the offset
            // is a multiple of the slot size.
            putBig32(attributes, static_cast<uint32_t>(((i + t) % 24) * textureSlotBytes));
            Bytes rest = patternBytes(44, static_cast<uint32_t>(i * 1000 + t));
            attributes.insert(attributes.end(), rest.begin(), rest.end());
        }
        files_[numberedName("data/3ddata", i + 1)] = attributes;
    }

    // Pictures, textures, font and the files no effect reads, each at its exact size.
    const std::pair<const char*, size_t> sized[] = {
        {"data/names", 64000},      {"data/names2", 64000},    {"data/names3", 64000},
        {"data/names4", 64000},     {"data/names5", 64000},    {"data/bump2.ch", 16384},
        {"data/sine.ch", 64000},    {"data/sine2.ch", 64000},  {"data/bumppic.ch", 81920},
        {"data/f", 490},            {"data/endscroll", 128000}, {"data/nightowl3", 131072},
        {"data/alien16", 262144},   {"data/cool", 192000},     {"data/zellogo", 128000},
        {"data/blue", 192000},      {"data/zellogo2", 256000},
    };
    // The seeds run from 1 to 17 here and from 101 to 122 for the textures, so no two of these
    // files start from the same seed.
    uint32_t seed = 1;
    for (const auto& [name, size] : sized) files_[name] = patternBytes(size, seed++);
    for (int n = 1; n <= 22; ++n) files_[numberedName("data/texture", n)] = patternBytes(textureSlotBytes, 100 + n);

    // Shape blocks: 0..2 for object 0, 3..5 for object 1, 6..9 for object 3, 10..11 for object 2.
    // The first file holds shapes 0..5 big-endian and unscaled in exactly 26936 bytes; the last
    // of them takes the points left over.
    shapeCounts_ = {8, 8, 8, 5, 5, 0, 6, 6, 6, 6, 4, 4, 1, 1, 1, 1};
    // Six 4-byte counts leave 26912 bytes, or 1682 points of 16 bytes. The other five shapes use
    // 34, so shape 5 gets 1648. Changing a count among the first five moves this one and keeps the
    // file size.
    shapeCounts_[5] = static_cast<int32_t>((firstAnimationBytes - 6 * 4) / 16) - (8 + 8 + 8 + 5 + 5);
    // Shapes 0..4 and 6..11 have exactly as many points as their owner's model; the last four hold
    // a single point each.
    const int shapeOwner[16] = {0, 0, 0, 1, 1, 1, 3, 3, 3, 3, 2, 2, 0, 1, 2, 3};
    Bytes first;
    for (int s = 0; s < 6; ++s) {
        putBig32(first, static_cast<uint32_t>(shapeCounts_[s]));
        shapes_.emplace_back();
        for (int j = 0; j < shapeCounts_[s]; ++j) {
            std::array<float, 4> p = shapeBlockPoint(models_[shapeOwner[s]], s, static_cast<size_t>(j));
            for (float& c : p) {
                // The unscaled value goes to the file and the scaled one to shapes_, which thus
                // holds what a loader should arrive at. The fourth component is scaled as well:
                // 0.5 becomes 20.
                putBigFloat(first, c);
                c = static_cast<float>(c * 40.0);
            }
            shapes_.back().push_back(p);
        }
    }
    files_["data/3danim"] = first;
    // The numbered files are native little-endian and already scaled by 40, one block each.
    for (int n = 1; n <= 10; ++n) {
        // File 1 holds shape 6 and file 10 shape 15. Shapes are appended to shapes_ in this order,
        // so its index equals the shape number.
        int s = 5 + n;
        Bytes block;
        putLittle32(block, static_cast<uint32_t>(shapeCounts_[s]));
        shapes_.emplace_back();
        for (int j = 0; j < shapeCounts_[s]; ++j) {
            std::array<float, 4> p = shapeBlockPoint(models_[shapeOwner[s]], s, static_cast<size_t>(j));
            for (float& c : p) {
                // Scaling comes before writing here, the reverse of the first file, so the file
                // and shapes_ hold the same value.
                c = static_cast<float>(c * 40.0);
                putLittleFloat(block, c);
            }
            shapes_.back().push_back(p);
        }
        files_[numberedName("data/3danim", n)] = block;
    }

    // A four-channel module: one looped square-wave sample and one pattern with a note.
    Bytes module(20, 0);
    std::memcpy(module.data(), "tunnel fixture", 14);
    // The format has room for 31 sample headers of 30 bytes; the unused ones stay zero, which
    // means an empty sample.
    for (int sample = 0; sample < 31; ++sample) {
        Bytes header(30, 0);
        if (sample == 0) {
            // Lengths are big-endian counts of 16-bit words: 16 words are the 32 sample bytes
            // appended at the end, and the loop covers them all.
            header[22] = 0; header[23] = 16;   // length in words
            header[25] = 64;                   // volume
            header[26] = 0; header[27] = 0;    // loop start
            header[28] = 0; header[29] = 16;   // loop length in words
        }
        module.insert(module.end(), header.begin(), header.end());
    }
    module.push_back(1);    // song length
    module.push_back(127);  // restart
    // The order table always has 128 entries; zeros name pattern 0. The signature after it
    // therefore lies at 20 + 31 * 30 + 2 + 128 = 1080, where players look for it.
    module.insert(module.end(), 128, 0);
    for (char c : {'M', '.', 'K', '.'}) module.push_back(static_cast<uint8_t>(c));
    // 64 rows of four channels at 4 bytes each.
    Bytes pattern(1024, 0);
    const uint16_t period = 428;
    // The period 428 is 0x1AC, split into 0x01 and 0xAC. The upper half of byte 0 holds the high
    // bits of the sample number, which are zero for sample 1.
    pattern[0] = static_cast<uint8_t>(period >> 8);
    pattern[1] = static_cast<uint8_t>(period);
    pattern[2] = 0x10;  // sample 1
    module.insert(module.end(), pattern.begin(), pattern.end());
    // Samples are signed bytes, so this is half a period at +64 and half at -64.
    for (int i = 0; i < 32; ++i) module.push_back(i < 16 ? 0x40 : 0xC0);
    files_["galaxy.mod"] = module;

    // Write it all into a fresh folder.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/tunnel-data-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> templ(pattern_path.begin(), pattern_path.end());
    templ.push_back(0);
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    root_ = templ.data();
    // The folder must exist before the files are written, as an ofstream creates no directories.
    fs::create_directory(root_ + "/data");
    for (const auto& entry : files_) writeFile(entry.first);
}

DataFixture::~DataFixture() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

const Bytes& DataFixture::bytes(const std::string& name) const {
    auto found = files_.find(name);
    if (found == files_.end()) throw std::out_of_range("no fixture file " + name);
    return found->second;
}

std::vector<std::string> DataFixture::names() const {
    std::vector<std::string> out;
    for (const auto& entry : files_) out.push_back(entry.first);
    return out;
}

void DataFixture::writeFile(const std::string& name) const {
    const Bytes& contents = files_.at(name);
    std::ofstream out(root_ + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
    if (!out) throw std::runtime_error("cannot write fixture file " + name);
}

// Memory and disk change together, so bytes() keeps returning what the file holds.
void DataFixture::write(const std::string& name, Bytes contents) {
    files_[name] = std::move(contents);
    writeFile(name);
}

// A name that does not exist is no error: both the erase and the file removal then do nothing.
void DataFixture::remove(const std::string& name) {
    files_.erase(name);
    fs::remove(root_ + "/" + name);
}

// Cuts the file short or extends it with zeros. An unknown name throws from bytes() before
// anything changes.
void DataFixture::resize(const std::string& name, size_t size) {
    Bytes contents = bytes(name);
    contents.resize(size, 0);
    write(name, std::move(contents));
}

// Sums the counts recorded at construction; later write, remove or resize calls do not alter them.
int32_t DataFixture::totalPoints() const {
    int32_t sum = 0;
    for (const auto& c : counts_) sum += c.pointCount;
    return sum;
}

int32_t DataFixture::totalTriangles() const {
    int32_t sum = 0;
    for (const auto& c : counts_) sum += c.triangleCount;
    return sum;
}

std::unique_ptr<Demo> DataFixture::makeDemo() const {
    auto demo = std::make_unique<Demo>();
    demo->platform.files = standardFileAccess();
    return demo;
}

void DataFixture::load(Demo& demo) const {
    // The assets are found by paths relative to the working directory. The guard restores the old
    // one on return and also when loading throws.
    ScopedWorkingDirectory cwd(root_);
    loadAssets(demo);
}
