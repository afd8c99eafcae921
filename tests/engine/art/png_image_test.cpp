// PNG bytes back into premultiplied RGBA8 pixels, as the share sheet shows a card it was handed.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <vector>

#include "engine/art/png_image.h"

namespace {

// Makes a tiny PNG in memory with cairo and hands it to DecodePng, so no picture is needed on
// disk. SamplePng fills a surface and writes it out through Append, which adds each piece cairo
// hands it to the end of the vector passed as closure. One test compares the decoded pixels with
// the drawn ones byte by byte; the other passes half a PNG, text and nothing, and expects an empty
// image with a reason.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A 3 × 2 picture: opaque red, half-transparent green, clear; opaque blue, white, black.
std::vector<std::uint8_t> SamplePng() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Each word is alpha, red, green, blue from the top byte down, already premultiplied.
    // 0x80008000 is green 128 at alpha 128; PNG stores it unpremultiplied as green 255, so the
    // decoder has to multiply again to give 0, 128, 0, 128.
    const std::uint32_t rows[2][3] = {{0xFFFF0000u, 0x80008000u, 0x00000000u}, {0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u}};
    // Cairo chooses the stride, so each 12-byte row is placed by it.
    for (int y = 0; y < 2; ++y) std::memcpy(data + y * stride, rows[y], sizeof rows[y]);
    // Cairo must be told that its pixels were changed directly before it reads them again.
    cairo_surface_mark_dirty(s);
    std::vector<std::uint8_t> png;
    EXPECT_EQ(cairo_surface_write_to_png_stream(s, &Append, &png), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
    return png;
}

TEST(PngImage, DecodesToPremultipliedRgbaRowsTopToBottom) {
    const engine::RasterImage image = engine::DecodePng(SamplePng());
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    const std::uint8_t expected[2][3][4] = {{{255, 0, 0, 255}, {0, 128, 0, 128}, {0, 0, 0, 0}},
                                            {{0, 0, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(image.At(x, y)[c], expected[y][x][c]) << x << "," << y << " channel " << c;
}

TEST(PngImage, RefusesWhatIsNotAWholePng) {
    std::vector<std::uint8_t> truncated = SamplePng();
    truncated.resize(truncated.size() / 2);
    const std::vector<std::uint8_t> text = {'<', 's', 'v', 'g', '>', ' ', ' ', ' ', ' ', ' '};
    for (const auto& bytes : {truncated, text, std::vector<std::uint8_t>{}}) {
        std::string error;
        const engine::RasterImage image = engine::DecodePng(bytes, &error);
        EXPECT_FALSE(image);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
