// A tiny valid four-channel tracker module for tests that need music to play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One pattern at speed 1, so one pass of the song lasts 1.28 seconds; a looped square-wave sample is struck on row 0 of channel 0 only
// (a left channel), so the sound is steady while it repeats and lopsided to the left.
std::vector<uint8_t> tinyModule();

// Writes the module to path; false when the file cannot be written.
bool writeTinyModule(const std::string& path);
