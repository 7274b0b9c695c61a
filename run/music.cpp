// Starts and stops the tracker module through the sound-library table the platform filled.
#include "run/music.h"

#include <cstdio>

#include "ground/platform_hooks.h"

namespace {

constexpr const char* moduleFileName = "galaxy.mod";
constexpr int defaultDevice = -1;
constexpr uint32_t outputFrequency = 44100;
constexpr uint32_t moduleLoadFlags = 5;

const char* failureText(const SoundLibrary& sound, const char* otherwise) {
    const char* text = sound.failureText ? sound.failureText(sound.context) : nullptr;
    return text != nullptr && text[0] != '\0' ? text : otherwise;
}

}  // namespace

bool startMusic(const SoundLibrary& sound, const FailureNotice& notice) {
    if (sound.getVersion(sound.context) != soundLibraryVersion) {
        std::printf("BASS version 0.4 was not loaded\n");
        return true;
    }
    // Our sound output needs no window handle; the argument is kept for the library's call.
    if (sound.init(sound.context, defaultDevice, outputFrequency, 0, nullptr) == 0) {
        reportFailure(notice, FailureKind::sound, "no audio device could be opened: %s", failureText(sound, "no output"));
        return false;
    }
    uint32_t module = sound.musicLoad(sound.context, moduleFileName, 0, moduleLoadFlags);
    if (module == 0) {
        reportFailure(notice, FailureKind::module, "%s: %s", moduleFileName,
                      failureText(sound, "cannot be loaded as a module"));
        return false;
    }
    sound.start(sound.context);
    sound.musicPlay(sound.context, module);
    return true;
}

void stopMusic(const SoundLibrary& sound) {
    sound.free(sound.context);
}
