// Video files through the ffmpeg program: pictures down a pipe, then the music joined to them.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run/run.h"
#include "tools/capture/capture.h"
#include "tools/common/safe_write.h"

extern char** environ;

namespace {

const char* const ffmpegProgram = "ffmpeg";
const char* const ffprobeProgram = "ffprobe";

std::string missingFfmpegText(const char* program) {
    return std::string("--video needs the program \"") + program +
           "\" (Debian package ffmpeg), which was not found on PATH";
}

// Starts the program args[0] with args; its standard output and error go to the file outputPath
// (read back to tell what went wrong). With inputPipe, *inputPipe receives the write end of a
// pipe to its standard input; otherwise its standard input is /dev/null.
bool spawn(const std::vector<std::string>& args, const std::string& outputPath, int* inputPipe, int& pid,
           std::string& why) {
    std::string program = findOnPath(args[0].c_str());
    if (program.empty()) {
        why = missingFfmpegText(args[0].c_str());
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int fds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputPipe != nullptr) {
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            why = std::string("cannot create a pipe to ffmpeg: ") + std::strerror(errno);
            posix_spawn_file_actions_destroy(&actions);
            return false;
        }
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    pid_t child = -1;
    int result = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (inputPipe != nullptr) ::close(fds[0]);
    if (result != 0) {
        if (inputPipe != nullptr) ::close(fds[1]);
        why = "cannot start " + program + ": " + std::strerror(result);
        return false;
    }
    pid = child;
    if (inputPipe != nullptr) *inputPipe = fds[1];
    return true;
}

// The first line a program wrote to its output file, if any.
std::string firstLine(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    std::getline(file, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// Waits for the child; a stop asked for by a signal stops it. Success is an exit status of 0 and,
// unless its output is the answer asked for, nothing written: ffmpeg at "-loglevel error" says
// nothing unless something failed (a trailer it could not write ends with status 0, and the file
// is unplayable).
bool waitFor(int pid, const char* program, const std::string& outputPath, const char* step, std::string& why,
             bool outputIsAnswer = false) {
    int status = 0;
    bool stopping = false;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            why = std::string("lost ") + program + " while " + step + ": " + std::strerror(errno);
            return false;
        }
        if (captureStopSignal != 0 && !stopping) {
            ::kill(pid, SIGTERM);
            stopping = true;
        }
    }
    const std::string said = firstLine(outputPath);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && (said.empty() || outputIsAnswer)) return true;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        why = std::string(program) + " reported an error while " + step;
    else if (WIFEXITED(status))
        why = std::string(program) + " failed while " + step + " (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    else
        why = std::string(program) + " was ended by a signal while " + step;
    if (!said.empty()) why += ": " + said;
    return false;
}

}  // namespace

std::string findOnPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

bool videoEncoderAvailable(std::string& why) {
    for (const char* program : {ffmpegProgram, ffprobeProgram}) {
        if (findOnPath(program).empty()) {
            why = missingFfmpegText(program);
            return false;
        }
    }
    return true;
}

namespace {

// The files the private folder holds, by their fixed names.
std::string picturesPath(const VideoEncoder& video) { return video.workDir + "/pictures.mkv"; }
std::string encoderOutputPath(const VideoEncoder& video) { return video.workDir + "/ffmpeg-encode.txt"; }
std::string stepOutputPath(const VideoEncoder& video) { return video.workDir + "/ffmpeg-step.txt"; }

// A file in the private folder with the output's extension, from which ffmpeg picks the container.
std::string withOutputExtension(const VideoEncoder& video, const char* name) {
    std::string file = video.outputPath.substr(video.outputPath.rfind('/') + 1);
    size_t dot = file.rfind('.');
    return video.workDir + "/" + name + (dot == std::string::npos || dot == 0 ? "" : file.substr(dot));
}
std::string joinedPath(const VideoEncoder& video) { return withOutputExtension(video, "video"); }

// A failure of the video's making, naming the user's file.
bool videoFailed(const VideoEncoder& video, std::string& why) {
    why = video.outputPath + ": cannot be written: " + why;
    return false;
}

// Removes the private folder, which this run made, with everything in it.
void removeWorkDir(VideoEncoder& video) {
    if (video.workDir.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(video.workDir, ignored);
    video.workDir.clear();
}

// Runs one ffmpeg or ffprobe step to its end; its output is kept in the private folder.
bool runStep(const VideoEncoder& video, const std::vector<std::string>& args, const char* step, std::string& why,
             bool outputIsAnswer = false) {
    ::unlink(stepOutputPath(video).c_str());
    int pid = -1;
    return spawn(args, stepOutputPath(video), nullptr, pid, why) &&
           waitFor(pid, args[0].c_str(), stepOutputPath(video), step, why, outputIsAnswer);
}

// Whether ffmpeg can write the output's kind of file: a tenth of a second of black with silence,
// encoded as the video will be, before the first frame is drawn.
bool containerWorks(const VideoEncoder& video, std::string& why) {
    const std::string trial = withOutputExtension(video, "trial");
    std::vector<std::string> args = {
        ffmpegProgram, "-hide_banner", "-loglevel", "error", "-nostats", "-nostdin", "-y",
        "-f", "lavfi", "-i", "color=c=black:s=64x40:r=50:d=0.1", "-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo",
        "-t", "0.1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", trial};
    if (runStep(video, args, "trying the kind of file", why)) return true;
    why = video.outputPath + ": cannot be written as a video with music (the name's extension picks the kind, "
          "such as .mp4 or .mkv): " + why;
    return false;
}

// Whether the joined file reads back as a video with a picture and a sound stream.
bool playable(const VideoEncoder& video, std::string& why) {
    std::vector<std::string> args = {ffprobeProgram, "-v", "error", "-show_entries", "stream=codec_type",
                                     "-of", "csv=p=0", joinedPath(video)};
    if (!runStep(video, args, "checking the video", why, true)) return videoFailed(video, why);
    std::ifstream listed(stepOutputPath(video));
    std::string kinds((std::istreambuf_iterator<char>(listed)), std::istreambuf_iterator<char>());
    if (kinds.find("video") != std::string::npos && kinds.find("audio") != std::string::npos) return true;
    why = video.outputPath + ": the finished video does not read back with pictures and music";
    return false;
}

}  // namespace

std::string videoMusicPath(const VideoEncoder& video) { return video.workDir + "/music.wav"; }

bool startVideo(VideoEncoder& video, const std::string& outputPath, int scale, std::string& why) {
    if (!videoEncoderAvailable(why)) return false;
    video.outputPath = outputPath;
    size_t slash = outputPath.rfind('/');
    std::string workDir = (slash == std::string::npos ? std::string(".") : outputPath.substr(0, slash)) +
                          "/.tunnel-capture-XXXXXX";
    if (::mkdtemp(workDir.data()) == nullptr) {
        why = outputPath + ": cannot be written: no working folder beside it: " + std::strerror(errno);
        return false;
    }
    video.workDir = workDir;
    video.scale = scale;
    if (!containerWorks(video, why)) {
        removeWorkDir(video);
        return false;
    }
    video.bytes.resize(chunkyBufferBytes);

    // Nearest-neighbour scaling keeps the pixels square and sharp; the colour matrix is stated
    // so that players convert back to the same RGB.
    std::string filter = "scale=iw*" + std::to_string(scale) + ":ih*" + std::to_string(scale) +
                         ":flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p";
    std::vector<std::string> args = {
        ffmpegProgram, "-hide_banner", "-loglevel", "error", "-nostats", "-y",
        "-f", "rawvideo", "-pixel_format", "rgb565le", "-video_size", "320x200",
        "-framerate", std::to_string(videoFramesPerSecond), "-i", "pipe:0",
        "-vf", filter, "-c:v", "libx264", "-preset", "medium", "-crf", "18",
        "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
        "-color_range", "tv", "-f", "matroska", picturesPath(video)};

    // A failing ffmpeg must show up as a write error, not end this process.
    std::signal(SIGPIPE, SIG_IGN);
    if (spawn(args, encoderOutputPath(video), &video.pipe, video.pid, why)) return true;
    removeWorkDir(video);
    return videoFailed(video, why);
}

bool sendVideoFrames(VideoEncoder& video, const uint16_t* pixels, int64_t count, std::string& why) {
    if (count <= 0) return true;
    toLittleEndianBytes(pixels, video.bytes.data());
    for (int64_t i = 0; i < count; ++i) {
        if (captureStopSignal != 0) {
            why = "stopped";
            return false;
        }
        if (!toolfiles::writeAll(video.pipe, video.bytes.data(), video.bytes.size())) {
            why = std::string("cannot send pictures to ffmpeg: ") + std::strerror(errno);
            const std::string said = firstLine(encoderOutputPath(video));
            if (!said.empty()) why += ": " + said;
            return videoFailed(video, why);
        }
    }
    return true;
}

bool finishVideo(VideoEncoder& video, const std::string& wavPath, std::string& joined, std::string& why) {
    ::close(video.pipe);
    video.pipe = -1;
    int pid = video.pid;
    video.pid = -1;
    if (!waitFor(pid, ffmpegProgram, encoderOutputPath(video), "encoding the pictures", why))
        return videoFailed(video, why);
    std::vector<std::string> args = {
        ffmpegProgram, "-hide_banner", "-loglevel", "error", "-nostats", "-nostdin", "-y",
        "-i", picturesPath(video), "-i", wavPath,
        "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k",
        "-movflags", "+faststart", joinedPath(video)};
    if (!runStep(video, args, "adding the music", why)) return videoFailed(video, why);
    if (!playable(video, why)) return false;
    joined = joinedPath(video);
    return true;
}

void abandonVideo(VideoEncoder& video) {
    if (video.pipe >= 0) ::close(video.pipe);
    video.pipe = -1;
    if (video.pid > 0) {
        ::kill(video.pid, SIGTERM);
        int status = 0;
        ::waitpid(video.pid, &status, 0);
    }
    video.pid = -1;
    removeWorkDir(video);
}
