// The main of every test program: each run gets a private temporary folder (TMPDIR and
// TEST_TMPDIR point into it, for the tests and the processes they start) and removes it after.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::string folder = (std::filesystem::temp_directory_path() / "tunnel-test-run-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a temporary folder in %s\n", std::filesystem::temp_directory_path().c_str());
        return 1;
    }
    setenv("TMPDIR", folder.c_str(), 1);
    setenv("TEST_TMPDIR", (folder + "/").c_str(), 1);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
