// Opening a tracker module file with libopenmpt: read whole, parsed, set to repeat forever.
#include "platform/openmpt/module_file.h"

#include <libopenmpt/libopenmpt.h>

#include <vector>

#include "platform/openmpt/module_render.h"
#include "platform/posix/files.h"

// Reads the whole file into a local buffer, has libopenmpt parse the part from offset on, and sets
// up the resulting module before handing it over. Each failure leaves by nullptr with its reason
// in why.
openmpt_module* openModuleFile(const char* path, uint32_t offset, std::string& why) {
    std::vector<uint8_t> bytes;
    if (!readModuleBytes(path, bytes, why)) return nullptr;
    // An offset equal to the size passes and leaves zero bytes for the parser to refuse; a larger
    // one would wrap the unsigned subtraction below.
    if (offset > bytes.size()) {
        why = "module offset lies past the end of the file";
        return nullptr;
    }
    int error = 0;
    const char* errorMessage = nullptr;
    openmpt_module* module = openmpt_module_create_from_memory2(
        bytes.data() + offset, bytes.size() - offset, openmpt_log_func_silent, nullptr, nullptr, nullptr, &error,
        &errorMessage, nullptr);
    if (module == nullptr) {
        why = error == OPENMPT_ERROR_OUT_OF_MEMORY
                  ? std::string(moduleReadOutOfMemory)
                  : std::string("not a module libopenmpt can read") +
                        (errorMessage != nullptr ? std::string(" (") + errorMessage + ")" : "");
        // The text is the library's to free, and why already holds a copy.
        openmpt_free_string(errorMessage);
        return nullptr;
    }
    openmpt_free_string(errorMessage);
    // The demo plays until a key: the module repeats forever.
    openmpt_module_set_repeat_count(module, -1);
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, stereoSeparationPercent);
    return module;
}
