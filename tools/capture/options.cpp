// The capture tool's command line.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

#include "tools/capture/capture.h"

namespace {

constexpr int maxScale = 16;

// A whole number in [low, high], written in decimal with nothing around it.
bool parseInteger(const char* text, int64_t low, int64_t high, int64_t& value) {
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

bool parseFrameList(const char* text, std::vector<int64_t>& frames) {
    std::string_view rest(text);
    while (true) {
        size_t comma = rest.find(',');
        std::string item(rest.substr(0, comma));
        int64_t frame = 0;
        if (!parseInteger(item.c_str(), 0, INT32_MAX, frame)) return false;
        frames.push_back(frame);
        if (comma == std::string_view::npos) return true;
        rest.remove_prefix(comma + 1);
    }
}

}  // namespace

// The options this build has: PNG output only with libpng, video only where ffmpeg can be started
// (not on Windows), and the scale with either of them.
#ifdef TUNNEL_CAPTURE_PNG
#define PNG_OPTION " [--png DIR]"
#define PNG_LINE "  --png DIR        frame_NNNNNN.png, 8-bit RGB\n"
#else
#define PNG_OPTION ""
#define PNG_LINE ""
#endif
#ifndef _WIN32
#define VIDEO_OPTION " [--video FILE.mp4]"
#define VIDEO_LINE "  --video FILE     pictures and music encoded by ffmpeg (must be installed)\n"
#else
#define VIDEO_OPTION ""
#define VIDEO_LINE ""
#endif
#if defined(TUNNEL_CAPTURE_PNG) || !defined(_WIN32)
#define SCALE_OPTION " [--scale S]"
#define SCALE_LINE "  --scale S        nearest-neighbour scale of PNG and video pictures, 1 to 16\n"
#else
#define SCALE_OPTION ""
#define SCALE_LINE ""
#endif

const char* usageText() {
    return "usage: tunnel-capture [--dir D] [--frames N] [--ticks T | --tick-file F]\n"
           "                      [--every K | --only N,N,...] [--raw DIR]" PNG_OPTION SCALE_OPTION "\n"
           "                      [--log FILE] [--wav FILE]" VIDEO_OPTION " [--workers N]\n"
           "                      [--loops " TUNNEL_LOOP_SET_CHOICES "] [--quiet]\n"
           "       tunnel-capture --help | --version\n"
           "Runs the demo without a window under virtual time and writes its frames.\n"
           "  --dir D          run directory holding data/ and galaxy.mod (default: current)\n"
           "  --frames N       frames to run (default: until the last part has shown for 5 s)\n"
           "  --ticks T        frameTicks of every frame after the first (default 1.0 = 50 fps)\n"
           "  --tick-file F    frameTicks of frame N from line N+1 of F (frame 0 runs with 0)\n"
           "  --every K        write pictures of frames 0, K, 2K, ... (default 1)\n"
           "  --only N,N,...   write pictures of these frames only\n"
           "  --raw DIR        frame_NNNNNN.rgb565: the 128000 bytes shown, little-endian\n"
           PNG_LINE SCALE_LINE
           "  --log FILE       per frame: index, frameTicks, partNumber, partClock, FNV-1a hash\n"
           "  --wav FILE       the music for the captured duration, 44.1 kHz 16-bit stereo\n"
           VIDEO_LINE
           "  --workers N      threads to draw with, 1 to 16 (default: TUNNEL_WORKERS, else\n"
           "                   every processor); every count draws the same frames\n"
           "  --loops SET      inner loops to draw with: " TUNNEL_LOOP_SET_WORDS " (default: the\n"
           "                   widest this processor runs); every set draws the same frames\n"
           "  --quiet          no progress bar\n"
           "  --version        the version of this build\n"
           "Exit status: 0 done, 2 bad command line, 3 an output could not be written;\n"
           "bad data ends with the demo's own statuses (22, 66, 67).\n";
}

bool parseTickValue(const char* text, float& ticks) {
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
    if (*end != '\0' || errno == ERANGE) return false;
    // Rounded once to float; the rounded value must still be an ordinary, non-negative number.
    float rounded = static_cast<float>(value);
    if (!std::isfinite(rounded) || rounded < 0.0f) return false;
    ticks = rounded == 0.0f ? 0.0f : rounded;  // "-0" reads as 0
    return true;
}

bool parseOptions(int argc, const char* const* argv, CaptureOptions& options, std::string& why) {
    std::set<std::string> seen;
    bool ticksGiven = false;
    bool everyGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool hasValue = false;
        if (size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }

        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--version") {
            options.version = true;
            continue;
        }
        if (name == "--quiet") {
            if (hasValue) {
                why = "--quiet takes no value";
                return false;
            }
            options.quiet = true;
            continue;
        }

        static const std::set<std::string> valued = {"--dir",  "--frames", "--ticks", "--tick-file",
                                                     "--every", "--only",  "--raw",   "--png",
                                                     "--scale", "--log",   "--wav",   "--video",
                                                     "--workers", "--loops"};
        if (!valued.count(name)) {
            why = "unknown argument \"" + std::string(argv[i]) + "\"";
            return false;
        }
        if (!seen.insert(name).second) {
            why = name + " given twice";
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                why = name + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (value.empty()) {
            why = name + " needs a value";
            return false;
        }

        const char* text = value.c_str();
        if (name == "--dir") {
            options.runDir = value;
        } else if (name == "--frames") {
            if (!parseInteger(text, 1, INT32_MAX, options.frames)) {
                why = "--frames needs a whole number from 1 to 2147483647, not \"" + value + "\"";
                return false;
            }
        } else if (name == "--ticks") {
            if (!parseTickValue(text, options.ticks)) {
                why = "--ticks needs a finite number of ticks, 0 or more, not \"" + value + "\"";
                return false;
            }
            ticksGiven = true;
        } else if (name == "--tick-file") {
            options.tickFile = value;
        } else if (name == "--every") {
            if (!parseInteger(text, 1, INT32_MAX, options.every)) {
                why = "--every needs a whole number from 1 up, not \"" + value + "\"";
                return false;
            }
            everyGiven = true;
        } else if (name == "--only") {
            if (!parseFrameList(text, options.only)) {
                why = "--only needs frame numbers separated by commas, not \"" + value + "\"";
                return false;
            }
        } else if (name == "--raw") {
            options.rawDir = value;
        } else if (name == "--png") {
            options.pngDir = value;
        } else if (name == "--scale") {
            int64_t scale = 0;
            if (!parseInteger(text, 1, maxScale, scale)) {
                why = "--scale needs a whole number from 1 to 16, not \"" + value + "\"";
                return false;
            }
            options.scale = static_cast<int>(scale);
        } else if (name == "--log") {
            options.logPath = value;
        } else if (name == "--wav") {
            options.wavPath = value;
        } else if (name == "--video") {
            options.videoPath = value;
        } else if (name == "--workers") {
            int64_t workers = 0;
            if (!parseInteger(text, 1, maxWorkers, workers)) {
                why = "--workers needs a whole number from 1 to " + std::to_string(maxWorkers) + ", not \"" + value + "\"";
                return false;
            }
            options.workers = static_cast<int32_t>(workers);
        } else if (name == "--loops") {
            if (!loopSetNamed(text, options.loops)) {
                why = "--loops needs " TUNNEL_LOOP_SET_WORDS ", not \"" + value + "\"";
                return false;
            }
            options.loopsGiven = true;
        }
    }

    if (options.help || options.version) return true;
    if (ticksGiven && !options.tickFile.empty()) {
        why = "--ticks and --tick-file cannot be given together";
        return false;
    }
    if (everyGiven && !options.only.empty()) {
        why = "--every and --only cannot be given together";
        return false;
    }
    if (options.frames < 0 && options.tickFile.empty() && options.ticks == 0.0f) {
        why = "with --ticks 0 the sequence never advances; give --frames";
        return false;
    }
    return true;
}
