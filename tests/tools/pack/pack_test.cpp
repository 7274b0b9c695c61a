// Packs: what goes in comes out, damaged packs and bad names are refused, and the tool names the
// file it could not pack without touching its output.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <zlib.h>

#include "support/child_process.h"
#include "tools/pack/pack.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Compresses in one call. Adding 16 to the window bits of 15 makes zlib write a gzip header and
// trailer instead of its own, and the deflateBound buffer is large enough for a single Z_FINISH to
// reach Z_STREAM_END.
Bytes gzipOf(const Bytes& raw) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound depends on the stream's settings, so it is asked for only after deflateInit2.
    Bytes out(deflateBound(&stream, raw.size()));
    stream.next_in = const_cast<Bytef*>(raw.data());
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// An uncompressed pack written byte by byte: header, then (name, size) pairs, then the data.
Bytes rawPack(uint32_t count, const std::vector<std::pair<std::string, uint32_t>>& index, size_t dataBytes,
              const char* magic = "TPAK", uint32_t version = 1) {
    // Copies exactly four characters without the terminator, so magic must point to at least four.
    Bytes raw(magic, magic + 4);
    auto u32 = [&raw](uint32_t v) {
        // Low byte first: version 1 becomes 1, 0, 0, 0.
        for (int s = 0; s < 32; s += 8) raw.push_back(static_cast<uint8_t>(v >> s));
    };
    u32(version);
    u32(count);
    for (const auto& [name, size] : index) {
        // The name's length takes two bytes, low byte first, and the name has no terminator. The
        // pair ("a", 1) becomes 1, 0, 'a', 1, 0, 0, 0: seven bytes.
        raw.push_back(static_cast<uint8_t>(name.size()));
        raw.push_back(static_cast<uint8_t>(name.size() >> 8));
        raw.insert(raw.end(), name.begin(), name.end());
        u32(size);
    }
    // The data's length is independent of the sizes in the index, which lets a caller make the two
    // disagree.
    raw.resize(raw.size() + dataBytes, 0x41);
    return raw;
}

std::vector<pack::Entry> sampleEntries() {
    Bytes binary(70000);
    // i * 7 alone repeats every 256 bytes; i >> 9 shifts the pattern by one every 512. At i = 512
    // the sum is 3584 + 1, stored as 1 where the plain pattern would give 0.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    // The names are not in alphabetical order, so sorting them on the way through would fail the
    // order check. The empty entry covers a size of zero.
    return {{"data/3danim", binary}, {"empty", {}}, {"galaxy.mod", Bytes(100000, 0)}, {"a/b/c.js", {1, 2, 3}}};
}

TEST(Pack, WhatIsPackedReadsBackInOrderAndCompresses) {
    std::vector<pack::Entry> entries = sampleEntries();
    Bytes packed;
    std::string why;
    ASSERT_TRUE(pack::write(entries, packed, why)) << why;
    // Every gzip stream begins with these two bytes.
    EXPECT_EQ(packed[0], 0x1f);
    EXPECT_EQ(packed[1], 0x8b);
    // The limit leaves room for the 70000 patterned bytes even if they hardly shrink, but not for
    // the zeros stored as they are.
    EXPECT_LT(packed.size(), 80000u) << "100000 zero bytes compress to almost nothing";

    std::vector<pack::Entry> back;
    ASSERT_TRUE(pack::read(packed.data(), packed.size(), back, why)) << why;
    ASSERT_EQ(back.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(back[i].name, entries[i].name);
        EXPECT_EQ(back[i].bytes, entries[i].bytes) << entries[i].name;
    }
}

TEST(Pack, RefusesNamesThatAreNotPlainRelativePaths) {
    // The explicit length 3 keeps the zero byte inside the name; without it the string would end
    // at "a", a good name. The 256 characters are one more than the longest name accepted below.
    const std::vector<std::string> bad = {"", "/etc/passwd", "a/../b", "..", "./a", "a//b", "a/", "a\\b",
                                          std::string("a\0b", 3), std::string(256, 'x')};
    for (const std::string& name : bad) {
        Bytes packed;
        std::string why;
        EXPECT_FALSE(pack::write({{name, {1}}}, packed, why)) << name;
        EXPECT_FALSE(why.empty());
    }
    Bytes packed;
    std::string why;
    EXPECT_TRUE(pack::write({{std::string(255, 'x'), {1}}}, packed, why)) << why;
    // The contents differ, so it is the name alone that makes the second entry a duplicate.
    EXPECT_FALSE(pack::write({{"same", {1}}, {"same", {2}}}, packed, why));
    EXPECT_NE(why.find("named twice"), std::string::npos) << why;
}

TEST(Pack, RefusesDamagedPacks) {
    Bytes good;
    std::string why;
    ASSERT_TRUE(pack::write(sampleEntries(), good, why)) << why;
    Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes flipped = good;
    // The middle of the stream is compressed data, away from the gzip header and trailer. If the
    // changed data still inflates, the trailer's checksum no longer matches.
    flipped[good.size() / 2] ^= 0xff;

    // The first five cases damage the gzip stream itself. The others are intact gzip around bad
    // contents, so their refusal has to come from checking the unpacked header, index and data.
    const struct {
        const char* what;
        Bytes packed;
    } damaged[] = {
        {"empty", {}},
        {"not gzip", Bytes(100, 0x42)},
        {"cut in half", cut},
        {"a byte after the stream", trailing},
        {"a flipped byte", flipped},
        {"another magic", gzipOf(rawPack(1, {{"a", 1}}, 1, "XPAK"))},
        {"another version", gzipOf(rawPack(1, {{"a", 1}}, 1, "TPAK", 2))},
        {"header cut short", gzipOf(Bytes{'T', 'P', 'A', 'K', 1, 0})},
        {"a size past the end", gzipOf(rawPack(1, {{"a", 0xffffffff}}, 10))},
        {"bytes the index does not describe", gzipOf(rawPack(1, {{"a", 1}}, 2))},
        {"more entries than the index holds", gzipOf(rawPack(3, {{"a", 1}}, 1))},
        {"a huge count", gzipOf(rawPack(0xffffffff, {}, 0))},
        {"a name running past the end", gzipOf(Bytes{'T', 'P', 'A', 'K', 1, 0, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 'a'})},
        {"an unsafe name", gzipOf(rawPack(1, {{"../a", 1}}, 1))},
        {"a repeated name", gzipOf(rawPack(2, {{"a", 1}, {"a", 1}}, 2))},
    };
    // The loop variable shares its name with the namespace. Before :: only namespaces and types
    // are looked up, so pack::read still finds the function while pack.packed is the case's bytes.
    for (const auto& pack : damaged) {
        std::vector<pack::Entry> entries;
        std::string reason;
        EXPECT_FALSE(pack::read(pack.packed.data(), pack.packed.size(), entries, reason)) << pack.what;
        EXPECT_FALSE(reason.empty()) << pack.what;
    }
    // The same builder makes a pack that reads, so the refusals above are the damage's.
    std::vector<pack::Entry> entries;
    // The index sizes 1 + 2 match the 3 data bytes.
    Bytes fine = gzipOf(rawPack(2, {{"a", 1}, {"b/c", 2}}, 3));
    ASSERT_TRUE(pack::read(fine.data(), fine.size(), entries, why)) << why;
    EXPECT_EQ(entries[1].name, "b/c");
}

// A pack holds up to 4096 entries: the writer and the reader both take exactly that many and
// refuse one more.
TEST(Pack, TakesExactlyItsEntryLimit) {
    const struct {
        uint32_t count;
        bool taken;
    } cases[] = {{pack::maxEntries, true}, {pack::maxEntries + 1, false}};
    for (const auto& c : cases) {
        std::vector<pack::Entry> entries;
        std::vector<std::pair<std::string, uint32_t>> index;
        for (uint32_t i = 0; i < c.count; ++i) {
            // The content is the index modulo 256, so the last entry within the limit, number
            // 4095, holds 255.
            entries.push_back({"f" + std::to_string(i), {uint8_t(i)}});
            index.emplace_back(entries.back().name, 1);
        }
        Bytes packed;
        std::string why;
        EXPECT_EQ(pack::write(entries, packed, why), c.taken) << c.count;
        if (!c.taken) {
            // The text spells out the number, so a change to maxEntries must change it here and in
            // the reader's check below.
            EXPECT_EQ(why, "more than 4096 files");
        }

        // The reader, on a pack written byte by byte (the writer makes none past the limit).
        const Bytes raw = gzipOf(rawPack(c.count, index, c.count));
        std::vector<pack::Entry> back;
        // A refused write has left this same message in why; clearing it makes the check below
        // prove that the reader set it.
        why.clear();
        EXPECT_EQ(pack::read(raw.data(), raw.size(), back, why), c.taken) << c.count << " " << why;
        if (!c.taken) {
            EXPECT_EQ(why, "more than 4096 files");
            // The refused write left no pack to read back.
            continue;
        }
        ASSERT_EQ(back.size(), c.count);
        EXPECT_EQ(back.back().name, entries.back().name);
        EXPECT_EQ(back.back().bytes, Bytes{0x41});
        // back still holds the entries of the previous read, so the size check that follows also
        // requires read to replace them, not append.
        ASSERT_TRUE(pack::read(packed.data(), packed.size(), back, why)) << why;
        ASSERT_EQ(back.size(), c.count);
        EXPECT_EQ(back.back().bytes, entries.back().bytes);
    }
}

// Runs the built tool as a child process, with a fresh temporary directory for each test that is
// removed afterwards.
class PackTool : public testing::Test {
protected:
    void SetUp() override { root = makeTempDirectory(); }
    void TearDown() override { removeTree(root); }
    void writeFile(const std::string& name, const Bytes& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a child process opens it.
        std::ofstream(root / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // A file that cannot be opened reads as empty, the same as an empty file.
    Bytes readFile(const std::string& name) {
        std::ifstream in(root / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The output path always comes first, followed by the NAME=FILE arguments.
    ChildResult pack(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {TUNNEL_PACK_PATH, (root / "out.pack").string()};
        for (const std::string& argument : arguments) argv.push_back(argument);
        return runChild(argv, {});
    }
    fs::path root;
};

TEST_F(PackTool, PacksFilesUnderTheirNames) {
    writeFile("one", {9, 8, 7});
    writeFile("two", Bytes(5000, 3));
    // The names in the pack differ from the files' own, which shows that the part before the
    // equals sign is what gets stored.
    ChildResult run = pack({"data/x=" + (root / "one").string(), "y.mod=" + (root / "two").string()});
    ASSERT_TRUE(run.exited && run.status == 0) << run.err;
    Bytes packed = readFile("out.pack");
    std::vector<pack::Entry> entries;
    std::string why;
    ASSERT_TRUE(pack::read(packed.data(), packed.size(), entries, why)) << why;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "data/x");
    EXPECT_EQ(entries[0].bytes, (Bytes{9, 8, 7}));
    EXPECT_EQ(entries[1].bytes, Bytes(5000, 3));
}

TEST_F(PackTool, RefusesWhatItCannotPackAndLeavesTheOutputAlone) {
    // An existing output with known bytes, compared after each refusal: a tool that truncated or
    // rewrote it before failing would be caught.
    writeFile("out.pack", {1, 2, 3});
    writeFile("one", {1});
    fs::create_directory(root / "folder");
    // Status 3 is for a file that cannot be packed, 2 for bad arguments or names. The bad-name and
    // repeated-name cases point at a file that exists, leaving the name as the only reason to
    // refuse.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string named;
    } cases[] = {
        {{"a=" + (root / "missing").string()}, 3, (root / "missing").string() + ": No such file"},
        {{"a=" + (root / "folder").string()}, 3, (root / "folder").string() + ": not a regular file"},
        {{(root / "one").string()}, 2, "expected NAME=FILE"},
        {{"../a=" + (root / "one").string()}, 2, "../a: "},
        {{"a=" + (root / "one").string(), "a=" + (root / "one").string()}, 2, "a: named twice"},
        {{}, 2, "usage: tunnel-pack"},
    };
    for (const auto& refused : cases) {
        ChildResult run = pack(refused.arguments);
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, refused.status) << refused.named;
        EXPECT_NE(run.err.find(refused.named), std::string::npos) << run.err;
        EXPECT_EQ(readFile("out.pack"), (Bytes{1, 2, 3}));
    }
}

}  // namespace
