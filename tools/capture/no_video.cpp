// Video output where the tool cannot start ffmpeg (the Windows build): every request is refused
// with the reason, before the first frame.
#include "tools/capture/capture.h"

namespace {

constexpr const char* unavailableText = "video output is not available in this build (it needs ffmpeg on Linux)";

bool unavailable(std::string& why) {
    why = unavailableText;
    return false;
}

}  // namespace

std::string findOnPath(const char*) { return {}; }

bool videoEncoderAvailable(std::string& why) { return unavailable(why); }

bool startVideo(VideoEncoder&, const std::string&, int, std::string& why) { return unavailable(why); }

std::string videoMusicPath(const VideoEncoder&) { return {}; }

bool sendVideoFrames(VideoEncoder&, const uint16_t*, int64_t, std::string& why) { return unavailable(why); }

bool finishVideo(VideoEncoder&, const std::string&, std::string&, std::string& why) { return unavailable(why); }

void abandonVideo(VideoEncoder&) {}
