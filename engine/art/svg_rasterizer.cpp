/*
 * Parses SVG text with librsvg, draws it onto a Cairo surface and copies the result out as RGBA
 * bytes. Both the size query and the rendering go through Open, which enforces the length limit
 * and turns parser errors into text. RasterizeSvgRows does the drawing for one band of rows;
 * RasterizeSvg is the same call with a single band covering the picture. FallbackImage needs
 * neither library and draws its checker directly.
 */
#include "engine/art/svg_rasterizer.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace engine {

namespace {

// The handle is a GObject, so it is released by dropping its reference, not with delete.
struct HandleDeleter {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleDeleter>;

// Returns an owning handle, or null with the reason in error. A GError belongs to the caller, so
// its message is copied before it is freed.
Handle Open(std::string_view svg, std::string* error) {
    if (svg.empty()) {
        if (error) *error = "the SVG document is empty";
        return nullptr;
    }
    if (svg.size() > MAX_SVG_BYTES) {
        if (error) *error = "the SVG document is larger than " + std::to_string(MAX_SVG_BYTES) + " bytes";
        return nullptr;
    }
    GError* gerror = nullptr;
    // No base file: relative references (images, other documents) cannot reach the disk.
    RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror);
    if (!h) {
        if (error) *error = std::string("the SVG document cannot be read: ") + (gerror ? gerror->message : "unknown error");
        if (gerror) g_error_free(gerror);
        return nullptr;
    }
    return Handle(h);
}

}  // namespace

bool SvgIntrinsicSize(std::string_view svg, SvgSize* size, std::string* error) {
    Handle h = Open(svg, error);
    if (!h) return false;
    gdouble w = 0, hgt = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(h.get(), &w, &hgt)) {
        size->width = w;
        size->height = hgt;
        return true;
    }
    // Reached when the size cannot be resolved to pixels, for instance with percentages. The
    // viewBox then stands in: "0 0 24 12" gives 24 x 12. The dimensions not needed are passed as
    // null.
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(h.get(), nullptr, nullptr, nullptr, nullptr, &hasViewBox, &viewBox);
    if (!hasViewBox || viewBox.width <= 0 || viewBox.height <= 0) {
        if (error) *error = "the SVG document has neither a size in pixels nor a viewBox";
        return false;
    }
    size->width = viewBox.width;
    size->height = viewBox.height;
    return true;
}

// Each call parses the document anew and shares nothing with other calls except dest, where it
// writes only its own rows. All checks and the rendering come before the first write, so a failure
// leaves dest untouched.
bool RasterizeSvgRows(std::string_view svg, int width, int height, int firstRow, int rows, std::uint8_t* dest,
                      std::string* error) {
    if (width <= 0 || height <= 0 || width > MAX_RASTER_SIDE || height > MAX_RASTER_SIDE) {
        if (error)
            *error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels is outside 1 to " + std::to_string(MAX_RASTER_SIDE);
        return false;
    }
    if (firstRow < 0 || rows <= 0 || firstRow + rows > height) {
        if (error) *error = "rows " + std::to_string(firstRow) + " to " + std::to_string(firstRow + rows) + " are outside the picture";
        return false;
    }
    Handle h = Open(svg, error);
    if (!h) return false;

    // The surface is only as tall as the band, which limits the memory each worker needs.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, rows);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        if (error) *error = "no memory for a picture of " + std::to_string(width) + " x " + std::to_string(height);
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    // Shifts the picture up so that firstRow lands on the surface's row 0; whatever falls outside
    // the band is clipped. The viewport below keeps the full picture's size, otherwise each band
    // would scale the document to itself.
    cairo_translate(cr, 0.0, -static_cast<double>(firstRow));
    RsvgRectangle viewport{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
    GError* gerror = nullptr;
    const bool ok = rsvg_handle_render_document(h.get(), cr, &viewport, &gerror);
    cairo_destroy(cr);
    if (!ok) {
        if (error) *error = std::string("the SVG document cannot be rendered: ") + (gerror ? gerror->message : "unknown error");
        if (gerror) g_error_free(gerror);
        cairo_surface_destroy(surface);
        return false;
    }
    // Pending drawing must reach the memory before the pixels are read directly.
    cairo_surface_flush(surface);

    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < rows; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        // dest starts at the picture's row 0, not the band's: with width 2048 and firstRow 128,
        // the first byte written is 128 * 2048 * 4 = 1048576.
        std::uint8_t* out = dest + (static_cast<std::size_t>(firstRow + y) * width) * 4;
        for (int x = 0; x < width; ++x) {
            // Cairo's pixel is a native-endian 0xAARRGGBB word, already premultiplied.
            std::uint32_t p;
            std::memcpy(&p, row + x * 4, 4);
            out[0] = static_cast<std::uint8_t>(p >> 16);
            out[1] = static_cast<std::uint8_t>(p >> 8);
            out[2] = static_cast<std::uint8_t>(p);
            out[3] = static_cast<std::uint8_t>(p >> 24);
            out += 4;
        }
    }
    cairo_surface_destroy(surface);
    return true;
}

RasterImage RasterizeSvg(std::string_view svg, int width, int height, std::string* error) {
    RasterImage image;
    // With an invalid size the buffer stays empty, and RasterizeSvgRows refuses the size before
    // using the pointer.
    if (width > 0 && height > 0 && width <= MAX_RASTER_SIDE && height <= MAX_RASTER_SIDE)
        image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    if (!RasterizeSvgRows(svg, width, height, 0, height, image.pixels.data(), error)) return {};
    image.width = width;
    image.height = height;
    return image;
}

RasterImage FallbackImage(int width, int height) {
    RasterImage image;
    if (width <= 0 || height <= 0) return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    // A quarter of the shorter side: 64 x 64 gives cells of 16. Below 4 pixels the quotient is 0,
    // and the floor of 1 prevents a division by zero.
    const int cell = std::max(1, std::min(width, height) / 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool magenta = ((x / cell) + (y / cell)) % 2 == 0;
            std::uint8_t* p = image.At(x, y);
            p[0] = 255;
            p[1] = magenta ? 0 : 255;
            p[2] = 255;
            p[3] = 255;
        }
    return image;
}

// The macro is a string literal, so the view stays valid for the program's lifetime.
std::string_view RasterizerVersion() { return LIBRSVG_VERSION; }

}  // namespace engine
