/*
 * Copies packed RGB rows into a Cairo surface, encodes that as PNG in memory and passes the bytes
 * to the atomic file write. The file is not touched until encoding has succeeded.
 */
#include "app/png_file.h"

#include <cairo.h>

#include <span>

#include "platform/files/files.h"

namespace app {

namespace {

// Cairo delivers the PNG in pieces, in order; closure is the byte vector that WritePng passes
// along.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgb, int width, int height, std::string* error) {
    // The sides are widened before multiplying, so the product is not computed in int. A 2 × 2
    // picture needs 12 bytes; extra bytes are ignored.
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        *error = "no picture to write";
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        *error = cairo_status_to_string(cairo_surface_status(surface));
        // Cairo returns an error surface rather than null, and destroying it is allowed.
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        // Cairo may pad its rows, so they are found by stride, while the input is tightly packed.
        // Each pixel is one native 32-bit word: red 1, green 2, blue 3 become 0xFF010203.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        const std::uint8_t* in = rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
        for (int x = 0; x < width; ++x, in += 3)
            row[x] = 0xFF000000u | std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]};
    }
    // Cairo must be told about pixels changed behind its back, as it was asked to flush before
    // they were.
    cairo_surface_mark_dirty(surface);
    std::vector<std::uint8_t> bytes;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, Append, &bytes);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = cairo_status_to_string(status);
        return false;
    }
    return platform::WriteFileAtomic(path, std::span<const std::uint8_t>(bytes), error);
}

}  // namespace app
