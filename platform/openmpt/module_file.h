// Opening a tracker module file with libopenmpt, as every live sound layer does.
#pragma once

#include <cstdint>
#include <string>

struct openmpt_module;

// Amiga modules pan every channel hard left or right; at 60 % separation each side also
// carries some of the other, so no voice (the bass, say) sits in one ear only. The live
// output and the offline render use the same figure, so a captured WAV sounds like the demo.
constexpr int32_t stereoSeparationPercent = 60;

// Reads a module file into memory (a regular file of at most wholeFileLimit bytes, from byte
// offset on) and hands it to libopenmpt, set to repeat forever at stereoSeparationPercent.
// Returns the module, or nullptr with why set when the file is missing, unreadable or not a
// module. The caller destroys the module with openmpt_module_destroy.
openmpt_module* openModuleFile(const char* path, uint32_t offset, std::string& why);
