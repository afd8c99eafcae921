/*
 * Decodes a PNG held in memory by feeding it to Cairo through a read callback, then reorders
 * Cairo's pixel words into RGBA bytes. DecodePng checks signature and length before decoding and
 * the picture's sides after it; each failure returns an empty image.
 */
#include "engine/art/png_image.h"

#include <cairo.h>

#include <cstring>

namespace engine {

namespace {

// A cursor over the caller's bytes, which it does not own; at never passes the end.
struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    // Subtracting from the size cannot wrap, as at stays within it. A request for more than
    // remains fails whole, which is how a truncated file is noticed.
    if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes.data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

RasterImage DecodePng(std::span<const std::uint8_t> bytes, std::string* error) {
    auto fail = [error](const char* why) {
        if (error) *error = why;
        return RasterImage{};
    };
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0)
        return fail("not a PNG file");
    if (bytes.size() > MAX_PNG_BYTES) return fail("the PNG file is too large");
    Reader reader{bytes};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(&Read, &reader);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // Cairo reports failure through an error surface rather than null, and that surface is
        // released like any other.
        cairo_surface_destroy(surface);
        return fail("the PNG file is damaged");
    }
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    if (width <= 0 || height <= 0 || width > MAX_RASTER_SIDE || height > MAX_RASTER_SIDE) {
        cairo_surface_destroy(surface);
        return fail("the PNG picture is empty or too large");
    }
    cairo_surface_flush(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    RasterImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        // Rows are found by stride, since Cairo may pad them beyond width * 4 bytes.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // Cairo's pixels are native-endian ARGB words, already premultiplied.
            const std::uint32_t p = row[x];
            std::uint8_t* out = image.At(x, y);
            out[0] = static_cast<std::uint8_t>(p >> 16);
            out[1] = static_cast<std::uint8_t>(p >> 8);
            out[2] = static_cast<std::uint8_t>(p);
            // RGB24 leaves the top byte unused, so opaque alpha is written instead.
            out[3] = format == CAIRO_FORMAT_RGB24 ? 255 : static_cast<std::uint8_t>(p >> 24);
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

}  // namespace engine
