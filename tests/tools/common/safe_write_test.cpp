// Replacing a user's file: whole or not at all, never through a symlink, never over a directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/common/safe_write.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary so the bytes come back unchanged. A file that cannot be opened gives an empty
// string, which fails any comparison with non-empty text.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets its own fresh folder, so entries() counts just what the test itself and the call
// it checks have put there.
class Folder : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and root can
        // take the name only after the call.
        std::string pattern = (fs::temp_directory_path() / "tunnel-safe-write-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }
    // Counts direct children only; a symlink or a directory counts as one, whatever lies behind
    // it.
    size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(root), fs::directory_iterator())); }

    fs::path root;
};

TEST_F(Folder, ReplacesAFileOrASymlinkAndLeavesNothingElse) {
    std::ofstream(root / "victim") << "kept";
    fs::create_symlink(root / "victim", root / "linked");
    std::ofstream(root / "plain") << "old bytes, longer than the new ones";
    for (const char* name : {"linked", "plain", "new"}) {
        std::string why;
        ASSERT_TRUE(toolfiles::replaceFile((root / name).string(), "new", 3, why)) << name << ": " << why;
        // symlink_status does not follow links, so "linked" must itself have become a regular
        // file. Plain status would also pass for a link that still points to victim.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / name))) << name;
        EXPECT_EQ(readText(root / name), "new") << name;
    }
    EXPECT_EQ(readText(root / "victim"), "kept");
    // The four are victim, linked, plain and new.
    EXPECT_EQ(entries(), 4u) << "a temporary was left behind";
    // A new file gets the permissions of any file made under the umask, not mkstemp's 0600.
    fs::perms perms = fs::status(root / "new").permissions();
    // This holds under a umask that leaves others their read bit: with 022, 0666 becomes 0644.
    EXPECT_NE(perms & fs::perms::others_read, fs::perms::none);
}

TEST_F(Folder, RefusesADirectoryInTheWayAndNamesIt) {
    fs::create_directory(root / "busy");
    std::string why;
    EXPECT_FALSE(toolfiles::replaceFile((root / "busy").string(), "x", 1, why));
    EXPECT_NE(why.find((root / "busy").string()), std::string::npos) << why;
    EXPECT_TRUE(fs::is_directory(root / "busy"));
    EXPECT_EQ(entries(), 1u);
}

TEST_F(Folder, AnEmptyFileIsWrittenEmpty) {
    std::string why;
    // A null pointer is a valid argument when the length is 0.
    ASSERT_TRUE(toolfiles::replaceFile((root / "empty").string(), nullptr, 0, why)) << why;
    EXPECT_EQ(fs::file_size(root / "empty"), 0u);
}

}  // namespace

namespace {

// A rename that fails (a folder in the way) removes its temporary and the ones after it, and
// names the target.
TEST_F(Folder, AFailedMoveLeavesNoTemporary) {
    // The inner folder keeps "busy" from being empty, so no rename can take its place.
    fs::create_directories(root / "busy" / "inside");
    std::string why;
    const std::string first = toolfiles::writeTemporaryBeside((root / "busy").string(), "a", 1, why);
    const std::string second = toolfiles::writeTemporaryBeside((root / "later").string(), "b", 1, why);
    ASSERT_FALSE(first.empty() || second.empty()) << why;
    // The failing pair comes first, so "later" must not appear either: if it were moved, two
    // entries would remain instead of one.
    EXPECT_FALSE(toolfiles::moveIntoPlace({{first, (root / "busy").string()}, {second, (root / "later").string()}}, why));
    EXPECT_NE(why.find((root / "busy").string() + ": cannot be written"), std::string::npos) << why;
    EXPECT_EQ(entries(), 1u) << "a temporary was left behind";
}

}  // namespace
