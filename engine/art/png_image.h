// Reads a PNG file's bytes into premultiplied RGBA8 pixels (Cairo's reader): the share sheet
// shows the picture it was handed as a file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/art/svg_rasterizer.h"

namespace engine {

inline constexpr std::size_t MAX_PNG_BYTES = 16u << 20;

// An empty image and a reason in error when the bytes are not a PNG Cairo can read, or the
// picture is larger than MAX_RASTER_SIDE a side.
RasterImage DecodePng(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

}  // namespace engine
