// Offline module rendering through libopenmpt: the same player as the live sound layer, no device.
#include "platform/sdl/module_render.h"

#include <algorithm>
#include <exception>
#include <ostream>

#include <libopenmpt/libopenmpt.hpp>

#include "platform/posix/files.h"
#include "platform/sdl/sound.h"

namespace {

constexpr uint32_t offlineHandle = 1;

OfflineSound& offlineOf(void* context) { return *static_cast<OfflineSound*>(context); }

uint32_t offlineMusicLoad(void* context, const char* file, uint32_t offset, uint32_t) {
    OfflineSound& offline = offlineOf(context);
    offline.failure.clear();
    std::vector<uint8_t> bytes;
    if (!readWholeFile(file, bytes, offline.failure)) return 0;
    if (offset > bytes.size()) {
        offline.failure = "module offset lies past the end of the file";
        return 0;
    }
    bytes.erase(bytes.begin(), bytes.begin() + offset);
    std::vector<int16_t> none;
    std::string why;
    if (!renderModule(bytes.data(), bytes.size(), 0, none, why)) {
        offline.failure = "not a module libopenmpt can read (" + why + ")";
        return 0;
    }
    offline.module = std::move(bytes);
    return offlineHandle;
}

}  // namespace

SoundLibrary offlineSoundLibrary(OfflineSound& sound) {
    SoundLibrary library;
    library.getVersion = [](void*) { return soundLibraryVersion; };
    library.init = [](void*, int, uint32_t, uint32_t, void*) { return 1; };
    library.musicLoad = offlineMusicLoad;
    library.start = [](void*) { return 1; };
    library.musicPlay = [](void* context, uint32_t handle) {
        return handle == offlineHandle && !offlineOf(context).module.empty() ? 1 : 0;
    };
    library.free = [](void*) { return 1; };
    library.failureText = [](void* context) { return offlineOf(context).failure.c_str(); };
    library.context = &sound;
    return library;
}

bool renderModule(const void* bytes, size_t size, uint64_t sampleFrames, std::vector<int16_t>& pcm,
                  std::string& why) {
    try {
        // The library's diagnostics would go to std::clog; the caller reports failures itself.
        std::ostream quiet(nullptr);
        openmpt::module module(bytes, size, quiet);
        module.set_repeat_count(-1);
        module.set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, stereoSeparationPercent);
        // The library dithers 16-bit output with random noise by default; an offline render must
        // give the same samples every time.
        module.ctl_set_integer("dither", 0);

        pcm.assign(static_cast<size_t>(sampleFrames) * moduleRenderChannels, 0);
        constexpr uint64_t chunkFrames = 4096;
        uint64_t done = 0;
        while (done < sampleFrames) {
            uint64_t want = std::min(chunkFrames, sampleFrames - done);
            size_t got = module.read_interleaved_stereo(moduleRenderRate, static_cast<size_t>(want),
                                                        pcm.data() + done * moduleRenderChannels);
            // A module that ends despite repeating leaves the rest of the buffer silent.
            if (got == 0) break;
            done += got;
        }
        return true;
    } catch (const std::exception& error) {
        why = error.what();
        return false;
    }
}
