// Turns an SVG document into premultiplied RGBA8 pixels at a requested size, through librsvg
// and Cairo. Knows nothing of GL: the pixels are ready for RenderDevice::CreateTexture as they
// are (TextureFormat::RGBA8). Safe to call from several threads at once (one handle per call).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Input is bounded: larger documents or pictures are refused, never half rendered.
inline constexpr std::size_t MAX_SVG_BYTES = 4u << 20;
inline constexpr int MAX_RASTER_SIDE = 8192;

// Rows top to bottom, tightly packed, 4 bytes a pixel: R, G, B, A with colour premultiplied
// by alpha (as Cairo computes it). Empty (width 0) when nothing was rendered.
struct RasterImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    explicit operator bool() const { return width > 0 && height > 0; }
    const std::uint8_t* At(int x, int y) const { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
    std::uint8_t* At(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
};

struct SvgSize {
    double width = 0.0;
    double height = 0.0;
};

// The document's own size (its width/height, or its viewBox). False with a reason in error
// when the bytes are not a readable SVG.
bool SvgIntrinsicSize(std::string_view svg, SvgSize* size, std::string* error = nullptr);

// Renders the whole document into width × height pixels; the viewBox is fitted and centred
// (the document's preserveAspectRatio applies). On failure returns an empty image and says why
// in error (one sentence, no trailing period). External references are never followed.
RasterImage RasterizeSvg(std::string_view svg, int width, int height, std::string* error = nullptr);

// Renders only rows [firstRow, firstRow + rows) of the width × height picture into dest, which
// holds the whole picture (width × height × 4 bytes), so several threads can share one picture.
// Shapes come out as RasterizeSvg makes them; a gradient may differ by one level in a channel
// (Cairo's rounding depends on the band). False with a reason in error.
bool RasterizeSvgRows(std::string_view svg, int width, int height, int firstRow, int rows, std::uint8_t* dest,
                      std::string* error = nullptr);

// The picture shown in place of one that could not be rendered: a magenta and white checker,
// plain on purpose so a broken picture is seen and not mistaken for art.
RasterImage FallbackImage(int width, int height);

// The librsvg version the pixels come from ("2.54.7"); part of every cache key.
std::string_view RasterizerVersion();

}  // namespace engine
