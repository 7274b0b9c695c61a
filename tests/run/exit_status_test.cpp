// The real demo run in a temporary directory: every way it ends, with its status and its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <csignal>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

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
#if TUNNEL_SANITIZE
    GTEST_SKIP() << "the preloaded allocator cannot stand in for the address sanitizer's; the start-up "
                    "tests make the same allocation fail through the allocator hook";
#endif
    options.preloads = {TUNNEL_FAIL_ALLOCATION_PATH};
    setEnv("TUNNEL_FAIL_ALLOCATION_BYTES", "128000");
    ChildResult run = runDemo();
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, 22) << run.err;
}

// Memory that runs out while the module is read is named as such, in the demo and in the
// capture, with the status of a module that cannot be loaded. The sizes are the project's
// module's: its bytes (read once whole, then copied), and a block libopenmpt asks for as it reads it.
TEST(ModuleWithoutMemory, SaysThatMemoryRanOutAndWhatWasBeingMade) {
#if TUNNEL_SANITIZE
    GTEST_SKIP() << "the preloaded allocator cannot stand in for the address sanitizer's";
#endif
    struct Case {
        const char* bytes;
        const char* skip;
        const char* line;
    };
    const Case cases[] = {
        {"228072", "0", "galaxy.mod: memory ran out while libopenmpt read the module\n"},
        {"79356", "1", "galaxy.mod: memory ran out while galaxy.mod was read\n"},
    };
    for (const char* program : {"tunneldemo", "tunnel-capture"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << program << ", " << c.bytes << " bytes");
            ChildOptions options;
            options.directory = TUNNEL_RUN_DIR;
            options.preloads = {TUNNEL_FAIL_ALLOCATION_PATH};
            options.setEnv = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"},
                              {"TUNNEL_FAIL_ALLOCATION_BYTES", c.bytes}, {"TUNNEL_FAIL_ALLOCATION_SKIP", c.skip},
                              {"TUNNEL_WORKERS", "1"}};
            std::vector<std::string> argv = {std::string(TUNNEL_RUN_DIR) + "/" + program};
            if (std::string(program) == "tunnel-capture") argv.insert(argv.end(), {"--quiet", "--frames", "3"});
            const ChildResult run = runChild(argv, options);
            ASSERT_TRUE(run.exited) << run.err;
            EXPECT_EQ(run.status, 66) << run.err;
            EXPECT_EQ(run.err, c.line);
        }
    }
}

TEST_F(DemoRun, DisplayThatCannotOpenEndsWith1WithTheDisplayText) {
    setEnv("SDL_VIDEODRIVER", "no-such-driver");
    expectEnd(runDemo(), 1, "no-such-driver");
}

// With no display and no driver chosen, SDL would fall back on a driver that shows nothing and
// the demo would play unseen; it ends instead, saying how to run it. Whether libwayland has a
// runtime directory to look in or none at all, nothing but our line reaches standard error.
TEST_F(DemoRun, NoDisplayAndNoDriverChosenEndsWith1SayingHowToRunIt) {
    std::string runtime = makeTempDirectory();
    for (bool withRuntimeDirectory : {false, true}) {
        SCOPED_TRACE(withRuntimeDirectory ? "runtime directory without a compositor" : "no runtime directory");
        options.unsetEnv = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR"};
        options.setEnv = {{"SDL_AUDIODRIVER", "dummy"}};
        if (withRuntimeDirectory) setEnv("XDG_RUNTIME_DIR", runtime.c_str());
        ChildResult run = runDemo();
        expectEnd(run, 1, "display error: no display to show the window on");
        EXPECT_NE(run.err.find("Xvfb"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("SDL_VIDEODRIVER=dummy"), std::string::npos) << run.err;
    }
    removeTree(runtime);
}

TEST_F(DemoRun, NoAudioDeviceEndsWith66WithOneLine) {
    // An unknown driver, and ALSA asked for a device it does not have: its library's own
    // diagnostics stay off standard error.
    const std::vector<std::pair<std::string, std::string>> cases[] = {
        {{"SDL_AUDIODRIVER", "no-such-driver"}},
        {{"SDL_AUDIODRIVER", "alsa"}, {"AUDIODEV", "no_such_device"}},
    };
    for (const auto& environment : cases) {
        SCOPED_TRACE(environment.back().second);
        options.setEnv = {{"SDL_VIDEODRIVER", "dummy"}};
        options.setEnv.insert(options.setEnv.end(), environment.begin(), environment.end());
        expectEnd(runDemo(), 66, "no audio device could be opened");
    }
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
    expectEnd(runDemo(), 66, "galaxy.mod: cannot be opened (not a regular file)");
}

TEST_F(DemoRun, FifoInPlaceOfAFileIsRefusedWithoutWaitingForAWriter) {
    struct Case { const char* name; int status; const char* line; };
    const Case cases[] = {
        {"data/f", 67, "data/f: cannot be opened (not a regular file)"},
        {"galaxy.mod", 66, "galaxy.mod: cannot be opened (not a regular file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes kept = data.bytes(c.name);
        data.remove(c.name);
        ASSERT_EQ(mkfifo((fs::path(data.root()) / c.name).c_str(), 0600), 0);
        expectEnd(runDemo(), c.status, c.line);
        data.remove(c.name);
        data.write(c.name, kept);
    }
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

// Under a limit of two threads the sound keeps its thread and drawing takes the main one: the
// music is heard (SDL's disk driver writes what is played) and the demo goes on drawing, saying
// once that it draws with one thread. The limit binds a user of its own, the test process's id
// above 2^30, so that no other process counts against it; the dummy display takes no key, so the
// run is ended by a signal once a second of music has been played.
TEST(DemoUnderAProcessLimit, TwoThreadsPlayTheMusicAndDraw) {
    if (geteuid() != 0) GTEST_SKIP() << "a user of its own for the limit needs root";
    // The demo's user keeps the right to pass file permissions (which leaves the limit binding),
    // so that it writes its sound into the test's private folder.
    const std::string folder = makeTempDirectory();
    const std::string user = std::to_string((1u << 30) + static_cast<unsigned>(getpid()));
    // Waits for music (a sample that is not silence), then for a second more of it, and ends the
    // demo; the status is the demo's own where it ended first.
    const std::string script =
        "\"$@\" & demo=$!\n"
        "sound=\"$SDL_DISKAUDIOFILE\"\n"
        "until [ -n \"$(tr -d '\\0' 2>/dev/null < \"$sound\" | head -c 1)\" ] || ! kill -0 $demo 2>/dev/null; do sleep 0.1; done\n"
        "heard=$(stat -c %s \"$sound\" 2>/dev/null || echo 0)\n"
        "while kill -0 $demo 2>/dev/null && [ $(stat -c %s \"$sound\") -lt $((heard + 176400)) ]; do sleep 0.1; done\n"
        "kill -TERM $demo\n"
        "wait $demo 2>/dev/null\n";  // the status, without the shell's word for the signal
    ChildOptions options;
    options.directory = TUNNEL_RUN_DIR;
    options.setEnv = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", folder + "/sound.raw"}};
    const ChildResult run = runChild({"sh", "-c", script, "sh", "setpriv", "--reuid=" + user, "--regid=" + user,
                                      "--clear-groups", "--inh-caps=+dac_override", "--ambient-caps=+dac_override",
                                      "prlimit", "--nproc=2", TUNNELDEMO_PATH},
                                     options);
    std::error_code error;
    const uintmax_t written = fs::file_size(folder + "/sound.raw", error);
    const uintmax_t soundBytes = error ? 0 : written;
    removeTree(folder);
    EXPECT_TRUE(run.exited) << "the run did not end in time: " << run.err;
    EXPECT_EQ(run.status, 128 + SIGTERM) << "the demo ended on its own before a second of music: " << run.err;
    EXPECT_GE(soundBytes, 176400u) << "no second of sound was played";
    // SDL's disk driver announces itself; the demo's own output is the one line.
    std::istringstream lines(run.err);
    std::vector<std::string> own;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("CRITICAL: ", 0) != 0) own.push_back(line);
    ASSERT_EQ(own.size(), 1u) << run.err;
    EXPECT_EQ(own[0].rfind("drawing with one thread: no other thread could be started (", 0), 0u) << run.err;
}

// The demo command looks for a display before it installs or builds anything. Run from a copy
// whose build step only announces itself, it must refuse without a display and go on with one.
TEST(DemoCommand, RefusesBeforeBuildingWhenThereIsNoDisplay) {
    std::string root = makeTempDirectory();
    fs::create_directory(fs::path(root) / "scripts");
    fs::copy_file(fs::path(TUNNEL_SOURCE_DIR) / "scripts/demo", fs::path(root) / "scripts/demo");
    std::ofstream(fs::path(root) / "scripts/build") << "#!/bin/sh\necho building\nexit 3\n";
    fs::permissions(fs::path(root) / "scripts/build", fs::perms::owner_exec, fs::perm_options::add);

    struct Case { const char* name; const char* value; int status; };
    const Case cases[] = {
        {nullptr, nullptr, 1},
        {"DISPLAY", ":99", 3},
        {"WAYLAND_DISPLAY", "wayland-9", 3},
        {"SDL_VIDEODRIVER", "dummy", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "no display");
        ChildOptions options;
        options.directory = root;
        options.unsetEnv = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"};
        options.setEnv = {{"XDG_RUNTIME_DIR", root}};
        if (c.name != nullptr) options.setEnv.emplace_back(c.name, c.value);
        ChildResult run = runChild({"bash", "scripts/demo"}, options);
        if (c.status == 1) {
            expectEnd(run, 1, "no display to show the window on");
            EXPECT_EQ(run.out, "");
        } else {
            EXPECT_EQ(run.status, c.status) << run.err;
            EXPECT_EQ(run.out, "building\n");
        }
    }
    removeTree(root);
}

}  // namespace
