// The loaders every run registers: plain text, shader sources, font files, sound clips from WAV
// files, and the headless texture loader that reads an SVG's size without drawing it. A window
// registers the art pipeline's rasterizing texture loader in place of the last one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_cache.h"
#include "engine/audio/audio_clip.h"
#include "engine/render/texture.h"

namespace engine {

struct TextAsset {
    std::string text;
};

struct ShaderSource {
    std::string text;
};

// The bytes of a font file, for the text module to open.
struct FontData {
    std::vector<std::uint8_t> bytes;
};

// The width and height of an SVG document in pixels: its root's width and height (plain or px;
// other units and percentages fall back to the viewBox), rounded to whole pixels.
bool ReadSvgSize(std::string_view svgText, int& width, int& height, std::string& error);

// A texture of the SVG's size with no pixels.
AssetCache::Loader<Texture> SvgSizeTextureLoader();

// The picture drawn (engine/art's librsvg rasterizer) at its nominal size × scale, premultiplied
// RGBA8: what a window registers for Texture, with scale = its picture's height / 1920.
AssetCache::Loader<Texture> RasterizingTextureLoader(double scale);

// A RIFF WAVE file of 16-bit integer or 32-bit float samples, any rate and channel count.
bool ReadWav(std::span<const std::uint8_t> bytes, std::string_view name, AudioClip& out, std::string& error);

// Text, shaders, fonts and WAV clips; textures by their SVG size.
void RegisterHeadlessLoaders(AssetCache& cache);

}  // namespace engine
