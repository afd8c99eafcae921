// The GL drawing device carrying the reference load (bench/reference/frame_load.h) in an
// offscreen context: its frame time with a Finish per frame, beside the reference programs run
// offscreen too, and proof that a steady frame allocates nothing and creates no GL object.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "bench/alloc_counter.h"
#include "bench/reference/frame_load.h"
#include "engine/render/gl/gl_render_device.h"
#include "platform/os/sdl/sdl_window.h"

namespace {

using namespace frame_load;
using engine::DrawCall;
using engine::Pipeline;
using engine::RenderTargetId;
using engine::TextureId;
using engine::Vertex;

// Times a synthetic game frame drawn through engine::RenderDevice. LoadOnDevice makes its textures
// and targets once; each Frame then empties two shared arrays, and each Draw appends quads to them
// and hands the device that stretch. A play frame is one pass to the window. A menu frame draws
// the world into a target, blurs it at a lower resolution and lays panel, buttons and text over
// it. The benchmark opens the window, then the device, then the load, and runs warm-up frames
// before it reads the counters it compares against.
std::vector<std::uint8_t> Disc(int side, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> px(std::size_t(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float d = std::hypot(x + 0.5f - side / 2.0f, y + 0.5f - side / 2.0f) / (side / 2.0f);
            // d is 0 at the centre and 1 at the rim, so alpha is full up to 7/8 of the radius and
            // fades to 0 over the last eighth: 4 pixels for a side of 64. The corners lie beyond 1
            // and clamp to 0.
            const float a = std::clamp((1.0f - d) * 8.0f, 0.0f, 1.0f);
            std::uint8_t* p = &px[(std::size_t(y) * side + x) * 4];
            // Colour is premultiplied by alpha: at half coverage a red of 250 is stored as 125,
            // with an alpha of 127.
            p[0] = std::uint8_t(r * a);
            p[1] = std::uint8_t(g * a);
            p[2] = std::uint8_t(b * a);
            p[3] = std::uint8_t(255 * a);
        }
    }
    return px;
}

// The reference load as device calls: geometry in reserved buffers, one draw per sprite and
// line, one per batch of glyphs, the blur in ping-pong targets.
class LoadOnDevice {
public:
    // The pixel arrays live only in this constructor, and each disc for one turn of its loop, so
    // the device must be done with them when CreateTexture returns. The device must outlive this
    // object, which keeps a reference to it.
    LoadOnDevice(engine::RenderDevice& device, glm::ivec2 size) : d_(device), size_(size) {
        std::vector<std::uint8_t> backdrop(std::size_t(kBackdropTextureWidth) * kBackdropTextureHeight * 4, 200);
        backdrop_ = d_.CreateTexture({.width = kBackdropTextureWidth, .height = kBackdropTextureHeight,
                                      .pixels = backdrop.data()});
        for (int i = 0; i < kSpriteTextures; ++i) {
            const std::vector<std::uint8_t> disc = Disc(kSpriteSize, std::uint8_t(60 + i * 24), 120, 90);
            sprites_.push_back(d_.CreateTexture({.width = kSpriteSize, .height = kSpriteSize, .pixels = disc.data()}));
        }
        const std::vector<std::uint8_t> panel = Disc(64, 250, 240, 220);
        panel_ = d_.CreateTexture({.width = 64, .height = 64, .pixels = panel.data()});
        std::vector<std::uint8_t> atlas(std::size_t(kGlyphAtlasSide) * kGlyphAtlasSide);
        // Six bytes on, twelve off: 0 to 5 are 255, 6 to 17 are 0, and 18 starts again. The
        // pattern runs on across row ends.
        for (std::size_t i = 0; i < atlas.size(); ++i) atlas[i] = (i / 6) % 3 == 0 ? 255 : 0;
        atlas_ = d_.CreateTexture({.width = kGlyphAtlasSide, .height = kGlyphAtlasSide,
                                   .format = engine::TextureFormat::R8, .pixels = atlas.data()});
        world_ = d_.CreateRenderTarget(size.x, size.y);
        ping_ = d_.CreateRenderTarget(size.x / kBlurDownRes, size.y / kBlurDownRes);
        pong_ = d_.CreateRenderTarget(size.x / kBlurDownRes, size.y / kBlurDownRes);
        // Four vertices and six indices a quad: 4096 vertices hold 1024 quads, for which 6144
        // indices are enough. clear keeps this capacity, so a frame within it does not allocate
        // here; a larger load needs larger reserves.
        vertices_.reserve(4096);
        indices_.reserve(8192);
    }

    void Frame(bool menu, int frame) {
        vertices_.clear();
        indices_.clear();
        const glm::mat4 screen = Ortho(size_);
        if (!menu) {
            d_.BeginPass({.clear = true});
            World(frame, screen);
            Glyphs(kPlayGlyphs, frame, screen);
            d_.EndPass();
            return;
        }
        d_.BeginPass({.target = world_, .clear = true});
        World(frame, screen);
        d_.EndPass();
        const glm::ivec2 small = size_ / kBlurDownRes;
        FullScreen(ping_, Pipeline::Copy, world_, {0, 0});
        // Each turn blurs sideways into pong_ and then upright back into ping_, so the result is
        // in ping_ whatever the number of turns. The step is one texel of the small target.
        for (int i = 0; i < kBlurIterations; ++i) {
            FullScreen(pong_, Pipeline::Blur, ping_, {1.0f / small.x, 0});
            FullScreen(ping_, Pipeline::Blur, pong_, {0, 1.0f / small.y});
        }
        d_.BeginPass({});
        // The copy covers the whole window, so nothing drawn there before shows through. Its v
        // values are swapped because a GL target's first row is the bottom one: here the lower
        // edge gets v = 0, where Quad's defaults give it 1.
        Draw(Pipeline::Copy, d_.RenderTargetTexture(ping_), Ortho({1, 1}), [&] { Quad({0, 0}, {1, 1}, {0, 1}, {1, 0}); });
        Draw(Pipeline::Textured, panel_, screen, [&] {
            const glm::vec2 lo = (glm::vec2(size_) - glm::vec2(kPanelWidth, kPanelHeight)) / 2.0f;
            // Nine quads in one draw, the geometry of a nine-slice panel, though each quad shows
            // the whole texture.
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i)
                    Quad(lo + glm::vec2(i, j) * glm::vec2(kPanelWidth, kPanelHeight) / 3.0f,
                         lo + glm::vec2(i + 1, j + 1) * glm::vec2(kPanelWidth, kPanelHeight) / 3.0f);
        });
        Draw(Pipeline::Textured, panel_, screen, [&] {
            for (int i = 0; i < kButtons; ++i) {
                const glm::vec2 at((size_.x - kButtonWidth) / 2.0f, 400.0f + float(i) * (kButtonHeight + 40));
                Quad(at, at + glm::vec2(kButtonWidth, kButtonHeight));
            }
        });
        Glyphs(kMenuGlyphs, frame, screen);
        d_.EndPass();
    }

private:
    static glm::mat4 Ortho(glm::ivec2 size) {
        return glm::ortho(0.0f, float(size.x), 0.0f, float(size.y), -1.0f, 1.0f);
    }
    void Quad(glm::vec2 lo, glm::vec2 hi, glm::vec2 uv0 = {0, 0}, glm::vec2 uv1 = {1, 1},
              glm::u8vec4 colour = glm::u8vec4(255)) {
        // Indices count from the draw's own first vertex, since Draw passes a pointer to it: the
        // third quad has base 8 and adds 8, 9, 10, 8, 10, 11. Sixteen bits limit one draw to 65536
        // vertices.
        const auto base = std::uint16_t(vertices_.size() - drawStart_);
        vertices_.push_back({{lo.x, lo.y, 0}, {uv0.x, uv1.y}, colour});
        vertices_.push_back({{hi.x, lo.y, 0}, {uv1.x, uv1.y}, colour});
        vertices_.push_back({{hi.x, hi.y, 0}, {uv1.x, uv0.y}, colour});
        vertices_.push_back({{lo.x, hi.y, 0}, {uv0.x, uv0.y}, colour});
        for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(std::uint16_t(base + k));
    }
    template <class Build>
    void Draw(Pipeline pipeline, TextureId texture, const glm::mat4& transform, Build build, glm::vec4 params = {}) {
        // Set before build runs, because Quad reads it. The pointers are taken only after build,
        // since growing the vectors would move their data.
        drawStart_ = vertices_.size();
        const std::size_t firstIndex = indices_.size();
        build();
        d_.Draw({.pipeline = pipeline, .texture = texture, .vertices = vertices_.data() + drawStart_,
                 .vertexCount = int(vertices_.size() - drawStart_), .indices = indices_.data() + firstIndex,
                 .indexCount = int(indices_.size() - firstIndex), .transform = transform, .params = params,
                 .params2 = {0, 0, 0, 1}});
    }
    void World(int frame, const glm::mat4& screen) {
        Draw(Pipeline::Textured, backdrop_, screen, [&] { Quad({0, 0}, glm::vec2(size_)); });
        for (int i = 0; i < kSprites; ++i) {
            // Sprites drift 3 pixels a frame and wrap from beyond the right edge to half a sprite
            // left of the screen. The height must exceed kSpriteSize, or the modulo below has no
            // valid divisor.
            const glm::vec2 at(float((i * 211 + frame * 3) % (size_.x + kSpriteSize)) - kSpriteSize / 2.0f,
                               float((i * 367) % (size_.y - kSpriteSize)) + 32.0f);
            Draw(Pipeline::Textured, sprites_[std::size_t(i % kSpriteTextures)], screen,
                 [&] { Quad(at, at + glm::vec2(kSpriteSize)); });
        }
        for (int line = 0; line < kLines; ++line) {
            Draw(Pipeline::Textured, {}, screen, [&] {
                const glm::vec2 a(size_.x * (line ? 0.62f : 0.38f), size_.y * 0.18f);
                // The shared end climbs a pixel a frame and drops back after 60, so the line's
                // vertices keep changing.
                const glm::vec2 b(size_.x * 0.5f, size_.y * 0.12f + float(frame % 60));
                for (int s = 0; s < kLineSegments; ++s) {
                    const glm::vec2 p = a + (b - a) * (float(s) / kLineSegments);
                    const glm::vec2 q = a + (b - a) * (float(s + 1) / kLineSegments);
                    // The first line runs rightwards and the second leftwards; min and max keep lo
                    // below hi for both. Each piece is an upright box, a pixel wider than its span
                    // so that neighbours overlap.
                    Quad(glm::min(p, q) - glm::vec2(0, kLineWidth / 2), glm::max(p, q) + glm::vec2(1, kLineWidth / 2),
                         {0, 0}, {1, 1}, {90, 40, 20, 255});
                }
            });
        }
    }
    void Glyphs(int count, int frame, const glm::mat4& screen) {
        Draw(
            Pipeline::Text, atlas_, screen,
            [&] {
                const float cells = float(kGlyphAtlasSide / (kGlyphWidth + 8));
                for (int i = 0; i < count; ++i) {
                    // The cell changes with the frame, so the texture coordinates do too. With 10
                    // cells a side, glyph 3 in frame 4 takes cell 25: column 5, row 2.
                    const float cell = float((i * 7 + frame) % int(cells * cells));
                    const glm::vec2 uv0(std::fmod(cell, cells) * (kGlyphWidth + 8) / kGlyphAtlasSide,
                                        std::floor(cell / cells) * (kGlyphHeight + 8) / kGlyphAtlasSide);
                    const glm::vec2 uv1 = uv0 + glm::vec2(kGlyphWidth + 4, kGlyphHeight + 4) / float(kGlyphAtlasSide);
                    const glm::vec2 at(60.0f + float(i % 16) * (kGlyphWidth + 12), size_.y - 200.0f - float(i / 16) * 90);
                    Quad(at, at + glm::vec2(kGlyphWidth + 4, kGlyphHeight + 4), uv0, uv1);
                }
            },
            {kGlyphOutline, 0, 0, 0});
    }
    // Opens its own pass, so call it between passes, and with two different targets: GL leaves
    // reading the texture being drawn into undefined.
    void FullScreen(RenderTargetId into, Pipeline pipeline, RenderTargetId from, glm::vec2 step) {
        d_.BeginPass({.target = into});
        Draw(pipeline, d_.RenderTargetTexture(from), Ortho({1, 1}), [&] { Quad({0, 0}, {1, 1}, {0, 1}, {1, 0}); },
             {step.x, step.y, 0, 0});
        d_.EndPass();
    }

    engine::RenderDevice& d_;
    glm::ivec2 size_;
    TextureId backdrop_, panel_, atlas_;
    std::vector<TextureId> sprites_;
    RenderTargetId world_, ping_, pong_;
    std::vector<Vertex> vertices_;
    std::vector<std::uint16_t> indices_;
    std::size_t drawStart_ = 0;
};

void BM_GlDeviceReferenceLoad(benchmark::State& state) {
    const bool menu = state.range(0) == 1;
    state.SetLabel(menu ? "menu" : "play");
    if (!AllocationCounterInstalled()) return state.SkipWithError("the allocation counter is not linked in");
    // Without vsync, Present does not hold the loop to a display's refresh.
    platform::WindowOpenResult opened =
        platform::SdlWindow::Open({.size = {kWidth, kHeight}, .offscreen = true, .vsync = false});
    if (!opened.window) return state.SkipWithError(opened.message.c_str());
    std::string error;
    auto device = engine::GlRenderDevice::Create(opened.window->drawableSize(), &error);
    if (!device) return state.SkipWithError(error.c_str());
    {
        LoadOnDevice load(*device, opened.window->drawableSize());
        // Runs on from the warm-up into the timed loop, so the motion does not restart.
        int frame = 0;
        for (; frame < kWarmupFrames; ++frame) {
            load.Frame(menu, frame);
            device->Finish();
        }
        // Both counts are read after the warm-up, which takes the allocations and GL objects of
        // the first frames.
        const std::size_t allocationsBefore = AllocationCount();
        const engine::GlCounters countersBefore = device->counters();
        for (auto _ : state) {
            load.Frame(menu, frame++);
            // Waits for the GPU inside the timed loop, so that its drawing counts and not just the
            // queuing of commands.
            device->Finish();
            opened.window->Present();
        }
        const double iterations = double(state.iterations());
        state.counters["allocs_per_frame"] = double(AllocationCount() - allocationsBefore) / iterations;
        // A total, not a share per frame, so that even one object made shows as a whole number.
        state.counters["gl_objects_made"] = double(device->counters().objectsCreated - countersBefore.objectsCreated);
        // No earlier value is subtracted here, so the divisor is frame, which includes the
        // warm-up, and not iterations.
        state.counters["draws_per_frame"] = double(device->stats().drawCalls) / double(frame);
        if (device->TakeErrorCount() != 0) state.SkipWithError("GL errors during the frames");
    }
    // The load has ended with its block; the device now goes while the window and its context
    // still exist.
    device.reset();
}
// Real time, because waiting for the GPU hardly shows in CPU time.
BENCHMARK(BM_GlDeviceReferenceLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
