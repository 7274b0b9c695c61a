// Offline module rendering through libopenmpt: the same player as the live sound layer, no device.
#include "platform/openmpt/module_render.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <new>
#include <ostream>

#include <libopenmpt/libopenmpt.hpp>

#include "platform/openmpt/module_file.h"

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
    } catch (const std::bad_alloc&) {
        why = sampleFrames == 0 ? moduleReadOutOfMemory : "memory ran out while libopenmpt rendered the music";
        return false;
    } catch (const std::exception& error) {
        why = error.what();
        return false;
    }
}

void warmUpModulePlayer() {
    try {
        std::ostream quiet(nullptr);
        // No bytes are no module: the load fails, after the tables are made.
        const std::byte none{};
        openmpt::module module(&none, std::size_t{0}, quiet);
    } catch (const std::exception&) {
    }
}

bool checkModule(const void* bytes, size_t size, std::string& why) {
    std::vector<int16_t> none;
    if (renderModule(bytes, size, 0, none, why)) return true;
    if (why != moduleReadOutOfMemory) why = "not a module libopenmpt can read (" + why + ")";
    return false;
}
