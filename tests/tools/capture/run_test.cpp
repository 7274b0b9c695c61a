// Whole captures over a small data set: repeatability, files agreeing with the log, the music's
// length, the demo's exit statuses for bad data, and the video through ffmpeg.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "capture_support.h"
#include "run/run.h"
#include "support/child_process.h"
#include "support/data_fixture.h"

namespace fs = std::filesystem;

namespace {

CaptureOptions quietRun(const DataFixture& data) {
    CaptureOptions options;
    options.runDir = data.root();
    options.quiet = true;
    return options;
}

std::string writeTickFile(const std::string& name, const std::vector<const char*>& lines) {
    std::string path = testing::TempDir() + name;
    std::ofstream file(path);
    for (const char* line : lines) file << line << '\n';
    return path;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::string text = readText(path);
    return {text.begin(), text.end()};
}

void requireFfmpeg();

// A capture started as a child, signalled once a file named with the given start appears with
// bytes in the folder (the log being written), then waited for.
struct StoppedRun {
    bool logged = false;
    bool exited = false;
    int status = -1;
    std::string err;
};

StoppedRun runUntilLogged(const std::vector<std::string>& command, const std::string& folder, const std::string& prefix,
                          int signal) {
    StoppedRun result;
    const std::string errPath = testing::TempDir() + "stopped_run.err";
    std::vector<char*> argv;
    std::vector<std::string> words = command;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_RDWR);
        if (err < 0 || null < 0) _exit(127);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Start-up takes a second or two; a slow machine gets a minute.
    for (int tries = 0; tries < 6000 && !result.logged; ++tries) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            std::error_code error;
            if (name.rfind(prefix, 0) == 0 && fs::file_size(entry.path(), error) > 0) result.logged = true;
        }
        if (!result.logged) usleep(10000);
    }
    ::kill(pid, result.logged ? signal : SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exited = WIFEXITED(status);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
    result.err = readText(errPath);
    return result;
}

// Whether any process runs with the folder in its command line.
bool processNaming(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string command = readText(entry.path().string() + "/cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        if (command.find(folder) != std::string::npos) return true;
    }
    return false;
}

TEST(CaptureRun, ASecondRunGivesTheSameLog) {
    DataFixture data;
    // Uneven frame times, a stalled frame and a long one, through the title parts and beyond.
    std::vector<const char*> lines = {"0"};
    const char* pattern[] = {"0.8", "1.3", "5", "0", "2.7", "0.05", "17"};
    for (int i = 0; i < 420; ++i) lines.push_back(pattern[i % 7]);
    CaptureOptions options = quietRun(data);
    options.tickFile = writeTickFile("uneven_ticks.txt", lines);
    options.logPath = testing::TempDir() + "uneven_first.tsv";
    ASSERT_EQ(captureInProcess(options), 0);
    options.logPath = testing::TempDir() + "uneven_second.tsv";
    ASSERT_EQ(captureInProcess(options), 0);

    std::string first = readText(testing::TempDir() + "uneven_first.tsv");
    std::vector<LogLine> log = readLog(testing::TempDir() + "uneven_first.tsv");
    ASSERT_EQ(log.size(), lines.size());
    EXPECT_EQ(first, readText(options.logPath));
    EXPECT_GT(log.back().partNumber, 0.0) << "the run should get past the title parts";
}

TEST(CaptureRun, PictureFilesAreTheLoggedFramesEveryKth) {
    DataFixture data;
    const std::string raw = freshDirectory("every_raw");
    const std::string png = freshDirectory("every_png");
    CaptureOptions options = quietRun(data);
    options.frames = 120;
    options.every = 7;
    options.rawDir = raw;
    options.pngDir = png;
    options.scale = 2;
    options.logPath = testing::TempDir() + "every.tsv";
    ASSERT_EQ(captureInProcess(options), 0);

    std::vector<LogLine> log = readLog(options.logPath);
    ASSERT_EQ(log.size(), 120u);
    EXPECT_EQ(log[0].frameTicks, 0.0);
    EXPECT_EQ(log[1].frameTicks, 1.0);
    for (const LogLine& line : log) {
        std::string rawPath = raw + "/" + frameFileName(line.frame, "rgb565");
        std::string pngPath = png + "/" + frameFileName(line.frame, "png");
        if (line.frame % 7 != 0) {
            EXPECT_FALSE(fs::exists(rawPath)) << rawPath;
            EXPECT_FALSE(fs::exists(pngPath)) << pngPath;
            continue;
        }
        std::vector<uint8_t> bytes = readBytes(rawPath);
        ASSERT_EQ(bytes.size(), chunkyBufferBytes) << rawPath;
        EXPECT_EQ(fnv1a64(bytes.data(), bytes.size()), line.hash) << "frame " << line.frame;
        ASSERT_TRUE(fs::exists(pngPath)) << pngPath;
    }

    // The last written picture, decoded, is the raw frame widened and doubled.
    std::vector<uint8_t> bytes = readBytes(raw + "/" + frameFileName(119, "rgb565"));
    std::vector<uint16_t> pixels(screenPixels);
    for (int i = 0; i < screenPixels; ++i) pixels[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    std::vector<uint8_t> expected(640 * 400 * 3);
    expandToRgb8(pixels.data(), 2, expected.data());
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (png + "/" + frameFileName(119, "png")).c_str()));
    image.format = PNG_FORMAT_RGB;
    ASSERT_EQ(PNG_IMAGE_SIZE(image), expected.size());
    std::vector<uint8_t> decoded(expected.size());
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr));
    EXPECT_TRUE(decoded == expected);
}

TEST(CaptureRun, TheMusicLastsUntilTheNextFrameWouldBeDrawn) {
    DataFixture data;
    const std::string shortFile = writeTickFile("music_ticks.txt", {"0", "3", "0", "2.5"});
    struct Case {
        int64_t frames;          // -1: the tick file's length
        const char* tickFile;
        uint64_t sampleFrames;   // 44.1 a millisecond
    };
    const Case cases[] = {
        {100, nullptr, 88200},          // 100 frames of 20 ms
        {3, shortFile.c_str(), 4851},   // 3 + 0 ticks, then the next frame's 2.5: 110 ms
        {-1, shortFile.c_str(), 7056},  // 5.5 ticks, the last frame again for 2.5: 160 ms
    };
    for (const Case& c : cases) {
        CaptureOptions options = quietRun(data);
        options.frames = c.frames;
        if (c.tickFile != nullptr) options.tickFile = c.tickFile;
        options.wavPath = testing::TempDir() + "music_length.wav";
        ASSERT_EQ(captureInProcess(options), 0);
        std::vector<uint8_t> wav = readBytes(options.wavPath);
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav.size() - 44, c.sampleFrames * 4) << c.frames;
    }
}

// A loop set this processor cannot run is refused as a bad command line before start-up, and
// nothing is written. On a processor that runs every set the capture runs on emulated ones that
// lack a set (qemu's Haswell has AVX2 but not AVX-512, its Nehalem neither), where the check of
// the processor itself is what refuses.
TEST(CaptureRun, ALoopSetTheProcessorLacksIsRefused) {
    const LoopSet* lacking = std::find_if(std::begin(everyLoopSet), std::end(everyLoopSet),
                                          [](LoopSet set) { return !processorRuns(set); });
#if !TUNNEL_X86_LOOPS
    // A build for another processor runs every set it has; the x86 sets are the ones it lacks.
    static constexpr LoopSet x86Set = LoopSet::avx2;
    if (lacking == std::end(everyLoopSet)) lacking = &x86Set;
#endif
    if (lacking != std::end(everyLoopSet)) {
        DataFixture data;
        CaptureOptions options = quietRun(data);
        options.frames = 5;
        options.loops = *lacking;
        options.loopsGiven = true;
        options.logPath = testing::TempDir() + "lacking_loops.tsv";
        fs::remove(options.logPath);
        EXPECT_EQ(captureInProcess(options), captureExitUsage) << loopSetName(*lacking);
        EXPECT_FALSE(fs::exists(options.logPath));
        return;
    }
#if TUNNEL_SANITIZE
    GTEST_SKIP() << "the sanitizers' shadow memory cannot be laid out under qemu: the native suite runs this";
#endif
    struct Case {
        const char* model;
        LoopSet lacks;
    };
    for (const Case c : {Case{"Haswell", LoopSet::avx512}, Case{"Nehalem", LoopSet::avx2}}) {
        SCOPED_TRACE(c.model);
        const std::string log = testing::TempDir() + "lacking_loops_" + c.model + ".tsv";
        ChildOptions emulated;
        emulated.directory = TUNNEL_RUN_DIR;
        const ChildResult run = runChild({"qemu-x86_64", "-cpu", c.model, std::string(TUNNEL_RUN_DIR) + "/tunnel-capture",
                                          "--quiet", "--frames", "5", "--loops", loopSetName(c.lacks), "--log", log},
                                         emulated);
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, captureExitUsage) << run.err;
        EXPECT_NE(run.err.find(std::string("this processor cannot run the ") + loopSetName(c.lacks)), std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(log));
    }
}

TEST(CaptureRun, OutputsThatCannotBeWrittenFailBeforeTheFirstFrame) {
    DataFixture data;
    const std::string missing = testing::TempDir() + "no_such_parent/";
    const std::string log = testing::TempDir() + "unwritable_outputs.tsv";
    const std::string folders = freshDirectory("unwritable_outputs");
    struct Case {
        const char* name;
        void (*aim)(CaptureOptions&, const std::string&);
    };
    const Case cases[] = {
        {"log", [](CaptureOptions& o, const std::string& m) { o.logPath = m + "log.tsv"; }},
        {"raw", [](CaptureOptions& o, const std::string& m) { o.rawDir = m + "raw"; }},
        {"png", [](CaptureOptions& o, const std::string& m) { o.pngDir = m + "png"; }},
        {"wav", [](CaptureOptions& o, const std::string& m) { o.wavPath = m + "music.wav"; }},
    };
    for (const Case& c : cases) {
        CaptureOptions options = quietRun(data);
        options.frames = 5;
        if (std::string(c.name) != "log") options.logPath = log;
        // Picture folders made before the failing output are removed again, being empty.
        if (std::string(c.name) != "raw") options.rawDir = folders + "/raw";
        if (std::string(c.name) != "png") options.pngDir = folders + "/png";
        fs::remove(log);
        c.aim(options, missing);
        EXPECT_EQ(captureInProcess(options), captureExitOutput) << c.name;
        if (std::string(c.name) != "log") {
            EXPECT_EQ(readText(log), "") << c.name << ": frames were run";
        }
        EXPECT_TRUE(fs::is_empty(folders)) << c.name << ": left the folders it made";
    }
}

// The user's files in a folder, and what a failed or stopped run must leave there: the same names
// with the same bytes.
struct UsersFiles {
    std::string folder;
    std::vector<std::pair<std::string, std::string>> kept;  // name, bytes

    explicit UsersFiles(const std::string& name) : folder(freshDirectory(name)) {
        fs::create_directory(folder + "/raw");
        fs::create_directory(folder + "/png");
        for (const char* file : {"old.tsv", "old.wav", "old.mp4", "raw/frame_000000.rgb565", "png/frame_000000.png"})
            add(file, std::string("last week's ") + file);
    }
    void add(const std::string& name, const std::string& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
        kept.emplace_back(name, bytes);
    }
    std::string path(const std::string& name) const { return folder + "/" + name; }
    // Every file as it was, and nothing else, however deep.
    void expectUntouched(const std::string& context) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (!entry.is_directory()) names.push_back(entry.path().lexically_relative(folder).string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected;
        for (const auto& [name, bytes] : kept) {
            expected.push_back(name);
            if (fs::is_regular_file(path(name))) {
                EXPECT_EQ(readText(path(name)), bytes) << context << ": " << name;
            }
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << context;
    }
};

std::vector<std::string> captureCommand(const DataFixture& data, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {std::string(TUNNEL_RUN_DIR) + "/tunnel-capture", "--quiet", "--dir", data.root()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// A file-size limit makes a write fail: the run ends with one line naming the file and the
// system's reason, status 3, and every file of the user's as it was, whichever output fails.
TEST(CaptureRun, AWriteThatFailsKeepsTheUsersFilesWhole) {
    DataFixture data;
    UsersFiles files("size_limit");
    struct Case {
        const char* failing;
        int64_t sizeLimit;
        std::vector<std::string> arguments;  // the failing output, with others that are fine
    };
    const Case cases[] = {
        {"old.tsv", 2000, {"--frames", "200", "--log", files.path("old.tsv")}},
        {"frame_000000.rgb565", 100000, {"--frames", "3", "--raw", files.path("raw"), "--log", files.path("old.tsv")}},
        // A picture four times as wide and high is some kilobytes even when it is all one colour.
        {"frame_000000.png", 1000, {"--frames", "3", "--png", files.path("png"), "--scale", "4", "--log", files.path("old.tsv")}},
        {"old.wav", 30000, {"--frames", "300", "--wav", files.path("old.wav"), "--log", files.path("old.tsv")}},
        // The music, pictures or video made for --video: which of them meets the limit first varies.
        {nullptr, 30000, {"--frames", "100", "--video", files.path("old.mp4"), "--log", files.path("old.tsv")}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> command = {"prlimit", "--fsize=" + std::to_string(c.sizeLimit)};
        for (const std::string& word : captureCommand(data, c.arguments)) command.push_back(word);
        const ChildResult run = runChild(command, {});
        const std::string failing = c.failing ? c.failing : "the video";
        EXPECT_TRUE(run.exited) << failing << ": ended by signal " << run.status;
        EXPECT_EQ(run.status, captureExitOutput) << failing << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        if (c.failing) {
            EXPECT_NE(run.err.find(failing + ": cannot be written: File too large"), std::string::npos) << run.err;
        }
        files.expectUntouched(failing);
    }
}

// SIGINT or SIGTERM during a run: ffmpeg stopped, everything the run made removed, the user's
// files as they were, and the status 128 + the signal.
TEST(CaptureRun, ASignalStopsTheRunAndRemovesWhatItMade) {
    DataFixture data;
    requireFfmpeg();
    struct Case {
        int signal;
        std::vector<std::string> outputs;
    };
    UsersFiles files("stopped");
    const Case cases[] = {
        {SIGINT, {"--raw", files.path("raw"), "--png", files.path("png"), "--wav", files.path("old.wav")}},
        {SIGTERM, {"--video", files.path("old.mp4")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        // Frames without end, until the signal comes once the log is being written.
        std::vector<std::string> arguments = {"--ticks", "0", "--frames", "2000000000", "--log", files.path("old.tsv")};
        arguments.insert(arguments.end(), c.outputs.begin(), c.outputs.end());
        const StoppedRun run = runUntilLogged(captureCommand(data, arguments), files.folder, "old.tsv.", c.signal);
        ASSERT_TRUE(run.logged) << "the run never wrote its log: " << run.err;
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, 128 + c.signal) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(processNaming(files.folder)) << "a program still runs on the folder's files";
        files.expectUntouched(strsignal(c.signal));
    }
}

// Paths that are not regular files, and two outputs naming one file, are refused before
// start-up, and nothing the user has is touched.
TEST(CaptureRun, OutputsInTheWayOrNamedTwiceAreRefusedBeforeStartUp) {
    DataFixture data;
    UsersFiles files("in_the_way");
    fs::create_symlink(files.path("old.tsv"), files.path("link"));
    fs::create_directory(files.path("folder"));
    ASSERT_EQ(mkfifo(files.path("fifo").c_str(), 0600), 0);
    fs::create_directory(files.path("raw/frame_000001.rgb565"));
    files.kept.emplace_back("link", readText(files.path("old.tsv")));
    files.kept.emplace_back("fifo", "");
    struct Case {
        void (*aim)(CaptureOptions&, const UsersFiles&);
        const char* said;
    };
    const Case cases[] = {
        {[](CaptureOptions& o, const UsersFiles& f) { o.logPath = f.path("link"); }, "link: is a symbolic link"},
        {[](CaptureOptions& o, const UsersFiles& f) { o.wavPath = f.path("link"); }, "link: is a symbolic link"},
        {[](CaptureOptions& o, const UsersFiles& f) { o.logPath = f.path("folder"); }, "folder: is not a regular file"},
        {[](CaptureOptions& o, const UsersFiles& f) { o.wavPath = f.path("fifo"); }, "fifo: is not a regular file"},
        {[](CaptureOptions& o, const UsersFiles& f) { o.rawDir = f.path("raw"); }, "frame_000001.rgb565: is not a regular file"},
        {[](CaptureOptions& o, const UsersFiles& f) { o.logPath = o.wavPath = f.path("old.tsv"); }, "named by both --log and --wav"},
        {[](CaptureOptions& o, const UsersFiles& f) {
             o.logPath = f.path("old.tsv");
             o.videoPath = f.path("folder/../old.tsv");
         }, "named by both --log and --video"},
    };
    for (const Case& c : cases) {
        CaptureOptions options = quietRun(data);
        options.frames = 5;
        c.aim(options, files);
        testing::internal::CaptureStderr();
        EXPECT_EQ(captureInProcess(options), captureExitOutput) << c.said;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
    files.expectUntouched("refused");
}

TEST(CaptureRunDeathTest, BadDataEndsWithTheDemosStatus) {
    DataFixture data;
    CaptureOptions options = quietRun(data);
    data.resize("data/f", 489);
    EXPECT_EXIT(std::exit(captureInProcess(options)), testing::ExitedWithCode(exitFile), "data/f");

    DataFixture silent;
    silent.remove("galaxy.mod");
    EXPECT_EXIT(std::exit(captureInProcess(quietRun(silent))), testing::ExitedWithCode(exitMemory), "galaxy.mod");

    DataFixture noise;
    noise.write("galaxy.mod", Bytes(4000, 0x55));
    EXPECT_EXIT(std::exit(captureInProcess(quietRun(noise))), testing::ExitedWithCode(exitMemory), "galaxy.mod");
}

// A process that may make no thread draws on its own thread alone: the frames of one worker, one
// line on standard error saying so, and status 0.
TEST(CaptureRun, WithoutThreadsTheRunDrawsWithOneAndEndsWell) {
    const std::string folder = freshDirectory("one_process");
    CaptureOptions one;
    one.runDir = TUNNEL_RUN_DIR;
    one.quiet = true;
    one.ticks = 5.0f;
    one.workers = 1;
    one.logPath = folder + "/one.tsv";
    ASSERT_EQ(captureInProcess(one), 0);

    ChildOptions limited;
    limited.directory = TUNNEL_RUN_DIR;
    limited.oneProcess = true;
    limited.timeoutSeconds = 100;
#if TUNNEL_SANITIZE
    // The leak check at exit runs on a thread of its own, which this process may not make.
    limited.setEnv = {{"ASAN_OPTIONS", "detect_leaks=0"}};
#endif
    const ChildResult run =
        runChild({std::string(TUNNEL_RUN_DIR) + "/tunnel-capture", "--quiet", "--ticks", "5", "--workers", "4",
                  "--log", folder + "/limited.tsv"},
                 limited);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.rfind("tunnel-capture: drawing with one thread: no other thread could be started (", 0), 0u)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(readText(folder + "/limited.tsv"), readText(one.logPath));
}

TEST(CaptureRunDeathTest, VideoWithoutFfmpegNamesTheProgramBeforeAnyFrame) {
    DataFixture data;
    CaptureOptions options = quietRun(data);
    options.frames = 10;
    options.videoPath = testing::TempDir() + "no_ffmpeg.mp4";
    options.logPath = testing::TempDir() + "no_ffmpeg.tsv";
    const std::string emptyPath = freshDirectory("path_without_ffmpeg");
    EXPECT_EXIT(
        {
            setenv("PATH", emptyPath.c_str(), 1);
            std::exit(captureInProcess(options));
        },
        testing::ExitedWithCode(captureExitOutput), "\"ffmpeg\" \\(Debian package ffmpeg\\)");
    EXPECT_FALSE(fs::exists(options.videoPath));
}

// Reads one value that ffprobe prints for a stream of the file.
std::string probe(const std::string& file, const char* stream, const char* entry, bool countFrames) {
    std::string command = "ffprobe -v error -select_streams " + std::string(stream) +
                          (countFrames ? " -count_frames" : "") + " -show_entries stream=" + entry +
                          " -of default=noprint_wrappers=1:nokey=1 '" + file + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    char text[128] = {};
    if (std::fgets(text, sizeof text, pipe) == nullptr) text[0] = '\0';
    pclose(pipe);
    std::string value = text;
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value;
}

// Every entry of a folder, by name.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void requireFfmpeg() {
    ASSERT_FALSE(findOnPath("ffmpeg").empty() || findOnPath("ffprobe").empty())
        << "ffmpeg is not installed: scripts/install-deps all installs it";
}

TEST(CaptureVideo, PicturesAndMusicCoverTheSameVirtualTime) {
    DataFixture data;
    requireFfmpeg();
    // 4 frames a tick, then a stall of 40 ticks, then 2 ticks a frame: 0.25*80 + 40 + 2*39 = 138
    // ticks, and the last frame again for 2 ticks: 140 ticks, 2.8 s, 140 video frames.
    std::vector<const char*> lines = {"0"};
    for (int i = 0; i < 80; ++i) lines.push_back("0.25");
    lines.push_back("40");
    for (int i = 0; i < 39; ++i) lines.push_back("2");
    CaptureOptions options = quietRun(data);
    options.tickFile = writeTickFile("video_ticks.txt", lines);
    const std::string folder = freshDirectory("video");
    options.videoPath = folder + "/uneven.mp4";
    // Files of the user's beside the video, with names a writer might pick for its own.
    std::ofstream(options.videoPath + ".pictures.mkv") << "mine";
    std::ofstream(options.videoPath + ".music.wav") << "mine too";
    ASSERT_EQ(captureInProcess(options), 0);

    EXPECT_EQ(probe(options.videoPath, "v:0", "nb_read_frames", true), "140");
    EXPECT_EQ(probe(options.videoPath, "v:0", "width", false), "320");
    double audioSeconds = std::atof(probe(options.videoPath, "a:0", "duration", false).c_str());
    EXPECT_NEAR(audioSeconds, 2.8, 0.05);
    EXPECT_EQ(readText(options.videoPath + ".pictures.mkv"), "mine");
    EXPECT_EQ(readText(options.videoPath + ".music.wav"), "mine too");
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"uneven.mp4", "uneven.mp4.music.wav", "uneven.mp4.pictures.mkv"}));
}

// A failed run touches nothing it did not make: an existing video stays whole when a later
// output fails, and a path that is not a regular file is refused before the data is loaded.
TEST(CaptureVideo, AFailedRunLeavesTheUsersFilesAsTheyWere) {
    DataFixture data;
    requireFfmpeg();
    const std::string folder = freshDirectory("video_kept");
    const std::string movie = folder + "/movie.mp4";
    std::ofstream(movie) << "last week's capture";
    CaptureOptions options = quietRun(data);
    options.frames = 5;
    options.videoPath = movie;
    options.wavPath = "/dev/full";
    EXPECT_EQ(captureInProcess(options), captureExitOutput);
    EXPECT_EQ(readText(movie), "last week's capture");
    EXPECT_EQ(entries(folder), std::vector<std::string>{"movie.mp4"});

    std::ofstream(folder + "/victim.mp4") << "kept";
    fs::create_symlink(folder + "/victim.mp4", folder + "/link.mp4");
    fs::create_directory(folder + "/folder.mp4");
    ASSERT_EQ(mkfifo((folder + "/fifo.mp4").c_str(), 0600), 0);
    const std::string log = folder + "/refused.tsv";
    for (const char* name : {"link.mp4", "folder.mp4", "fifo.mp4"}) {
        CaptureOptions refused = quietRun(data);
        refused.frames = 5;
        refused.logPath = log;
        refused.videoPath = folder + "/" + name;
        EXPECT_EQ(captureInProcess(refused), captureExitOutput) << name;
        EXPECT_FALSE(fs::exists(log)) << name << ": the run was started";
    }
    EXPECT_EQ(readText(folder + "/victim.mp4"), "kept");

    // A name whose kind of file ffmpeg cannot write with music is refused before the first frame.
    CaptureOptions text = quietRun(data);
    text.frames = 5;
    text.videoPath = folder + "/movie.txt";
    testing::internal::CaptureStderr();
    EXPECT_EQ(captureInProcess(text), captureExitOutput);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(text.videoPath + ": cannot be written as a video with music"), std::string::npos) << said;
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"fifo.mp4", "folder.mp4", "link.mp4", "movie.mp4", "victim.mp4"}));
}

// Under a small limit of open files ffmpeg fails at some step (at one limit, after writing the
// whole video, when it cannot open the file again to move its index, and still with status 0).
// From the smallest limit up to the first that makes the video, every run ends with one line,
// the old video whole and nothing left beside it; or with the new video in its place.
TEST(CaptureVideo, TooFewOpenFilesEndWithOneLineAndKeepTheOldVideo) {
#if TUNNEL_SANITIZE
    GTEST_SKIP() << "the sanitizers check memory through files of their own (a pipe), so a process short of "
                    "them reports faults it does not have: the native suite runs this";
#endif
    DataFixture data;
    requireFfmpeg();
    const std::string folder = freshDirectory("few_open_files");
    const std::string movie = folder + "/movie.mp4";
    bool videoFailed = false;  // a run that failed while making the video, not before
    bool made = false;
    for (int limit = 3; limit <= 64 && !made; ++limit) {
        SCOPED_TRACE("at most " + std::to_string(limit) + " open files");
        std::ofstream(movie) << "last week's capture";
        std::vector<std::string> command = {"prlimit", "--nofile=" + std::to_string(limit)};
        for (const std::string& word : captureCommand(data, {"--frames", "5", "--video", movie})) command.push_back(word);
        const ChildResult run = runChild(command, {});
        ASSERT_TRUE(run.exited) << "ended by signal " << run.status << ": " << run.err;
        EXPECT_EQ(entries(folder), std::vector<std::string>{"movie.mp4"});
        if (run.status == 0) {
            made = true;
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(probe(movie, "v:0", "codec_type", false), "video");
            EXPECT_EQ(probe(movie, "a:0", "codec_type", false), "audio");
            continue;
        }
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(readText(movie), "last week's capture");
        if (run.err.find(movie + ": ") != std::string::npos) videoFailed = true;
    }
    EXPECT_TRUE(made) << "no limit up to 64 open files let the video be made";
    EXPECT_TRUE(videoFailed) << "no limit made the video's making fail";
}

}  // namespace
