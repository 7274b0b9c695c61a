// Video files through the ffmpeg program: pictures down a pipe, then the music joined to them.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run/run.h"
#include "tools/capture/capture.h"

extern char** environ;

namespace {

const char* const ffmpegProgram = "ffmpeg";

std::string missingFfmpegText() {
    return std::string("--video needs the program \"") + ffmpegProgram +
           "\" (Debian package ffmpeg), which was not found on PATH";
}

// Starts program with args; its standard output goes to our standard error so that standard
// output keeps only the demo's own lines. With inputPipe, *inputPipe receives the write end of a
// pipe to its standard input; otherwise its standard input is /dev/null.
bool spawn(const std::vector<std::string>& args, int* inputPipe, int& pid, std::string& why) {
    std::string program = findOnPath(ffmpegProgram);
    if (program.empty()) {
        why = missingFfmpegText();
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
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);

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

// Waits for the child and says how it ended when that was not a success.
bool waitFor(int pid, const char* step, std::string& why) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            why = std::string("lost ffmpeg while ") + step + ": " + std::strerror(errno);
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (WIFEXITED(status))
        why = std::string("ffmpeg failed while ") + step + " (exit status " +
              std::to_string(WEXITSTATUS(status)) + ")";
    else
        why = std::string("ffmpeg was ended by a signal while ") + step;
    return false;
}

bool writeAll(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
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
    if (!findOnPath(ffmpegProgram).empty()) return true;
    why = missingFfmpegText();
    return false;
}

namespace {

// The files the private folder may hold, by their fixed names.
std::string picturesPath(const VideoEncoder& video) { return video.workDir + "/pictures.mkv"; }

// The joined video keeps the output's extension, from which ffmpeg picks the container.
std::string joinedPath(const VideoEncoder& video) {
    std::string name = video.outputPath.substr(video.outputPath.rfind('/') + 1);
    size_t dot = name.rfind('.');
    return video.workDir + "/video" + (dot == std::string::npos || dot == 0 ? "" : name.substr(dot));
}

// Removes the private folder: only the files this run put there by name, then the folder itself.
void removeWorkDir(VideoEncoder& video) {
    if (video.workDir.empty()) return;
    for (const std::string& path : {picturesPath(video), videoMusicPath(video), joinedPath(video)})
        ::unlink(path.c_str());
    ::rmdir(video.workDir.c_str());
    video.workDir.clear();
}

}  // namespace

bool videoOutputAcceptable(const std::string& outputPath, std::string& why) {
    struct stat info {};
    if (::lstat(outputPath.c_str(), &info) != 0) {
        if (errno == ENOENT) return true;
        why = outputPath + ": cannot be examined: " + std::strerror(errno);
        return false;
    }
    if (S_ISREG(info.st_mode)) return true;
    why = outputPath + ": not a regular file; --video writes only a new file or replaces a regular one";
    return false;
}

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
    if (spawn(args, &video.pipe, video.pid, why)) return true;
    removeWorkDir(video);
    return false;
}

bool sendVideoFrames(VideoEncoder& video, const uint16_t* pixels, int64_t count, std::string& why) {
    if (count <= 0) return true;
    toLittleEndianBytes(pixels, video.bytes.data());
    for (int64_t i = 0; i < count; ++i) {
        if (!writeAll(video.pipe, video.bytes.data(), video.bytes.size())) {
            why = std::string("cannot send pictures to ffmpeg: ") + std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool finishVideo(VideoEncoder& video, const std::string& wavPath, std::string& why) {
    ::close(video.pipe);
    video.pipe = -1;
    int pid = video.pid;
    video.pid = -1;
    bool made = waitFor(pid, "encoding the pictures", why);
    if (made) {
        std::vector<std::string> args = {
            ffmpegProgram, "-hide_banner", "-loglevel", "error", "-nostats", "-nostdin", "-y",
            "-i", picturesPath(video), "-i", wavPath,
            "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k",
            "-movflags", "+faststart", joinedPath(video)};
        int muxPid = -1;
        made = spawn(args, nullptr, muxPid, why) && waitFor(muxPid, "adding the music", why);
    }
    // The output is replaced only by a complete video; until then it stays as it was.
    if (made && ::rename(joinedPath(video).c_str(), video.outputPath.c_str()) != 0) {
        why = video.outputPath + ": cannot be written: " + std::strerror(errno);
        made = false;
    }
    removeWorkDir(video);
    return made;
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
