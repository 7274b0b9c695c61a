// Builds a small, complete and valid data directory in a temporary folder for whole-start-up tests.
//
// Usage:
//   DataFixture data;                        // writes data/* and "galaxy.mod" into a fresh folder
//   data.remove("data/sine.ch");             // break one file in one line: remove, resize, write
//   data.resize("data/f", 489);
//   auto demo = data.makeDemo();             // a fresh Demo with the platform's file access
//   data.load(*demo);                        // loadAssets run from inside the folder
// or run anything else from the folder with `ScopedWorkingDirectory cwd(data.root());`.
// bytes(name) gives what was written, so tests compare loaded data with the files, never with
// hard-coded values. Objects 0..3 match the shape blocks of their morph cycles; object 4 is laid
// out as modelling tools write files (surface list first, surface chunks last, padded names,
// a two-vertex line); object 28 uses the raw little-endian layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "run/demo.h"

using Bytes = std::vector<uint8_t>;

// A polygon mesh as an object file describes it: points and polygons of point indices.
struct ObjectModel {
    std::vector<std::array<float, 3>> points;
    std::vector<std::vector<uint16_t>> polygons;
};

// How a LightWave object file is laid out around its two used chunks.
enum class LwobStyle {
    plain,      // FORM, LWOB, PNTS, POLS
    toolStyle,  // FORM, LWOB, SRFS (padded names), PNTS, POLS, SURF chunks
};

// A LightWave object file for the model, written with the data maker's LwobWriter (every polygon
// on surface 1).
Bytes lwobFile(const ObjectModel& model, LwobStyle style = LwobStyle::plain);
// A raw-layout object file: little-endian counts, x y z w points, four-index triangles.
Bytes rawObjectFile(const std::vector<std::array<float, 4>>& points,
                    const std::vector<std::array<int16_t, 4>>& triangles);
// Triangle count of a model by fanning every polygon of three or more vertices.
int32_t fanTriangleCount(const ObjectModel& model);

// Big-endian and little-endian byte writers for building files.
void putBig16(Bytes& out, uint16_t value);
void putBig32(Bytes& out, uint32_t value);
void putBigFloat(Bytes& out, float value);
void putLittle32(Bytes& out, uint32_t value);
void putLittleFloat(Bytes& out, float value);

// Changes the working directory for its lifetime.
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::string& directory);
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::string previous_;
};

class DataFixture {
public:
    DataFixture();   // builds every file and writes them all
    ~DataFixture();  // removes the folder
    DataFixture(const DataFixture&) = delete;
    DataFixture& operator=(const DataFixture&) = delete;

    const std::string& root() const { return root_; }
    // Bytes of a file as last written (name relative to the root, e.g. "data/texture01").
    const Bytes& bytes(const std::string& name) const;
    // Names of every file written, relative to the root.
    std::vector<std::string> names() const;

    // Breaking or replacing one file.
    void write(const std::string& name, Bytes contents);
    void remove(const std::string& name);
    void resize(const std::string& name, size_t size);  // truncates, or pads with zeros

    // The model behind object i (object 28 is written in the raw layout with w = 1) and its counts.
    const ObjectModel& model(int object) const { return models_[object]; }
    ObjectCounts counts(int object) const { return counts_[object]; }
    int32_t totalPoints() const;
    int32_t totalTriangles() const;
    // Point counts of the shape blocks 0..15 in bank order.
    const std::vector<int32_t>& shapePointCounts() const { return shapeCounts_; }
    // Point j of shape block s as the bank holds it after loading (x, y, z, w at object scale).
    const std::array<float, 4>& shapePoint(int shape, int point) const { return shapes_[shape][point]; }

    // A fresh Demo whose file access is the platform's.
    std::unique_ptr<Demo> makeDemo() const;
    // Runs loadAssets from inside the folder.
    void load(Demo& demo) const;

private:
    void writeFile(const std::string& name) const;

    std::string root_;
    std::map<std::string, Bytes> files_;
    std::array<ObjectModel, objectCount> models_;
    std::array<ObjectCounts, objectCount> counts_{};
    std::vector<int32_t> shapeCounts_;
    std::vector<std::vector<std::array<float, 4>>> shapes_;
};

// Name of a numbered file: numberedName("data/texture", 5) is "data/texture05".
std::string numberedName(const std::string& stem, int number, const std::string& suffix = "");
