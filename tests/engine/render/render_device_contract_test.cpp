// What every drawing device does, run over the null device and the GL device in an offscreen
// context: the same calls, the same counts and refusals; where the device has pixels (GL), the
// pixels too.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/null_render_device.h"
#include "platform/log/log.h"
#include "tests/support/offscreen_gl.h"

namespace engine {
namespace {

// Both devices get this screen size. It divides by 4, which the frame test at the end needs for
// its 16 × 16 blur targets.
constexpr glm::ivec2 kScreen{64, 64};

using Rgb = std::array<int, 3>;

// One value of the test parameter. The PrintTo friend makes GoogleTest show the name in its
// messages instead of the raw bytes of the struct.
struct DeviceKind {
    const char* name;
    bool gl;
    friend void PrintTo(const DeviceKind& kind, std::ostream* os) { *os << kind.name; }
};

// Four corners of a rectangle in pixels with their uvs, and the two triangles over them.
struct Quad {
    std::array<Vertex, 4> vertices;
    // Both triangles share the diagonal from corner 0 to corner 2. The array is static, so a draw
    // call's index pointer does not depend on the life of a Quad.
    static constexpr std::array<std::uint16_t, 6> kIndices{0, 1, 2, 0, 2, 3};

    // uv0 at the rectangle's top-left corner, uv1 at its bottom-right (as a sprite is drawn).
    Quad(glm::vec2 min, glm::vec2 max, glm::u8vec4 color = glm::u8vec4(255), glm::vec2 uv0 = {0, 0},
         glm::vec2 uv1 = {1, 1}) {
        // Corners run counter-clockwise from the bottom left, with y upwards. The v coordinates
        // are swapped against y: the bottom corners take uv1.y and the top ones uv0.y, so a
        // picture stored top row first comes out upright.
        vertices = {{
            {{min.x, min.y, 0}, {uv0.x, uv1.y}, color},
            {{max.x, min.y, 0}, {uv1.x, uv1.y}, color},
            {{max.x, max.y, 0}, {uv1.x, uv0.y}, color},
            {{min.x, max.y, 0}, {uv0.x, uv0.y}, color},
        }};
    }
    // The call holds a pointer to this quad's vertices, so the quad must live until Draw has
    // returned. A temporary used inside the Draw statement does. The projection maps 0..targetSize
    // to clip space -1..1, so positions are pixels only when the viewport has that same size.
    DrawCall Call(Pipeline pipeline, TextureId texture, glm::ivec2 targetSize) const {
        return {.pipeline = pipeline,
                .texture = texture,
                .vertices = vertices.data(),
                .vertexCount = 4,
                .indices = kIndices.data(),
                .indexCount = 6,
                .transform = glm::ortho(0.0f, float(targetSize.x), 0.0f, float(targetSize.y), -1.0f, 1.0f)};
    }
};

// A full-target quad whose uvs equal its 0..1 position: how a render target is sampled.
Quad TargetQuad(glm::ivec2 size) {
    // The swapped v arguments undo the flip in the constructor: the bottom-left corner gets uv (0,
    // 0) and the top-right one (1, 1). With the default uvs a render target would be shown upside
    // down.
    return Quad({0, 0}, glm::vec2(size), glm::u8vec4(255), {0, 1}, {1, 0});
}

// Tests talk to the device through the base pointer and check their counts for both kinds. They
// then stop early where there are no pixels, and TearDown adds the checks every test shares.
class RenderDeviceContract : public ::testing::TestWithParam<DeviceKind> {
protected:
    void SetUp() override {
        if (GetParam().gl) {
            gl = std::make_unique<test_support::OffscreenGl>(kScreen);
            TVX_REQUIRE_GL(*gl);
            ASSERT_EQ(gl->device->ScreenSize(), kScreen) << "the offscreen drawable has the asked size";
            // The plain pointer is set last, after the checks that can end the set-up early. It
            // borrows from whichever of the two owners was filled.
            device = gl->device.get();
        } else {
            null = std::make_unique<NullRenderDevice>(kScreen);
            device = null.get();
        }
    }
    void TearDown() override {
        // The device can be missing here, because TearDown also runs when SetUp stopped early.
        if (gl && gl->device) {
            EXPECT_EQ(gl->device->TakeErrorCount(), 0) << "GL errors during the test";
        }
        if (null) {
            // The comparison is exact, so an unexpected misuse fails any test on the null device.
            // A test that misuses it on purpose has to raise expectedMisuses by the right amount.
            EXPECT_EQ(null->misuses(), expectedMisuses);
        }
    }
    bool pixels() const { return GetParam().gl; }

    std::vector<std::uint8_t> ReadScreen() {
        // The buffer starts out as 0xcd rather than zero, so that bytes the device failed to write
        // cannot pass for black.
        std::vector<std::uint8_t> out(std::size_t(kScreen.x) * kScreen.y * 3, 0xcd);
        EXPECT_TRUE(device->ReadScreenRGB(kScreen.x, kScreen.y, out.data()));
        return out;
    }
    // Rows are packed without padding, three bytes to a pixel. For (3, 3) the index is (3 * 64 +
    // 3) * 3 = 585.
    static Rgb At(const std::vector<std::uint8_t>& rgb, int x, int y) {  // y from the bottom
        const std::size_t i = (std::size_t(y) * kScreen.x + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // An empty pass is enough to clear, and it adds nothing to the draw count.
    void ClearScreen(glm::vec4 colour) {
        device->BeginPass({.clear = true, .clearColor = colour});
        device->EndPass();
    }
    // Draws a render target's texture 1:1 into the screen's bottom-left corner.
    void ShowTarget(RenderTargetId target) {
        // Viewport and projection both take the target's own size, which is what makes it one
        // texel per pixel. The helper opens its own pass, so no pass may be open when it is
        // called, and it adds one to the draw count.
        const glm::ivec2 size = device->TextureSize(device->RenderTargetTexture(target));
        device->BeginPass({.viewport = {0, 0, size.x, size.y}, .clear = true});
        const Quad quad = TargetQuad(size);
        device->Draw(quad.Call(Pipeline::Copy, device->RenderTargetTexture(target), size));
        device->EndPass();
    }

    std::unique_ptr<test_support::OffscreenGl> gl;
    std::unique_ptr<NullRenderDevice> null;
    RenderDevice* device = nullptr;
    // Compared with the null device's count in TearDown; it stays zero unless a test adds to it.
    std::uint64_t expectedMisuses = 0;
};

// Compares channel by channel with a tolerance, since blending and filtering round differently
// from the arithmetic in the tests.
void ExpectNear(const Rgb& got, const Rgb& want, int tolerance, const char* what) {
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(got[c], want[c], tolerance) << what << ", channel " << c << ": got (" << got[0] << ", " << got[1]
                                                << ", " << got[2] << ")";
    }
}

TEST_P(RenderDeviceContract, PixelsRoundTripThroughARenderTargetAndCopy) {
    // A 4 × 2 picture, rows top to bottom, each texel different.
    std::array<std::uint8_t, 4 * 2 * 4> picture{};
    // The factors keep each value within a byte: red runs from 20 to 230 and green from 200 down
    // to 60. Texel 5, for example, is (170, 100, 255).
    for (int i = 0; i < 8; ++i) {
        picture[i * 4 + 0] = std::uint8_t(20 + i * 30);
        picture[i * 4 + 1] = std::uint8_t(200 - i * 20);
        picture[i * 4 + 2] = std::uint8_t(i % 2 ? 255 : 0);
        picture[i * 4 + 3] = 255;
    }
    const TextureId texture = device->CreateTexture({.width = 4, .height = 2, .pixels = picture.data()});
    const RenderTargetId target = device->CreateRenderTarget(4, 2);
    ASSERT_TRUE(texture);
    ASSERT_TRUE(target);
    EXPECT_EQ(device->TextureSize(device->RenderTargetTexture(target)), glm::ivec2(4, 2));

    // Drawn upright into the target, as a sprite: uv (0, 0) at the top-left.
    device->BeginPass({.target = target, .clear = true});
    device->Draw(Quad({0, 0}, {4, 2}).Call(Pipeline::Copy, texture, {4, 2}));
    device->EndPass();
    ShowTarget(target);

    // One draw went into the target and one came from ShowTarget. The single upload is the texture
    // created with pixels; the target brought none.
    EXPECT_EQ(device->stats().drawCalls, 2u);
    EXPECT_EQ(device->stats().textureUploads, 1u);
    if (!pixels()) return;
    const std::vector<std::uint8_t> screen = ReadScreen();
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 4; ++x) {
            // Offset of the texel in the picture, four bytes each: row 1, x = 2 is texel 6 and
            // starts at byte 24.
            const int i = (row * 4 + x) * 4;
            // The picture's first row is the top one: screen row 1 from the bottom.
            EXPECT_EQ(At(screen, x, 1 - row), (Rgb{picture[i], picture[i + 1], picture[i + 2]}))
                << "texel " << x << ", row " << row;
        }
    }
    EXPECT_EQ(At(screen, 5, 0), (Rgb{0, 0, 0})) << "outside the viewport the pass cleared";

    // An update counts its rectangle from the top row too.
    const std::array<std::uint8_t, 8> red{255, 0, 0, 255, 255, 0, 0, 255};
    // The rectangle covers texels 1 and 2 of the second row from the top, which is the bottom row
    // on the screen. The checks below therefore look for red at y = 0.
    device->UpdateTexture(texture, 1, 1, 2, 1, red.data());
    // No clear is needed, because the quad covers the whole target.
    device->BeginPass({.target = target});
    device->Draw(Quad({0, 0}, {4, 2}).Call(Pipeline::Copy, texture, {4, 2}));
    device->EndPass();
    ShowTarget(target);
    const std::vector<std::uint8_t> updated = ReadScreen();
    EXPECT_EQ(At(updated, 1, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(updated, 2, 0), (Rgb{255, 0, 0}));
    // Bytes 16 to 18 belong to texel 4, the first of the lower row, just left of the updated
    // rectangle.
    EXPECT_EQ(At(updated, 0, 0), (Rgb{picture[16], picture[17], picture[18]}));
    EXPECT_EQ(At(updated, 1, 1), (Rgb{picture[4], picture[5], picture[6]})) << "the top row is untouched";
}

// Premultiplied blending adds the source colour to the target's colour times (1 - source alpha).
// The table tries it with and without a texture, and at both ends of the alpha range.
TEST_P(RenderDeviceContract, TexturedBlendsPremultipliedColourOverTheTarget) {
    const std::array<std::uint8_t, 4> halfGreen{0, 64, 0, 64};  // premultiplied: green at a quarter
    const TextureId texture = device->CreateTexture({.width = 1, .height = 1, .pixels = halfGreen.data()});
    struct Case {
        const char* what;
        TextureId texture;
        glm::u8vec4 colour;
        Rgb want;  // over opaque blue
    };
    // Half red keeps 255 - 128 = 127 of the blue. Texture times white adds green 64 and keeps 255
    // - 64 = 191. Half white scales the texel to about 32, which leaves 223. With alpha 0 the blue
    // stays whole and the red is simply added.
    const Case cases[] = {
        {"half red, no texture", {}, {128, 0, 0, 128}, {128, 0, 127}},
        {"texture × white", texture, {255, 255, 255, 255}, {0, 64, 191}},
        {"texture × half white", texture, {128, 128, 128, 128}, {0, 32, 223}},
        {"additive (alpha 0)", {}, {100, 0, 0, 0}, {100, 0, 255}},
        {"fully transparent", {}, {0, 0, 0, 0}, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        // Each case clears to opaque blue again, so that it blends over the known colour and not
        // over the previous result.
        device->BeginPass({.clear = true, .clearColor = {0, 0, 1, 1}});
        device->Draw(Quad({0, 0}, {8, 8}, c.colour).Call(Pipeline::Textured, c.texture, kScreen));
        device->EndPass();
        if (pixels()) {
            // The point lies inside the 8 × 8 quad, away from its edges. The tolerance of 1 covers
            // rounding to bytes.
            ExpectNear(At(ReadScreen(), 3, 3), c.want, 1, c.what);
        }
    }
    EXPECT_EQ(device->stats().drawCalls, std::size(cases));
}

TEST_P(RenderDeviceContract, TextDrawsCoverageInItsColourWithAnOutlineAround) {
    // A 16 × 16 atlas holding one 4 × 4 block of full coverage at texels 6..9.
    std::array<std::uint8_t, 16 * 16> atlas{};
    // The block is centred in the atlas, so it covers 6..9 on the screen as well, although rows
    // are counted from the top here and from the bottom there.
    for (int y = 6; y < 10; ++y)
        for (int x = 6; x < 10; ++x) atlas[y * 16 + x] = 255;
    const TextureId glyphs =
        device->CreateTexture({.width = 16, .height = 16, .format = TextureFormat::R8, .pixels = atlas.data()});
    const Quad glyph({0, 0}, {16, 16}, {255, 255, 0, 255});  // yellow, one texel per pixel

    device->BeginPass({.clear = true});
    device->Draw(glyph.Call(Pipeline::Text, glyphs, kScreen));
    device->EndPass();
    // The first picture has to be read before the second pass replaces it. The null device gets an
    // empty vector, which is not read because the test returns first.
    const std::vector<std::uint8_t> plain = pixels() ? ReadScreen() : std::vector<std::uint8_t>{};

    DrawCall outlined = glyph.Call(Pipeline::Text, glyphs, kScreen);
    // Here params.x sets the outline's width and params2 its colour. The first draw left both at
    // their defaults and must show no outline.
    outlined.params = {2.0f, 0, 0, 0};
    outlined.params2 = {0.0f, 0.0f, 1.0f, 1.0f};  // blue
    device->BeginPass({.clear = true});
    device->Draw(outlined);
    device->EndPass();
    EXPECT_EQ(device->stats().drawCalls, 2u);
    if (!pixels()) return;
    const std::vector<std::uint8_t> outline = ReadScreen();

    EXPECT_EQ(At(plain, 7, 7), (Rgb{255, 255, 0})) << "inside the glyph";
    EXPECT_EQ(At(plain, 11, 7), (Rgb{0, 0, 0})) << "no outline asked";
    EXPECT_EQ(At(outline, 7, 7), (Rgb{255, 255, 0})) << "the glyph over its outline";
    // The block ends at 9 and begins at 6, so these points lie two pixels from its edge, one on
    // each side. All four are checked because an outline could be missing in just one direction.
    for (const glm::ivec2 p : {glm::ivec2{11, 7}, {4, 8}, {7, 11}, {8, 4}}) {
        EXPECT_EQ(At(outline, p.x, p.y), (Rgb{0, 0, 255})) << "outline one texel beyond the glyph at " << p.x << ", " << p.y;
    }
    // The first three points lie four pixels from the block's edge, beyond what a width of 2 may
    // reach; the last is near the quad's corner.
    for (const glm::ivec2 p : {glm::ivec2{13, 7}, {2, 8}, {7, 13}, {1, 1}}) {
        EXPECT_EQ(At(outline, p.x, p.y), (Rgb{0, 0, 0})) << "nothing three texels beyond at " << p.x << ", " << p.y;
    }
}

TEST_P(RenderDeviceContract, BlurSpreadsAnImpulseSymmetricallyInBothDirections) {
    // An odd size gives a true centre texel with 8 texels on each side. The blur reaches 4, so
    // nothing touches the border and no edge handling enters the result.
    constexpr int kSize = 17;
    constexpr int kMid = 8;
    std::vector<std::uint8_t> impulse(kSize * kSize * 4, 0);
    // All four channels get the impulse, so the checks may read any one of them; below they use
    // red once and green once.
    for (int c = 0; c < 4; ++c) impulse[(kMid * kSize + kMid) * 4 + c] = 255;
    const TextureId source = device->CreateTexture({.width = kSize, .height = kSize, .pixels = impulse.data()});
    const RenderTargetId across = device->CreateRenderTarget(kSize, kSize);
    const RenderTargetId both = device->CreateRenderTarget(kSize, kSize);
    // These uvs mirror an uploaded picture top to bottom. That does no harm here, since the
    // impulse sits in the middle row.
    const Quad full = TargetQuad({kSize, kSize});
    // One texel expressed in uv units, because the blur takes its step as a uv offset in params.x
    // and params.y.
    const float texel = 1.0f / kSize;

    DrawCall horizontal = full.Call(Pipeline::Blur, source, {kSize, kSize});
    horizontal.params = {texel, 0, 0, 0};
    device->BeginPass({.target = across});
    device->Draw(horizontal);
    device->EndPass();
    // The second pass reads what the first one wrote. It needs a target of its own, because a
    // target cannot be sampled while it is being drawn into.
    DrawCall vertical = full.Call(Pipeline::Blur, device->RenderTargetTexture(across), {kSize, kSize});
    vertical.params = {0, texel, 0, 0};
    device->BeginPass({.target = both});
    device->Draw(vertical);
    device->EndPass();
    // Counted before the calls to ShowTarget below, which add draws of their own.
    EXPECT_EQ(device->stats().drawCalls, 2u);
    if (!pixels()) return;

    ShowTarget(across);
    const std::vector<std::uint8_t> once = ReadScreen();
    // The nine-tap Gaussian's weights from the centre out.
    const double want[] = {0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162};
    // The centre weight plus twice the other four makes 1, so the whole row must still add up to
    // about 255, the brightness of the single texel.
    int sum = 0;
    for (int d = -kMid; d <= kMid; ++d) {
        const int v = At(once, kMid + d, kMid)[0];
        sum += v;
        // The centre should hold 0.227 * 255, about 58, and offset 4 about 4. From offset 5 on
        // there are no taps, so zero is expected.
        const double expected = std::abs(d) < 5 ? want[std::abs(d)] * 255 : 0;
        EXPECT_NEAR(v, expected, 2) << "offset " << d;
        EXPECT_NEAR(v, At(once, kMid - d, kMid)[0], 1) << "left and right of the impulse alike at " << d;
        // The row next to the impulse must stay black; a step in the wrong direction would show up
        // here.
        EXPECT_EQ(At(once, kMid + d, kMid + 1)[0], 0) << "a horizontal pass stays on its row";
    }
    EXPECT_NEAR(sum, 255, 4) << "the blur keeps the total";

    ShowTarget(both);
    const std::vector<std::uint8_t> twice = ReadScreen();
    // Five texels each way is one more than the blur reaches, so the first black ring is compared
    // too.
    for (int dy = -5; dy <= 5; ++dy) {
        for (int dx = -5; dx <= 5; ++dx) {
            const int v = At(twice, kMid + dx, kMid + dy)[1];
            EXPECT_NEAR(v, At(twice, kMid - dx, kMid + dy)[1], 1) << dx << ", " << dy;
            EXPECT_NEAR(v, At(twice, kMid + dx, kMid - dy)[1], 1) << dx << ", " << dy;
            // Swapping dx and dy compares the two directions, which shows that the vertical pass
            // uses the same weights as the horizontal one.
            EXPECT_NEAR(v, At(twice, kMid + dy, kMid + dx)[1], 1) << "the same across as down at " << dx << ", " << dy;
        }
    }
    // An entirely black or evenly grey picture would pass all the symmetry checks. This one
    // demands a real peak: about 13 in the centre against about 10 one step along the diagonal.
    EXPECT_GT(At(twice, kMid, kMid)[1], At(twice, kMid + 1, kMid + 1)[1]);
}

TEST_P(RenderDeviceContract, ScissorAndViewportKeepDrawsInsideTheirRectangles) {
    // The quad covers the whole screen, so only the scissor can limit what gets lit.
    const Quad everything({0, 0}, glm::vec2(kScreen), {255, 255, 255, 255});
    DrawCall clipped = everything.Call(Pipeline::Textured, {}, kScreen);
    clipped.scissor = {8, 4, 16, 8};  // from the bottom-left
    device->BeginPass({.clear = true});
    device->Draw(clipped);
    device->EndPass();
    EXPECT_EQ(device->stats().drawCalls, 1u);
    if (pixels()) {
        const std::vector<std::uint8_t> screen = ReadScreen();
        int lit = 0;
        // The bounds start inside out, so the first lit pixel sets both of them. If nothing is lit
        // they keep these values and the checks fail.
        glm::ivec2 lo(kScreen), hi(-1);
        for (int y = 0; y < kScreen.y; ++y) {
            for (int x = 0; x < kScreen.x; ++x) {
                if (At(screen, x, y)[0] != 255) continue;
                ++lit;
                lo = glm::min(lo, glm::ivec2(x, y));
                hi = glm::max(hi, glm::ivec2(x, y));
            }
        }
        // The count and the bounds work together: 128 lit pixels within a box 16 wide and 8 high
        // leave no gap and nothing outside it.
        EXPECT_EQ(lit, 16 * 8);
        EXPECT_EQ(lo, glm::ivec2(8, 4));
        EXPECT_EQ(hi, glm::ivec2(23, 11));
    }

    // The next draw has no scissor, and a viewport squeezes the whole clip space into its corner.
    device->BeginPass({.viewport = {32, 0, 32, 16}, .clear = true});
    // The projection still spans 64 × 64, so the viewport shrinks the full quad into x 32..63 and
    // y 0..15.
    device->Draw(Quad({0, 0}, glm::vec2(kScreen)).Call(Pipeline::Textured, {}, kScreen));
    device->EndPass();
    if (!pixels()) return;
    const std::vector<std::uint8_t> corner = ReadScreen();
    // Two opposite corner pixels inside the viewport must be lit, and the pixels just left of it
    // and just above it must be black.
    EXPECT_EQ(At(corner, 32, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(At(corner, 63, 15), (Rgb{255, 255, 255}));
    EXPECT_EQ(At(corner, 31, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(corner, 32, 16), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(corner, 10, 6), (Rgb{0, 0, 0})) << "the earlier picture was cleared (clear ignores the scissor)";
}

// A strip one pixel high at the bottom and another at the top, in different colours, reveal the
// row order of the returned bytes.
TEST_P(RenderDeviceContract, ScreenIsReadBottomRowFirst) {
    device->BeginPass({.clear = true});
    device->Draw(Quad({0, 0}, {float(kScreen.x), 1}, {255, 0, 0, 255}).Call(Pipeline::Textured, {}, kScreen));
    device->Draw(Quad({0, float(kScreen.y - 1)}, glm::vec2(kScreen), {0, 255, 0, 255})
                     .Call(Pipeline::Textured, {}, kScreen));
    device->EndPass();
    std::vector<std::uint8_t> rgb(std::size_t(kScreen.x) * kScreen.y * 3, 0xcd);
    ASSERT_TRUE(device->ReadScreenRGB(kScreen.x, kScreen.y, rgb.data()));
    EXPECT_EQ(device->stats().drawCalls, 2u);
    if (!pixels()) {
        // The null device has no picture but must still fill the buffer with zeros, so none of the
        // 0xcd bytes may remain.
        EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](std::uint8_t b) { return b == 0; }));
        return;
    }
    EXPECT_EQ((Rgb{rgb[0], rgb[1], rgb[2]}), (Rgb{255, 0, 0})) << "the first bytes are the bottom row";
    const std::size_t last = rgb.size() - 3;
    EXPECT_EQ((Rgb{rgb[last], rgb[last + 1], rgb[last + 2]}), (Rgb{0, 255, 0})) << "the last are the top row";
    std::vector<std::uint8_t> part(8 * 2 * 3);
    EXPECT_TRUE(device->ReadScreenRGB(8, 2, part.data()));
    EXPECT_EQ((Rgb{part[0], part[1], part[2]}), (Rgb{255, 0, 0})) << "a smaller read starts at the bottom-left";
    // Byte 24 begins the second row of this read, 8 pixels of 3 bytes further on. Black there
    // shows that rows are packed to the requested width and not to the screen's.
    EXPECT_EQ((Rgb{part[24], part[25], part[26]}), (Rgb{0, 0, 0}));
    // A rectangle away from the corner: its first row is the screen's top one here.
    std::vector<std::uint8_t> top(4 * 1 * 3);
    EXPECT_TRUE(device->ReadScreenRGB(3, kScreen.y - 1, 4, 1, top.data()));
    EXPECT_EQ((Rgb{top[0], top[1], top[2]}), (Rgb{0, 255, 0}));
    // The buffer is large enough for either refused read, so a device that wrongly went ahead
    // would fail the check without writing past the end.
    std::vector<std::uint8_t> big(std::size_t(kScreen.x + 1) * kScreen.y * 3);
    platform::ScopedLogCapture log;
    EXPECT_FALSE(device->ReadScreenRGB(kScreen.x + 1, kScreen.y, big.data())) << "larger than the screen";
    // The width alone would fit, but starting at x = 1 the rectangle ends at 65 on a screen 64
    // wide. Offset and size have to be checked together.
    EXPECT_FALSE(device->ReadScreenRGB(1, 0, kScreen.x, 1, big.data())) << "past the screen's right side";
}

TEST_P(RenderDeviceContract, MipmapsWhenAskedAndKeptAfterAnUpdate) {
    // Only the centre 2 × 2 of a 4 × 4 texture is white: sampled once at its centre, the full
    // level gives white and the 1 × 1 level the average, a quarter.
    std::array<std::uint8_t, 4 * 4 * 4> centre{};
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x)
            for (int c = 0; c < 4; ++c) centre[(y * 4 + x) * 4 + c] = 255;
    const TextureId plain = device->CreateTexture({.width = 4, .height = 4, .pixels = centre.data()});
    const TextureId mipped = device->CreateTexture({.width = 4, .height = 4, .mipmaps = true, .pixels = centre.data()});
    // Squeezing four texels into one pixel in each direction selects level 2 of the mipmaps, since
    // 4 halves to 2 and then to 1.
    const Quad pixel({0, 0}, {1, 1});
    // Draws the texture into one pixel and returns its red channel. The null device returns 0 but
    // still goes through the same calls, so the upload count below holds for both.
    const auto drawn = [&](TextureId texture) {
        device->BeginPass({.clear = true});
        device->Draw(pixel.Call(Pipeline::Copy, texture, kScreen));
        device->EndPass();
        return pixels() ? At(ReadScreen(), 0, 0)[0] : 0;
    };
    const int full = drawn(plain);
    const int small = drawn(mipped);
    std::array<std::uint8_t, 4 * 4 * 4> white;
    white.fill(255);
    // The whole base level turns white. If the smaller levels were not rebuilt, the next draw
    // would still give the old quarter.
    device->UpdateTexture(mipped, 0, 0, 4, 4, white.data());
    const int updated = drawn(mipped);
    // Two textures created with pixels and one update make three uploads.
    EXPECT_EQ(device->stats().textureUploads, 3u);
    if (!pixels()) return;
    EXPECT_EQ(full, 255);
    // Four white texels out of sixteen average 255 / 4 = 63.75, so 64 after rounding.
    EXPECT_NEAR(small, 64, 1);
    EXPECT_EQ(updated, 255) << "the small levels follow an update";
}

// One device goes through all the cases, so each case that opens a pass also ends it. A pass left
// open would upset the clear that starts the next case.
TEST_P(RenderDeviceContract, RefusedCallsDrawNothing) {
    platform::ScopedLogCapture log;  // the GL device says each kind once
    // The quad has vertices 0 to 3, so the last index, 4, is the first one out of range.
    const std::array<std::uint16_t, 6> pastTheEnd{0, 1, 2, 0, 2, 4};
    struct Case {
        const char* what;
        // This has to be a std::function, because the case with the bad index captures the index
        // array by reference.
        std::function<void(RenderDevice&, const Quad&)> run;
    };
    const Case cases[] = {
        {"draw outside a pass", [](RenderDevice& d, const Quad& q) { d.Draw(q.Call(Pipeline::Textured, {}, kScreen)); }},
        {"sampling the target being drawn",
         [](RenderDevice& d, const Quad& q) {
             const RenderTargetId t = d.CreateRenderTarget(8, 8);
             d.BeginPass({.target = t});
             d.Draw(q.Call(Pipeline::Copy, d.RenderTargetTexture(t), kScreen));
             d.EndPass();
         }},
        {"a destroyed texture",
         [](RenderDevice& d, const Quad& q) {
             const TextureId t = d.CreateTexture({.width = 1, .height = 1});
             d.DestroyTexture(t);
             d.BeginPass({});
             d.Draw(q.Call(Pipeline::Textured, t, kScreen));
             d.EndPass();
         }},
        {"no vertices",
         [](RenderDevice& d, const Quad& q) {
             DrawCall call = q.Call(Pipeline::Textured, {}, kScreen);
             call.vertexCount = 0;
             d.BeginPass({});
             d.Draw(call);
             d.EndPass();
         }},
        {"an index past the vertices",
         [&](RenderDevice& d, const Quad& q) {
             DrawCall call = q.Call(Pipeline::Textured, {}, kScreen);
             // Only the index pointer changes; the count stays at six, so the bad value is the
             // last index of an otherwise valid call.
             call.indices = pastTheEnd.data();
             d.BeginPass({});
             d.Draw(call);
             d.EndPass();
         }},
        {"a pass into an unknown target",
         [](RenderDevice& d, const Quad& q) {
             // This test has created at most one target by now, so 77 is an id the device did not
             // hand out.
             d.BeginPass({.target = RenderTargetId{77}});
             d.Draw(q.Call(Pipeline::Textured, {}, kScreen));
             d.EndPass();
         }},
    };
    // Listed in the order of the cases. Five add one misuse each, while the refused pass into the
    // unknown target adds two over its three calls. A new case needs an entry here too.
    const std::uint64_t nullMisusesPerCase[] = {1, 1, 1, 1, 1, 2};
    const Quad quad({0, 0}, glm::vec2(kScreen), {255, 255, 255, 255});
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The screen is cleared to black and the quad is white, so a draw that slipped through
        // would show at the pixel read below.
        ClearScreen({0, 0, 0, 1});
        // Earlier cases share the device, so the count is compared with its value just before the
        // call.
        const std::uint64_t before = device->stats().drawCalls;
        cases[i].run(*device, quad);
        EXPECT_EQ(device->stats().drawCalls, before) << cases[i].what;
        if (pixels()) {
            EXPECT_EQ(At(ReadScreen(), 5, 5), (Rgb{0, 0, 0})) << cases[i].what;
        }
        // Added for both devices, but only TearDown's check on the null device uses it.
        expectedMisuses += nullMisusesPerCase[i];
    }
}

// A frame shaped like the menu's: the world into a full-size target, a quarter-size blur in
// ping-pong targets, the picture scaled back onto the screen, and a panel with text over it.
TEST_P(RenderDeviceContract, SteadyFramesCreateNothing) {
    const std::array<std::uint8_t, 4> opaque{200, 100, 50, 255};
    const TextureId sprite = device->CreateTexture({.width = 1, .height = 1, .pixels = opaque.data()});
    std::array<std::uint8_t, 64> coverage;
    coverage.fill(255);
    const TextureId glyphs = device->CreateTexture({.width = 8, .height = 8, .format = TextureFormat::R8,
                                                    .pixels = coverage.data()});
    const RenderTargetId world = device->CreateRenderTarget(kScreen.x, kScreen.y);
    const RenderTargetId ping = device->CreateRenderTarget(kScreen.x / 4, kScreen.y / 4);
    const RenderTargetId pong = device->CreateRenderTarget(kScreen.x / 4, kScreen.y / 4);
    const glm::ivec2 small = kScreen / 4;

    // 250 quads a frame, so that the streaming buffers wrap during the run.
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
    for (int i = 0; i < 250; ++i) {
        // Sixteen quads of 4 × 4 pixels to a row. The last one, i = 249, starts at (36, 60), so
        // the top row is filled only up to x = 40.
        const Quad q({float(i % 16) * 4, float(i / 16) * 4}, {float(i % 16) * 4 + 4, float(i / 16) * 4 + 4});
        // The indices go in before the quad's vertices, because the current vertex count is the
        // number its first corner will get. In all there are 1000 vertices, which 16-bit indices
        // can address.
        for (const std::uint16_t k : Quad::kIndices) indices.push_back(std::uint16_t(vertices.size() + k));
        vertices.insert(vertices.end(), q.vertices.begin(), q.vertices.end());
    }
    const glm::mat4 screenSpace = glm::ortho(0.0f, float(kScreen.x), 0.0f, float(kScreen.y), -1.0f, 1.0f);
    const Quad smallQuad = TargetQuad(small);
    const Quad screenQuad = TargetQuad(kScreen);
    const Quad label({40, 40}, {48, 48}, {255, 255, 255, 255});
    const auto frame = [&] {
        device->BeginPass({.target = world, .clear = true, .clearColor = {0, 0, 0.5f, 1}});
        device->Draw({.texture = sprite, .vertices = vertices.data(), .vertexCount = int(vertices.size()),
                      .indices = indices.data(), .indexCount = int(indices.size()), .transform = screenSpace});
        device->EndPass();
        device->BeginPass({.target = ping});
        device->Draw(smallQuad.Call(Pipeline::Copy, device->RenderTargetTexture(world), small));
        device->EndPass();
        // Each round blurs across into pong and back down into ping. The result is therefore
        // always in ping, which the copy to the screen reads.
        for (int pass = 0; pass < 3; ++pass) {
            DrawCall h = smallQuad.Call(Pipeline::Blur, device->RenderTargetTexture(ping), small);
            h.params = {1.0f / small.x, 0, 0, 0};
            device->BeginPass({.target = pong});
            device->Draw(h);
            device->EndPass();
            DrawCall v = smallQuad.Call(Pipeline::Blur, device->RenderTargetTexture(pong), small);
            v.params = {0, 1.0f / small.y, 0, 0};
            device->BeginPass({.target = ping});
            device->Draw(v);
            device->EndPass();
        }
        // This pass does not clear, because the copied picture covers the whole screen. The label
        // comes second in the same pass, so it lies on top.
        device->BeginPass({});
        device->Draw(screenQuad.Call(Pipeline::Copy, device->RenderTargetTexture(ping), kScreen));
        DrawCall text = label.Call(Pipeline::Text, glyphs, kScreen);
        text.params = {1.0f, 0, 0, 0};
        text.params2 = {0, 0, 0, 1};
        device->Draw(text);
        device->EndPass();
        device->Finish();
    };
    frame();  // the first frame may make what GL makes lazily
    // These are copies taken after the warm-up frame, so they stay put while the device's own
    // figures move on.
    const DeviceStats statsBefore = device->stats();
    const GlCounters countersBefore = gl ? gl->device->counters() : GlCounters{};
    GLuint probeBefore = 0;
    // Taking a texture name and giving it back shows where GL's numbering stands, independently of
    // the device's own counters.
    if (gl) glGenTextures(1, &probeBefore), glDeleteTextures(1, &probeBefore);

    constexpr int kFrames = 300;
    for (int i = 0; i < kFrames; ++i) frame();

    EXPECT_EQ(device->stats().texturesCreated, statsBefore.texturesCreated);
    EXPECT_EQ(device->stats().renderTargetsCreated, statsBefore.renderTargetsCreated);
    EXPECT_EQ(device->stats().texturesDestroyed, statsBefore.texturesDestroyed);
    // A frame makes ten draws: the sprites, the reduced copy, six blur passes, the copy to the
    // screen and the label.
    EXPECT_EQ(device->stats().drawCalls - statsBefore.drawCalls, std::uint64_t(kFrames) * 10);
    if (!gl) return;
    const GlCounters& after = gl->device->counters();
    EXPECT_EQ(after.objectsCreated, countersBefore.objectsCreated);
    EXPECT_EQ(after.objectsDeleted, countersBefore.objectsDeleted);
    // Counted from the device's start, so even the first frame must fit the buffers at their
    // initial size.
    EXPECT_EQ(after.ringGrowths, 0u);
    EXPECT_GE(after.ringWraps, 1u) << "the run streamed enough to wrap the ring, so wrapping was covered";
    GLuint probeAfter = 0;
    glGenTextures(1, &probeAfter);
    glDeleteTextures(1, &probeAfter);
    // Mesa hands out the next name above the highest ever used, other drivers may reuse the freed
    // one: either way a name taken in between would show.
    EXPECT_LE(probeAfter, probeBefore + 1) << "no GL texture name was taken behind the device's back";
    // After all the wrapping the picture is still right: the blurred world's blue and the sprites.
    const Rgb centre = At(ReadScreen(), 20, 20);
    ExpectNear(centre, {200, 100, 50}, 2, "a sprite seen through the blur");
}

// Runs every test of the fixture once for each device. The last argument puts the kind's name in
// the test name, so it must be unique and contain only characters GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P(Devices, RenderDeviceContract,
                         ::testing::Values(DeviceKind{"Null", false}, DeviceKind{"Gl", true}),
                         [](const ::testing::TestParamInfo<DeviceKind>& kind) { return std::string(kind.param.name); });

}  // namespace
}  // namespace engine
