// The object file reader: fans, counts, layouts, the chunk search and refusal of bad files.
#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>
#include <vector>

#include "assets/lightwave.h"
#include "support/captured_output.h"
#include "support/data_fixture.h"

namespace {

using Triangle = std::array<int, 4>;

// The result of both passes over a list of object files, in the order the loader runs them.
struct Loaded {
    // Standard output of both passes together, or up to the point where the first problem stopped
    // them.
    std::string printed;
    // What the counting pass found, one entry per file; the reading pass gets these numbers back
    // as its expectation.
    std::vector<ObjectCounts> counted;
    // Sums over the counted files, which size the shared arrays of the reading pass.
    int32_t totalPoints = 0;
    int32_t totalTriangles = 0;
    // The counted numbers again, but added only once a file has been read without a problem.
    std::vector<ObjectCounts> counts;
    // Filled only when both passes succeed; after a problem the points and triangles stay empty.
    std::vector<Point4> points;
    std::vector<Triangle> triangles;
    std::string problem;  // the first problem of either pass; the passes stop there
};

// Counting pass over countFiles, then the reading pass over readFiles (the same files unless a
// test swaps one between the passes).
Loaded runPasses(const std::vector<Bytes>& countFiles, std::vector<Bytes> readFiles = {}) {
    if (readFiles.empty()) readFiles = countFiles;
    Loaded out;
    StdoutCapture capture;
    // Ends the capture before returning, so what was printed up to the fault is kept with its
    // text. The kind check does not stop the test, and the caller still gets the result.
    auto finish = [&](const Problem& problem) {
        out.printed = capture.finish();
        EXPECT_EQ(problem.kind, Problem::file) << "object files have only file problems";
        out.problem = problem.text;
        return out;
    };
    for (const Bytes& file : countFiles) {
        ObjectCounts c;
        // A Problem converts to true when it holds a fault, so the declaration doubles as the test
        // and the first bad file ends the pass.
        if (Problem problem = countObjectFile(ByteView{file.data(), file.size()}, c)) return finish(problem);
        out.counted.push_back(c);
        out.totalPoints += c.pointCount;
        out.totalTriangles += c.triangleCount;
    }
    // One element more than the total, filled with a marker, so a write past the end shows up in
    // the checks below. For 8 points there are 9 elements, and the last must still hold -1.
    std::vector<Point4> points(static_cast<size_t>(out.totalPoints) + 1, Point4{-1, -1, -1, -1});
    std::vector<ObjectTriangle> triangles(static_cast<size_t>(out.totalTriangles) + 1, ObjectTriangle{{-9, -9, -9, -9}});
    int32_t pointsRead = 0, trianglesRead = 0;
    for (size_t i = 0; i < readFiles.size(); ++i) {
        const ObjectCounts counted = out.counted[i];
        const ByteView image{readFiles[i].data(), readFiles[i].size()};
        // Objects are packed one after another: each is written where the previous one ended,
        // while its triangle indices keep counting from its own point 0.
        if (Problem problem = readObjectFile(image, counted, points.data() + pointsRead, triangles.data() + trianglesRead)) {
            return finish(problem);
        }
        out.counts.push_back(counted);
        pointsRead += counted.pointCount;
        trianglesRead += counted.triangleCount;
    }
    out.printed = capture.finish();
    // The element past the totals must be untouched.
    EXPECT_EQ(points.back().x, -1.0f);
    EXPECT_EQ(triangles.back().index[0], -9);
    points.pop_back();
    out.points = points;
    // Stops one short of the end to leave out the marker element: with 3 real triangles the array
    // has 4 entries, and 0 to 2 are copied.
    for (size_t t = 0; t + 1 < triangles.size(); ++t) {
        const auto& s = triangles[t].index;
        out.triangles.push_back({s[0], s[1], s[2], s[3]});
    }
    return out;
}

ObjectModel withPoints(int count, std::vector<std::vector<uint16_t>> polygons) {
    ObjectModel m;
    for (int i = 0; i < count; ++i) {
        // Each coordinate follows from the index, so a misplaced point is recognisable: point 2 is
        // (2.5, -4, 102).
        m.points.push_back({static_cast<float>(i) + 0.5f, -2.0f * static_cast<float>(i), 100.0f + static_cast<float>(i)});
    }
    m.polygons = std::move(polygons);
    return m;
}

// An IFF file of the given chunks, each a tag and its data; with padOddChunks, a chunk of odd
// length is followed by a zero pad byte, as IFF lays them out.
Bytes iffFile(const std::vector<std::pair<std::string, Bytes>>& chunks, const char* formType = "LWOB",
              bool padOddChunks = false) {
    // The form type belongs to the body and so counts in the FORM length, unlike the 8 bytes of
    // tag and length before it. The first chunk's tag therefore starts at byte 12 of the file.
    Bytes body(formType, formType + 4);
    for (const auto& [tag, data] : chunks) {
        body.insert(body.end(), tag.begin(), tag.end());
        // The stored length is that of the data alone; a pad byte is not counted, so a reader has
        // to derive it from the odd length.
        putBig32(body, static_cast<uint32_t>(data.size()));
        body.insert(body.end(), data.begin(), data.end());
        if (padOddChunks && data.size() % 2 == 1) body.push_back(0);
    }
    Bytes file{'F', 'O', 'R', 'M'};
    putBig32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Three big-endian floats per point, 12 bytes in all, with no w.
Bytes pointData(const std::vector<std::array<float, 3>>& points) {
    Bytes out;
    for (const auto& p : points) {
        for (float c : p) putBigFloat(out, c);
    }
    return out;
}

// Each polygon is its vertex count, its indices and a closing surface number, all 16-bit and
// big-endian, so a triangle takes 10 bytes and a quad 12.
Bytes polygonData(const std::vector<std::vector<uint16_t>>& polygons) {
    Bytes out;
    for (const auto& polygon : polygons) {
        putBig16(out, static_cast<uint16_t>(polygon.size()));
        for (uint16_t i : polygon) putBig16(out, i);
        putBig16(out, 1);
    }
    return out;
}

TEST(LightWave, PolygonsBecomeFansAroundTheirFirstPoint) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint16_t>> polygons;
        std::vector<Triangle> triangles;
    };
    // A polygon of n vertices gives n - 2 triangles, and none below three vertices. The fourth
    // index of each triangle repeats the first, so the quad 5 6 7 8 becomes 5 6 7 5 and 5 7 8 5.
    const Case cases[] = {
        {"quad", {{5, 6, 7, 8}}, {{5, 6, 7, 5}, {5, 7, 8, 5}}},
        {"pentagon", {{4, 0, 8, 2, 6}}, {{4, 0, 8, 4}, {4, 8, 2, 4}, {4, 2, 6, 4}}},
        {"two-vertex line stepped over", {{1, 2, 3}, {7, 8}, {3, 2, 1}}, {{1, 2, 3, 1}, {3, 2, 1, 3}}},
        {"one- and zero-vertex polygons", {{6}, {}, {0, 1, 2, 3}}, {{0, 1, 2, 0}, {0, 2, 3, 0}}},
        // Indices of polygons that make no triangle are never used, so never checked.
        {"short polygons with indices past the points", {{60000}, {7, 300}, {2, 1, 0}}, {{2, 1, 0, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = runPasses({lwobFile(withPoints(9, c.polygons))});
        auto triangles = static_cast<int32_t>(c.triangles.size());
        EXPECT_EQ(loaded.triangles, c.triangles);
        EXPECT_EQ(loaded.counted[0].triangleCount, triangles);
        EXPECT_EQ(loaded.counts[0].pointCount, 9);
        EXPECT_EQ(loaded.counts[0].triangleCount, triangles);
        // Each pass prints the point count and then the triangle count, so the quad gives 9 and 2,
        // twice over.
        std::string lines = "9\n" + std::to_string(triangles) + "\n";
        EXPECT_EQ(loaded.printed, lines + lines);  // two lines in each pass
    }
}

TEST(LightWave, PointsAreConvertedFromBigEndianWithWZero) {
    ObjectModel m = withPoints(3, {{0, 1, 2}});
    // A negative value and one with no exact binary form: the exact comparisons below hold only if
    // the bytes are reordered and no arithmetic touches them.
    m.points[1] = {-1.5f, 1e-3f, 123456.0f};
    Loaded loaded = runPasses({lwobFile(m)});
    ASSERT_EQ(loaded.points.size(), 3u);
    for (size_t j = 0; j < 3; ++j) {
        EXPECT_EQ(loaded.points[j].x, m.points[j][0]);
        EXPECT_EQ(loaded.points[j].y, m.points[j][1]);
        EXPECT_EQ(loaded.points[j].z, m.points[j][2]);
        // The array was filled with -1 beforehand, so a zero here has been written by the reader.
        EXPECT_EQ(loaded.points[j].w, 0.0f);
    }
}

TEST(LightWave, PointCountIgnoresARemainderOfThePointChunk) {
    Bytes points = pointData({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    // 36 and 40 bytes both hold three whole points of 12. The extra is four bytes so that the POLS
    // tag after it stays on a four-byte boundary.
    for (uint32_t extra : {0u, 4u}) {
        Bytes data = points;
        data.insert(data.end(), extra, 0x7F);
        Loaded loaded = runPasses({iffFile({{"PNTS", data}, {"POLS", polygonData({{2, 1, 0}})}})});
        EXPECT_EQ(loaded.counts[0].pointCount, 3) << "PNTS length " << data.size();
        EXPECT_EQ(loaded.triangles, (std::vector<Triangle>{{2, 1, 0, 2}}));
    }
}

TEST(LightWave, SecondObjectFollowsTheFirstWithItsOwnIndices) {
    Loaded loaded = runPasses({lwobFile(withPoints(5, {{0, 1, 2, 3}, {4, 3, 2}})), lwobFile(withPoints(3, {{2, 0, 1}}))});
    EXPECT_EQ(loaded.totalPoints, 8);
    EXPECT_EQ(loaded.totalTriangles, 4);
    EXPECT_EQ(loaded.triangles, (std::vector<Triangle>{{0, 1, 2, 0}, {0, 2, 3, 0}, {4, 3, 2, 4}, {2, 0, 1, 2}}));
    ASSERT_EQ(loaded.points.size(), 8u);
    // The first object fills entries 0 to 4, so the second one starts at 5.
    EXPECT_EQ(loaded.points[5].x, 0.5f);  // the second object's point 0
    EXPECT_EQ(loaded.points[7].z, 102.0f);
    EXPECT_EQ(loaded.counts[1].pointCount, 3);
    EXPECT_EQ(loaded.counts[1].triangleCount, 1);
    // Each pass goes through both objects before the next begins, so the four numbers 5, 3, 3, 1
    // repeat as a group instead of each object's pair.
    EXPECT_EQ(loaded.printed, "5\n3\n3\n1\n5\n3\n3\n1\n");
}

TEST(LightWave, ToolStyleFileReadsLikeThePlainOne) {
    // The pentagon gives three triangles, the line none and the last two polygons one each: the
    // five expected below.
    ObjectModel m = withPoints(6, {{4, 3, 2, 1, 0}, {0, 5}, {0, 1, 5}, {1, 2, 5}});
    Loaded plain = runPasses({lwobFile(m, LwobStyle::plain)});
    Bytes toolFile = lwobFile(m, LwobStyle::toolStyle);
    // Bytes 12 to 15 hold the first chunk's tag; this makes sure that the tool style really puts
    // another chunk ahead of the points.
    ASSERT_EQ(Bytes(toolFile.begin() + 12, toolFile.begin() + 16), (Bytes{'S', 'R', 'F', 'S'}));
    Loaded tool = runPasses({toolFile});
    EXPECT_EQ(tool.printed, plain.printed);
    EXPECT_EQ(tool.triangles, plain.triangles);
    EXPECT_EQ(tool.triangles.size(), 5u);
    ASSERT_EQ(tool.points.size(), plain.points.size());
    for (size_t j = 0; j < tool.points.size(); ++j) EXPECT_EQ(tool.points[j].y, plain.points[j].y);
}

TEST(LightWave, ChunkSearchTakesTheFirstTagOnAFourByteBoundary) {
    // A PNTS tag inside an earlier chunk's data, on a four-byte boundary, wins over the real one.
    Bytes decoy{'P', 'N', 'T', 'S', 0, 0, 0, 12};
    Bytes decoyPoint = pointData({{9, 9, 9}});
    decoy.insert(decoy.end(), decoyPoint.begin(), decoyPoint.end());
    // JUNK has its tag at byte 12 and its data at byte 20, so the inner PNTS tag lies on the grid
    // and comes first. Its length of 12 gives one point, which is why the polygon uses index 0
    // alone: any other index would be refused.
    Loaded loaded = runPasses({iffFile({{"JUNK", decoy},
                                        {"PNTS", pointData({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}})},
                                        {"POLS", polygonData({{0, 0, 0}})}})});
    EXPECT_EQ(loaded.counts[0].pointCount, 1);
    EXPECT_EQ(loaded.points[0].x, 9.0f);
}

TEST(LightWave, ChunksOffTheFourByteGridAreFoundByFollowingTheChunks) {
    // One surface named "Skin": its name pads to 6 bytes, so PNTS starts at byte 26 and POLS
    // two bytes off the grid as well, as modellers write such files.
    Bytes names{'S', 'k', 'i', 'n', 0, 0};
    // SRFS data fills bytes 20 to 25. The four points take 48 bytes from byte 34, which puts the
    // POLS tag at byte 82, where a search in steps of four from the start never looks.
    Bytes file = iffFile({{"SRFS", names},
                          {"PNTS", pointData({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {-1, -2, -3}})},
                          {"POLS", polygonData({{3, 2, 1, 0}})},
                          {"SURF", Bytes{'S', 'k', 'i', 'n', 0, 0}}});
    ASSERT_EQ(Bytes(file.begin() + 26, file.begin() + 30), (Bytes{'P', 'N', 'T', 'S'}));
    Loaded loaded = runPasses({file});
    EXPECT_EQ(loaded.printed, "4\n2\n4\n2\n");
    EXPECT_EQ(loaded.triangles, (std::vector<Triangle>{{3, 2, 1, 3}, {3, 1, 0, 3}}));
    ASSERT_EQ(loaded.points.size(), 4u);
    EXPECT_EQ(loaded.points[1].y, 5.0f);
    EXPECT_EQ(loaded.points[3].z, -3.0f);
}

TEST(LightWave, TheChunkWalkStepsOverAnOddChunksPadByte) {
    // A surface list of 5 bytes ("Skin" and its end) and its pad byte: PNTS starts at byte 26 and
    // POLS at byte 82, both off the grid, so only the walk finds them; it must step over the pad
    // after the odd chunk and over none after the even one.
    Bytes file = iffFile({{"SRFS", Bytes{'S', 'k', 'i', 'n', 0}},
                          {"PNTS", pointData({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {-1, -2, -3}})},
                          {"POLS", polygonData({{0, 1, 2}})}},
                         "LWOB", true);
    // A walk that went by the stored length alone would take this byte as the start of the next
    // tag and read everything after it shifted by one.
    ASSERT_EQ(file[25], 0);   // the pad byte
    ASSERT_EQ(Bytes(file.begin() + 26, file.begin() + 30), (Bytes{'P', 'N', 'T', 'S'}));
    ASSERT_EQ(Bytes(file.begin() + 82, file.begin() + 86), (Bytes{'P', 'O', 'L', 'S'}));
    Loaded loaded = runPasses({file});
    EXPECT_EQ(loaded.printed, "4\n1\n4\n1\n");
    EXPECT_EQ(loaded.triangles, (std::vector<Triangle>{{0, 1, 2, 0}}));
    ASSERT_EQ(loaded.points.size(), 4u);
    EXPECT_EQ(loaded.points[3].x, -1.0f);
}

TEST(LightWave, RawLayoutIsCopiedUnchangedAndPrintsNothing) {
    std::vector<std::array<float, 4>> points = {{1, 2, 3, 4}, {-5, 6.5f, 7, 8}, {9, 10, 11, -12}};
    std::vector<std::array<int16_t, 4>> triangles = {{0, 1, 2, 0}, {2, 1, 0, -7}};
    // The raw file comes first, so the LightWave object behind it also shows that the offsets
    // advance by the raw counts.
    Loaded loaded = runPasses({rawObjectFile(points, triangles), lwobFile(withPoints(3, {{0, 1, 2}}))});
    // Only the LightWave object prints, 3 points and 1 triangle, once in each pass.
    EXPECT_EQ(loaded.printed, "3\n1\n3\n1\n");
    EXPECT_EQ(loaded.counts[0].pointCount, 3);
    EXPECT_EQ(loaded.counts[0].triangleCount, 2);
    EXPECT_EQ(loaded.points[1].y, 6.5f);
    // The raw layout carries its own w, unlike the LightWave one, where the reader sets it to
    // zero.
    EXPECT_EQ(loaded.points[2].w, -12.0f);
    // The fourth index is carried along and never used to read a point.
    EXPECT_EQ(loaded.triangles, (std::vector<Triangle>{{0, 1, 2, 0}, {2, 1, 0, -7}, {0, 1, 2, 0}}));
}

// Bad object files end with "file error" (67) and a line naming the file and the fault.
TEST(LightWave, RefusesFilesThatWouldBeReadOutOfBounds) {
    Bytes tiny = lwobFile(withPoints(0, {}));
    tiny.resize(19);
    // The two-letter tag takes 6 bytes with its length and puts PNTS at byte 18, off the grid.
    // Following the chunks fails too: the length is read from bytes 16 to 19, two zeros and "PN",
    // which is 20558 and far beyond the file.
    Bytes unaligned = iffFile({{"AB", {}}, {"PNTS", pointData({{1, 2, 3}})}, {"POLS", polygonData({{0, 0, 0}})}});
    Bytes pointsPastEnd = iffFile({{"PNTS", pointData({{1, 2, 3}})}});
    // Byte 19 is the low byte of the PNTS length, raised here from 12 to 24 with only 12 bytes of
    // data behind it.
    pointsPastEnd[19] = 24;
    Bytes polygonsPastEnd = lwobFile(withPoints(3, {{0, 1, 2}}));
    // Past the 12-byte file header, the 8-byte PNTS head and 36 bytes of points, byte 7 of the
    // POLS head is the low byte of its length. It now claims one 16-bit word more than the chunk
    // has.
    polygonsPastEnd[12 + 8 + 36 + 7] += 2;
    // The polygon announces three indices and the chunk ends after two. The TAIL chunk keeps the
    // file going, so a check against the file's end alone would miss this. PNTS ends at byte 32,
    // which puts the polygon at byte 40.
    Bytes polygonPastChunk = iffFile({{"PNTS", pointData({{1, 2, 3}})}, {"POLS", Bytes{0, 3, 0, 0, 0, 0}}, {"TAIL", Bytes(8)}});
    // The quad fills 12 bytes, which keeps the PNTS tag on the grid at byte 32. Cutting the last
    // four bytes removes its length field and leaves the file ending right after the tag.
    Bytes lengthPastEnd = iffFile({{"POLS", polygonData({{0, 0, 0, 0}})}, {"PNTS", {}}});
    lengthPastEnd.resize(lengthPastEnd.size() - 4);
    // Index 32768 is valid among 32769 points but is one more than a signed 16-bit index can hold,
    // so the range check on the points does not catch it.
    Bytes bigObject = lwobFile(withPoints(32769, {{32768, 1, 2}}));
    Bytes negativeRaw = rawObjectFile({{1, 2, 3, 4}}, {});
    // Byte 7 is the top byte of the second count in the 8-byte header, so 0xFF makes that count
    // negative.
    negativeRaw[7] = 0xFF;
    Bytes rawShort = rawObjectFile({{1, 2, 3, 4}}, {{0, 0, 0, 0}, {0, 0, 0, 0}});
    // Header 8, one point 16 and two triangles of 8 make 40 bytes; the cut takes off exactly the
    // last triangle.
    rawShort.resize(32);

    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    const Case cases[] = {
        {"LightWave shorter than 20 bytes", tiny, "only 19 bytes"},
        {"no point chunk", iffFile({{"POLS", polygonData({})}}), "no PNTS chunk"},
        {"no polygon chunk", iffFile({{"PNTS", pointData({{1, 2, 3}})}}), "no POLS chunk"},
        {"tag off the grid and outside the chunk sequence", unaligned, "no PNTS chunk"},
        {"point chunk past the end", pointsPastEnd, "PNTS chunk .* runs past the end"},
        {"polygon chunk past the end", polygonsPastEnd, "POLS chunk .* runs past the end"},
        {"chunk length past the end", lengthPastEnd, "PNTS chunk's length lies past the end"},
        {"polygon past its chunk", polygonPastChunk, "polygon at byte 40 runs past the end of the POLS chunk"},
        {"index outside the points", lwobFile(withPoints(3, {{0, 1, 2}, {2, 3, 0}})), "point index 3 lies outside the object's 3 points"},
        {"index beyond 16-bit triangles", bigObject, "point index 32768 does not fit a 16-bit triangle index"},
        {"raw file shorter than its header", Bytes{1, 0, 0, 0, 0, 0, 0}, "shorter than the 8-byte header"},
        {"raw negative count", negativeRaw, "negative counts"},
        {"raw data past the end", rawShort, "needs 40 bytes, the file has 32"},
        {"raw corner outside the points", rawObjectFile({{1, 2, 3, 4}, {5, 6, 7, 8}}, {{0, 1, 0, 0}, {1, 2, 0, 1}}), "triangle 1 uses point 2"},
        {"raw negative corner", rawObjectFile({{1, 2, 3, 4}}, {{0, -1, 0, 0}}), "triangle 0 uses point -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good object goes first, so the fault is met in the second file. Either pass may report
        // it, since runPasses returns the first problem it gets.
        const Loaded loaded = runPasses({lwobFile(withPoints(4, {{0, 1, 2}})), c.file});
        // The messages are patterns searched for within the text, so a case names only the part
        // that tells its fault apart.
        EXPECT_TRUE(std::regex_search(loaded.problem, std::regex(c.message))) << loaded.problem;
    }
}

TEST(LightWave, RefusesAnObjectThatChangedBetweenThePasses) {
    Bytes before = lwobFile(withPoints(4, {{0, 1, 2}}));
    Bytes morePoints = lwobFile(withPoints(5, {{0, 1, 2}}));
    Bytes moreTriangles = lwobFile(withPoints(4, {{0, 1, 2, 3}}));
    // More points, more triangles and fewer triangles than counted. Both growing cases would write
    // beyond the room that the counting pass had measured, and the shrinking one would leave
    // entries unfilled.
    const std::pair<Bytes, Bytes> cases[] = {{before, morePoints}, {before, moreTriangles}, {moreTriangles, before}};
    for (const auto& [counted, read] : cases) {
        EXPECT_NE(runPasses({counted}, {read}).problem.find("changed between its two readings"), std::string::npos);
    }
}

}  // namespace
