// Writes an upright RGB picture (a screen capture) as a PNG file, replaced atomically.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// rgb: width × height × 3 bytes, rows top to bottom. False with the reason in *error.
bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgb, int width, int height, std::string* error);

}  // namespace app
