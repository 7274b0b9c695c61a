// The real demo run in a temporary directory: every way it ends, with its status and its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/child_process.h"
#include "support/data_fixture.h"

namespace {

namespace fs = std::filesystem;

// A complete small data directory with a playable "galaxy.mod"; the demo runs inside it.
class DemoRun : public ::testing::Test {
protected:
    void SetUp() override {
        options.directory = data.root();
        options.timeoutSeconds = 60;
        options.setEnv = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
        options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    }
    void setEnv(const char* name, const char* value) { options.setEnv.emplace_back(name, value); }
    ChildResult runDemo() { return runChild({TUNNELDEMO_PATH}, options); }

    DataFixture data;
    ChildOptions options;
};

void expectEnd(const ChildResult& run, int status, const std::string& errorPart) {
    ASSERT_TRUE(run.exited) << "signal or timeout " << run.status << "\nstderr: " << run.err;
    EXPECT_EQ(run.status, status) << "stderr: " << run.err;
    EXPECT_NE(run.err.find(errorPart), std::string::npos) << "stderr: " << run.err;
    // One line on standard error says why; the exit routine itself adds nothing.
    if (status != 0) {
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "stderr: " << run.err;
    }
}

TEST_F(DemoRun, MissingDataEndsWith67BeforeAnyWindow) {
    // A display that cannot open would give 1: loading fails first.
    setEnv("SDL_VIDEODRIVER", "no-such-driver");
    for (const char* name : {"data/texture05", "data/3ddata29"}) {
        Bytes kept = data.bytes(name);
        data.remove(name);
        expectEnd(runDemo(), 67, name);
        data.write(name, kept);
    }
    std::string empty = makeTempDirectory();
    options.directory = empty;
    expectEnd(runDemo(), 67, "data/");
    removeTree(empty);
}

TEST_F(DemoRun, ChunkyBufferThatCannotBeAllocatedEndsWith22) {
    options.preloads = {TUNNEL_FAIL_ALLOCATION_PATH};
    setEnv("TUNNEL_FAIL_ALLOCATION_BYTES", "128000");
    ChildResult run = runDemo();
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, 22) << run.err;
}

TEST_F(DemoRun, DisplayThatCannotOpenEndsWith1WithTheDisplayText) {
    setEnv("SDL_VIDEODRIVER", "no-such-driver");
    expectEnd(runDemo(), 1, "no-such-driver");
}

TEST_F(DemoRun, NoAudioDeviceEndsWith66) {
    setEnv("SDL_AUDIODRIVER", "no-such-driver");
    expectEnd(runDemo(), 66, "no audio device could be opened");
}

TEST_F(DemoRun, MissingModuleEndsWith66EvenWhenStandardOutputIsGone) {
    data.remove("galaxy.mod");
    for (bool outputGone : {false, true}) {
        options.stdoutWithoutReader = outputGone;
        expectEnd(runDemo(), 66, "galaxy.mod");
    }
}

TEST_F(DemoRun, ModuleThatIsNotAModuleEndsWith66) {
    data.remove("galaxy.mod");
    fs::create_directory(fs::path(data.root()) / "galaxy.mod");
    expectEnd(runDemo(), 66, "galaxy.mod: not a regular file");
}

// A real window under a virtual X server; once it is visible its size is noted and a key is
// typed into it.
TEST_F(DemoRun, KeyInTheWindowEndsWith0) {
    options.unsetEnv = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
    options.setEnv = {{"SDL_AUDIODRIVER", "dummy"}};
    const std::string typeKey =
        "\"$0\" & demo=$!\n"
        "( window=$(xdotool search --sync --onlyvisible --name '^Tunnel demo$' | head -n 1)\n"
        "  xdotool getwindowgeometry --shell \"$window\" > window.txt\n"
        "  xdotool windowfocus --sync \"$window\" && xdotool key space ) &\n"
        "wait \"$demo\"\n";
    ChildResult run = runChild({"xvfb-run", "-a", "-s", "-screen 0 1280x800x24", "sh", "-c", typeKey,
                                TUNNELDEMO_PATH},
                               options);
    expectEnd(run, 0, "");
    EXPECT_EQ(run.err, "");
    // The largest whole multiple of 320x200 within nine tenths of the 1280x800 screen.
    std::ifstream geometry(data.root() + "/window.txt");
    std::string text((std::istreambuf_iterator<char>(geometry)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("WIDTH=960\n"), std::string::npos) << text;
    EXPECT_NE(text.find("HEIGHT=600\n"), std::string::npos) << text;
}

}  // namespace
