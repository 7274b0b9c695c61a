// Data files from memory: reads as from disk, a file not handed over is missing, and the whole
// start-up runs from a data set in memory and fails on a missing file as it does on disk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/memory/memory_files.h"
#include "run/demo.h"

namespace {

void hand(MemoryFiles& files, const std::string& path, const std::vector<uint8_t>& bytes) {
    uint8_t* into = addMemoryFile(files, path.c_str(), bytes.size());
    ASSERT_NE(into, nullptr);
    if (!bytes.empty()) std::memcpy(into, bytes.data(), bytes.size());
}

TEST(MemoryFiles, ReadLikeFilesOnDiskWithAPositionPerHandle) {
    MemoryFiles files;
    hand(files, "data/a", {1, 2, 3, 4, 5});
    hand(files, "data/empty", {});
    hand(files, "data/a", {9, 8, 7});  // handed again: the new bytes replace the old
    const FileAccess access = memoryFileAccess(files);
    const char* why = "";

    const int first = access.open(access.context, "data/a", &why);
    const int second = access.open(access.context, "data/a", &why);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(access.size(access.context, first), 3);

    uint8_t bytes[8] = {};
    EXPECT_EQ(access.read(access.context, first, bytes, 2), 2);
    EXPECT_EQ(access.read(access.context, first, bytes + 2, 5), 1);  // short at the end, as a file
    EXPECT_EQ(access.read(access.context, first, bytes + 3, 5), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(access.read(access.context, second, bytes, 1), 1);  // its own position
    EXPECT_EQ(bytes[0], 9);

    access.close(access.context, first);
    EXPECT_EQ(access.size(access.context, first), -1);
    EXPECT_EQ(access.read(access.context, first, bytes, 1), -1);
    EXPECT_EQ(access.open(access.context, "data/empty", &why), first);  // the closed handle again
    EXPECT_EQ(access.size(access.context, first), 0);

    EXPECT_EQ(access.open(access.context, "data/missing", &why), -1);
    EXPECT_STREQ(why, "No such file or directory");
    EXPECT_EQ(access.open(access.context, "data/A", &why), -1);  // paths are matched exactly
}

// The run directory's data set and module, as the page fetches them.
std::vector<std::pair<std::string, std::vector<uint8_t>>> runDirectoryFiles() {
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> found;
    const fs::path root = TUNNEL_RUN_DIR;
    for (const auto& entry : fs::recursive_directory_iterator(root / "data")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        found.emplace_back(fs::relative(entry.path(), root).generic_string(),
                           std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    return found;
}

struct Ended {
    int status;
};
[[noreturn]] void throwStatus(void*, int status) { throw Ended{status}; }

// Start-up from the files in memory, leaving out one; returns the exit status, or -1 when
// start-up completed, and what went to standard error.
int startUpFromMemory(const std::string& leftOut, std::string& errors) {
    MemoryFiles files;
    for (const auto& [path, bytes] : runDirectoryFiles()) {
        if (path != leftOut) hand(files, path, bytes);
    }
    auto demo = std::make_unique<Demo>();
    demo->platform.files = memoryFileAccess(files);
    demo->platform.exit = {throwStatus, nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = -1;
    try {
        startUp(*demo);
        releaseBlocks(*demo);
    } catch (const Ended& ended) {
        status = ended.status;
    }
    testing::internal::GetCapturedStdout();
    errors = testing::internal::GetCapturedStderr();
    std::free(demo->shell.chunkyBuffer);
    return status;
}

TEST(MemoryFiles, CarryTheWholeStartUpAndAMissingFileEndsItWith67) {
    std::string errors;
    EXPECT_EQ(startUpFromMemory("", errors), -1);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(startUpFromMemory("data/texture07", errors), exitFile);
    EXPECT_EQ(errors, "data/texture07: cannot be opened (No such file or directory)\n");
}

}  // namespace
