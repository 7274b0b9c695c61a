// The capture's sound table: the module file read whole and kept for the offline render, no device.
#include <utility>

#include "platform/openmpt/module_render.h"
#include "platform/posix/files.h"

namespace {

// Serves the sound table with no audio device: a load reads, trims and checks a module, then keeps
// its bytes in the OfflineSound that every entry reaches through the context. This one handle
// stands for whichever module was loaded last.
constexpr uint32_t offlineHandle = 1;

OfflineSound& offlineOf(void* context) { return *static_cast<OfflineSound*>(context); }

uint32_t offlineMusicLoad(void* context, const char* file, uint32_t offset, uint32_t) {
    OfflineSound& offline = offlineOf(context);
    offline.failure.clear();
    // Filled apart from offline.module, so a failed load leaves the earlier module in place.
    std::vector<uint8_t> bytes;
    if (!readModuleBytes(file, bytes, offline.failure)) return 0;
    if (offset > bytes.size()) {
        offline.failure = "module offset lies past the end of the file";
        return 0;
    }
    // With offset 4, a 10-byte file keeps its last 6 bytes, now starting at index 0.
    bytes.erase(bytes.begin(), bytes.begin() + offset);
    if (!checkModule(bytes.data(), bytes.size(), offline.failure)) return 0;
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
    // The table only points at sound, which must outlive it.
    library.context = &sound;
    return library;
}

