// The null device keeps handles honest: it refuses what a GL device could not do and counts
// the rest, so scene-side tests can rely on its figures.
#include "engine/render/null_render_device.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace engine {
namespace {

// These vertices are value-initialised. The tests look at counts and refusals, so the positions
// don't matter.
constexpr std::array<Vertex, 3> kTriangle{};

// The call points into the namespace-level array, so it stays valid after this function returns.
// It sets no indices: the three vertices are the whole triangle.
DrawCall TriangleWith(TextureId texture) {
    return {.texture = texture, .vertices = kTriangle.data(), .vertexCount = 3};
}

TEST(NullRenderDeviceTest, CountsDrawsAndKeepsTrackOfLiveHandles) {
    NullRenderDevice device;
    const TextureId texture = device.CreateTexture({.width = 4, .height = 2});
    const RenderTargetId target = device.CreateRenderTarget(270, 480);
    EXPECT_EQ(device.TextureSize(texture), glm::ivec2(4, 2));
    EXPECT_EQ(device.TextureSize(device.RenderTargetTexture(target)), glm::ivec2(270, 480));
    // Two textures live here: the one created directly and the one that belongs to the render
    // target.
    EXPECT_EQ(device.liveTextures(), 2);

    device.BeginPass({.target = target, .clear = true});
    device.Draw(TriangleWith(texture));
    device.EndPass();
    device.BeginPass({});
    // Sampling the target's texture is allowed now, because the pass that drew into the target has
    // ended and this one goes to the screen.
    device.Draw(TriangleWith(device.RenderTargetTexture(target)));
    device.EndPass();

    EXPECT_EQ(device.stats().passes, 2u);
    EXPECT_EQ(device.stats().drawCalls, 2u);
    // Two draws of three vertices each make six.
    EXPECT_EQ(device.stats().vertices, 6u);
    EXPECT_EQ(device.misuses(), 0u);

    // Destroying the target must release its texture as well: only one DestroyTexture follows, yet
    // no texture may be left alive.
    device.DestroyRenderTarget(target);
    device.DestroyTexture(texture);
    EXPECT_EQ(device.liveTextures(), 0);
    EXPECT_EQ(device.liveRenderTargets(), 0);
    EXPECT_EQ(device.misuses(), 0u);
}

// Each row of the table misuses the device in one way. A row passes when the device noted at least
// one misuse and counted no draw.
TEST(NullRenderDeviceTest, RefusesWhatAGpuCouldNotDo) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*run)(NullRenderDevice&);
    };
    const Case cases[] = {
        {"draw outside a pass", [](NullRenderDevice& d) { d.Draw(TriangleWith({})); }},
        {"pass inside a pass",
         [](NullRenderDevice& d) {
             d.BeginPass({});
             d.BeginPass({});
         }},
        {"sampling the target being drawn",
         [](NullRenderDevice& d) {
             // The target is valid and the pass is open, so the only thing wrong is that the draw
             // reads the texture it is writing to.
             const RenderTargetId t = d.CreateRenderTarget(8, 8);
             d.BeginPass({.target = t});
             d.Draw(TriangleWith(d.RenderTargetTexture(t)));
         }},
        {"a destroyed texture",
         [](NullRenderDevice& d) {
             const TextureId t = d.CreateTexture({.width = 1, .height = 1});
             // The texture is destroyed before the pass opens, so the draw carries an id that was
             // once valid.
             d.DestroyTexture(t);
             d.BeginPass({});
             d.Draw(TriangleWith(t));
         }},
        {"destroying a target's own texture",
         [](NullRenderDevice& d) { d.DestroyTexture(d.RenderTargetTexture(d.CreateRenderTarget(8, 8))); }},
        {"an update beyond the texture",
         [](NullRenderDevice& d) {
             // The rectangle starts at x = 1 and is 2 wide, so it would end at 3 in a texture 2
             // wide. Its single row at y = 1 does fit.
             const std::uint8_t px[4] = {};
             d.UpdateTexture(d.CreateTexture({.width = 2, .height = 2}), 1, 1, 2, 1, px);
         }},
        {"an empty texture", [](NullRenderDevice& d) { d.CreateTexture({.width = 0, .height = 4}); }},
    };
    for (const Case& c : cases) {
        // A fresh device for each case keeps one case's misuses from satisfying the next, and a
        // pass left open cannot spill over.
        NullRenderDevice device;
        c.run(device);
        EXPECT_GE(device.misuses(), 1u) << c.what;
        EXPECT_EQ(device.stats().drawCalls, 0u) << c.what;
    }
}

}  // namespace
}  // namespace engine
