// Every data file and the module damaged in each way a disk can hold them: the demo refuses the
// file with its status and one line naming it, or starts; it never hangs or crashes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/child_process.h"
#include "support/data_fixture.h"

namespace {

namespace fs = std::filesystem;

enum class Damage { missing, empty, oneByteShort, half, directory, fifo, linkToDevZero, oversized };

const char* damageName(Damage damage) {
    switch (damage) {
        case Damage::missing: return "missing";
        case Damage::empty: return "empty";
        case Damage::oneByteShort: return "oneByteShort";
        case Damage::half: return "half";
        case Damage::directory: return "directory";
        case Damage::fifo: return "fifo";
        case Damage::linkToDevZero: return "linkToDevZero";
        case Damage::oversized: return "oversized";
    }
    return "?";
}

void PrintTo(Damage damage, std::ostream* out) { *out << damageName(damage); }

// Files are read by one of four rules, and the module by the sound library.
enum class Family {
    fixedSize,     // exactly its own bytes are read: shorter is refused, longer starts
    triangleData,  // "data/3ddataNN": any size but the right one takes the default records
    wholeFile,     // objects and numbered animation files: parsed whole, at most 64 MiB
    module,        // "galaxy.mod": loaded by the sound library once the window is open
};

Family familyOf(const std::string& name) {
    if (name == "galaxy.mod") return Family::module;
    if (name.rfind("data/3ddata", 0) == 0) return Family::triangleData;
    if (name.rfind("data/3dobjekt", 0) == 0) return Family::wholeFile;
    if (name.rfind("data/3danim", 0) == 0 && name.size() > std::string("data/3danim").size()) return Family::wholeFile;
    return Family::fixedSize;
}

// Whether the demo is expected to start with the file damaged so.
bool starts(const std::string& name, Damage damage) {
    // Not a regular file, or no file at all, is refused whatever it stands for.
    if (damage == Damage::missing || damage == Damage::directory || damage == Damage::fifo ||
        damage == Damage::linkToDevZero)
        return false;
    switch (familyOf(name)) {
        case Family::fixedSize: return damage == Damage::oversized;
        case Family::triangleData: return true;
        case Family::wholeFile:
            // Object 4 ends with surface chunks the reader skips: cutting its last byte leaves
            // every chunk it uses whole.
            return name == "data/3dobjekt05.lwob" && damage == Damage::oneByteShort;
        case Family::module:
            // The sound library plays a module whose last sample is cut short; cut in half, its
            // patterns are incomplete and it is refused.
            return damage == Damage::oneByteShort;
    }
    return false;
}

constexpr uintmax_t oversizedBytes = uintmax_t(100) << 20;

void damage(DataFixture& data, const std::string& name, Damage how) {
    const fs::path path = fs::path(data.root()) / name;
    const Bytes kept = data.bytes(name);
    switch (how) {
        case Damage::missing: data.remove(name); break;
        case Damage::empty: data.write(name, {}); break;
        case Damage::oneByteShort: data.resize(name, kept.size() - 1); break;
        case Damage::half: data.resize(name, kept.size() / 2); break;
        case Damage::directory: data.remove(name); fs::create_directory(path); break;
        case Damage::fifo: data.remove(name); ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
        case Damage::linkToDevZero: data.remove(name); fs::create_symlink("/dev/zero", path); break;
        case Damage::oversized: fs::resize_file(path, oversizedBytes); break;  // sparse: costs no disk
    }
}

void repair(DataFixture& data, const std::string& name, const Bytes& kept) {
    fs::remove(fs::path(data.root()) / name);
    data.write(name, kept);
}

class DamagedFile : public testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, IsRefusedWithItsStatusAndOneLineNamingItOrTheDemoStarts) {
    const Damage how = GetParam();
    DataFixture data;
    for (const std::string& name : data.names()) {
        SCOPED_TRACE(name + " " + damageName(how));
        const bool module = familyOf(name) == Family::module;
        const bool expectStart = starts(name, how);
        ChildOptions options;
        options.directory = data.root();
        options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
        // Data files are all read before the window opens: with a display that cannot open, a
        // demo that accepts them ends with 1 at once. The module is loaded after the window
        // opens: a demo that accepts it plays until it is stopped.
        options.setEnv = {{"SDL_VIDEODRIVER", module ? "dummy" : "no-such-driver"}, {"SDL_AUDIODRIVER", "dummy"}};
        options.timeoutSeconds = module && expectStart ? 3 : 60;

        const Bytes kept = data.bytes(name);
        damage(data, name, how);
        ChildResult run = runChild({TUNNELDEMO_PATH}, options);
        repair(data, name, kept);

        if (module && expectStart) {
            EXPECT_FALSE(run.exited) << "ended with " << run.status << ": " << run.err;
            EXPECT_EQ(run.err, "");
            continue;
        }
        ASSERT_TRUE(run.exited) << "hung or crashed (" << run.status << "): " << run.err;
        const int status = expectStart ? 1 : module ? 66 : 67;
        EXPECT_EQ(run.status, status) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
        if (!expectStart) {
            EXPECT_EQ(run.err.rfind(name + ":", 0), 0u) << "does not name the file: " << run.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFile, DamagedFile,
                         testing::Values(Damage::missing, Damage::empty, Damage::oneByteShort, Damage::half,
                                         Damage::directory, Damage::fifo, Damage::linkToDevZero,
                                         Damage::oversized),
                         [](const testing::TestParamInfo<Damage>& info) { return std::string(damageName(info.param)); });

}  // namespace
