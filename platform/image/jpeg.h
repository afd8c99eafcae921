// JPEG encoding of an RGB picture with libjpeg-turbo.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// The library's default quality (75). Rows top to bottom, 3 bytes per pixel.
bool EncodeJpeg(std::span<const std::uint8_t> rgb, int width, int height, std::vector<std::uint8_t>* out,
                std::string* error, int quality = 75);

}  // namespace platform
