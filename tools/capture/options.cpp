// The capture tool's command line.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

#include "tools/capture/capture.h"

namespace {

// The usage text and the refusal of --scale both spell this limit out as 16, so a new value has to
// be written there as well.
constexpr int maxScale = 16;

// A whole number in [low, high], written in decimal with nothing around it.
bool parseInteger(const char* text, int64_t low, int64_t high, int64_t& value) {
    // strtoll would itself skip leading white space and accept a sign, so the first character has
    // to be a digit. This turns away "", " 5", "+5" and "-5" before any conversion.
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(text, &end, 10);
    // On overflow strtoll returns a clamped number and reports it only through errno, which is why
    // errno is cleared before the call. value is written only after every check, so a field keeps
    // its default on failure.
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// Splits at commas and appends in the order given, keeping duplicates. Items read before a bad one
// stay in frames when this fails.
bool parseFrameList(const char* text, std::vector<int64_t>& frames) {
    std::string_view rest(text);
    while (true) {
        size_t comma = rest.find(',');
        // Without a comma the count is npos and substr takes all that is left. The copy is needed
        // because parseInteger wants a terminated string, which a view into the middle of text is
        // not.
        std::string item(rest.substr(0, comma));
        int64_t frame = 0;
        if (!parseInteger(item.c_str(), 0, INT32_MAX, frame)) return false;
        frames.push_back(frame);
        // For "3,7" the first pass stores 3 and leaves "7"; the second finds no comma, stores 7
        // and ends. For "3," an empty item is left, which parseInteger refuses on the next pass.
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
// Still defined, as an empty literal, because usageText joins these macros with its neighbouring
// string literals at compile time.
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

// ticks is written only on success, so a refused value leaves the caller's number as it was.
bool parseTickValue(const char* text, float& ticks) {
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    // Has to come before the white space is skipped: for a blank text strtod converts nothing and
    // leaves end at the start, and the skip would then reach the terminator and let it pass as 0.
    if (end == text) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
    if (*end != '\0' || errno == ERANGE) return false;
    // Rounded once to float; the rounded value must still be an ordinary, non-negative number.
    float rounded = static_cast<float>(value);
    // strtod also reads "inf" and "nan", and 1e39 fits a double but becomes infinite as a float. A
    // tiny negative such as -1e-60 rounds to minus zero, passes here and is stored as 0.
    if (!std::isfinite(rounded) || rounded < 0.0f) return false;
    ticks = rounded == 0.0f ? 0.0f : rounded;  // "-0" reads as 0
    return true;
}

namespace {

// What the options given say beyond their fields, for the checks of how they combine.
struct Given {
    // The defaults are legal values too, so --ticks 1, --every 1 or --scale 1 could not be told
    // from an option left out by looking at CaptureOptions alone.
    bool ticks = false;
    bool every = false;
    bool scale = false;
    std::string tickText;  // --ticks as written
};

// Fails with why saying what the option needs and what it was given.
bool refuse(std::string& why, const std::string& name, const std::string& needs, const std::string& value) {
    // Reads, for example: --every needs a whole number from 1 up, not "0". The result is always
    // false so that a caller can return it directly.
    why = name + " needs " + needs + ", not \"" + value + "\"";
    return false;
}

// One option with its value into its field.
bool applyOption(const std::string& name, const std::string& value, CaptureOptions& options, Given& given,
                 std::string& why) {
    const char* text = value.c_str();
    int64_t number = 0;
    if (name == "--dir") {
        options.runDir = value;
    } else if (name == "--frames") {
        if (!parseInteger(text, 1, INT32_MAX, options.frames))
            return refuse(why, name, "a whole number from 1 to 2147483647", value);
    } else if (name == "--ticks") {
        if (!parseTickValue(text, options.ticks)) return refuse(why, name, "a finite number of ticks, 0 or more", value);
        given.ticks = true;
        given.tickText = value;
    } else if (name == "--tick-file") {
        options.tickFile = value;
    } else if (name == "--every") {
        if (!parseInteger(text, 1, INT32_MAX, options.every)) return refuse(why, name, "a whole number from 1 up", value);
        given.every = true;
    } else if (name == "--only") {
        if (!parseFrameList(text, options.only)) return refuse(why, name, "frame numbers separated by commas", value);
    } else if (name == "--raw") {
        options.rawDir = value;
    } else if (name == "--png") {
        options.pngDir = value;
    } else if (name == "--scale") {
        // Read into the 64-bit number first because the field is narrower; the range check makes
        // the cast lossless.
        if (!parseInteger(text, 1, maxScale, number)) return refuse(why, name, "a whole number from 1 to 16", value);
        options.scale = static_cast<int>(number);
        given.scale = true;
    } else if (name == "--log") {
        options.logPath = value;
    } else if (name == "--wav") {
        options.wavPath = value;
    } else if (name == "--video") {
        options.videoPath = value;
    } else if (name == "--workers") {
        if (!parseInteger(text, 1, maxWorkers, number))
            return refuse(why, name, "a whole number from 1 to " + std::to_string(maxWorkers), value);
        options.workers = static_cast<int32_t>(number);
    } else if (name == "--loops") {
        if (!loopSetNamed(text, options.loops)) return refuse(why, name, TUNNEL_LOOP_SET_WORDS, value);
        options.loopsGiven = true;
    }
    // A name without a branch above would be accepted and do nothing, so a new option needs both a
    // branch here and an entry in the set in parseOptions.
    return true;
}

// The options that only make sense together, or not at all together.
bool checkCombination(const CaptureOptions& options, const Given& given, std::string& why) {
    if (given.ticks && !options.tickFile.empty()) {
        why = "--ticks and --tick-file cannot be given together";
        return false;
    }
    if (given.every && !options.only.empty()) {
        why = "--every and --only cannot be given together";
        return false;
    }
    // A run to its end needs the ticks to reach its last part within the frames a run may have.
    if (options.frames < 0 && options.tickFile.empty() &&
        static_cast<double>(options.ticks) * static_cast<double>(maxFramesToEndPart) < nominalRunTicks) {
        // At most 2000000 frames must cover 5847 ticks: --ticks 0.002 gives 4000 and is refused,
        // 0.003 gives 6000 and passes. Zero gets its own message, since no number of frames would
        // be enough.
        why = options.ticks == 0.0f ? "with --ticks 0 the sequence never advances; give --frames"
                                    : "with --ticks " + given.tickText + " the run would take more than " +
                                          std::to_string(maxFramesToEndPart) + " frames to end; give --frames";
        return false;
    }
    if (given.scale && options.pngDir.empty() && options.videoPath.empty()) {
        why = "--scale applies to --png and --video pictures; give one of them";
        return false;
    }
    for (int64_t frame : options.only) {
        // With --frames 10 the frames are 0 to 9, so 10 is refused. Without --frames the field is
        // still -1 and no upper bound is checked.
        if (options.frames > 0 && frame >= options.frames) {
            why = "--only names frame " + std::to_string(frame) + ", past the last of --frames " +
                  std::to_string(options.frames) + " (frames count from 0)";
            return false;
        }
    }
    return true;
}

}  // namespace

// Options may come in any order, so each is stored as it is met and their combination is judged
// only after the last. On failure options may already be partly filled in.
bool parseOptions(int argc, const char* const* argv, CaptureOptions& options, std::string& why) {
    static const std::set<std::string> valued = {"--dir",   "--frames", "--ticks", "--tick-file", "--every",
                                                 "--only",  "--raw",    "--png",   "--scale",     "--log",
                                                 "--wav",   "--video",  "--workers", "--loops"};
    // Holds only options that take a value; --quiet, --help and --version may be repeated.
    std::set<std::string> seen;
    Given given;
    for (int i = 1; i < argc; ++i) {
        // "--name value" or "--name=value".
        std::string name = argv[i];
        std::string value;
        bool hasValue = false;
        // Splits at the first equals sign only, so --dir=a=b gives the value "a=b".
        if (size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }

        // Noted without returning, so an unknown argument after --help still fails the command
        // line.
        if (name == "--help" || name == "-h" || name == "--version") {
            (name == "--version" ? options.version : options.help) = true;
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
        if (!valued.count(name)) {
            why = "unknown argument \"" + std::string(argv[i]) + "\"";
            return false;
        }
        // Without this a second --only would add to the first list, and other options would
        // silently take the last value.
        if (!seen.insert(name).second) {
            why = name + " given twice";
            return false;
        }
        // The next argument is taken whatever it looks like, and ++i keeps the loop from reading
        // it again as an option. "--raw=" counts as having a value, so it takes nothing and fails
        // just below.
        if (!hasValue && i + 1 < argc) value = argv[++i];
        // An empty field means "not given" in checkCombination, so an empty value must not get
        // through.
        if (value.empty()) {
            why = name + " needs a value";
            return false;
        }
        if (!applyOption(name, value, options, given, why)) return false;
    }
    // Help and version skip the combination checks, as main then prints a text and runs no
    // capture.
    return options.help || options.version || checkCombination(options, given, why);
}
