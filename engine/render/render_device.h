// The device side of drawing: textures, render targets, a fixed set of pipelines and draw calls
// over plain vertex data. The scene's renderer turns drawables into these calls; the GL backend
// carries them out, the null backend only counts them. It knows nothing of game objects.
// Main loop only. Every call with an unknown or zero handle does nothing (and returns a zero
// handle or false); a backend never aborts on a bad handle. A refused draw (no pass, a bad
// handle, no geometry, an index past its vertices, its pass's own target sampled) is not counted
// in the stats.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

namespace engine {

struct TextureId {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TextureId&) const = default;
};

// Render target 0 is the screen (the window's or the offscreen context's default framebuffer).
struct RenderTargetId {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RenderTargetId&) const = default;
};

enum class TextureFormat : std::uint8_t {
    RGBA8,  // premultiplied alpha, as Cairo renders it (converted to RGBA byte order by the caller)
    R8,     // one channel of coverage (glyph atlases)
};

enum class TextureFilter : std::uint8_t { Linear, Nearest };

struct TextureDesc {
    int width = 0;
    int height = 0;
    TextureFormat format = TextureFormat::RGBA8;
    TextureFilter filter = TextureFilter::Linear;
    bool mipmaps = false;           // built once at creation (and after UpdateTexture)
    const void* pixels = nullptr;   // rows top to bottom, tightly packed; null: all zero
    const char* label = "";         // for debug output only
};

// One vertex of every pipeline: 24 bytes. Positions are in the space the call's transform takes
// to clip space (world units for the world pass, canvas pixels for the UI, 0..1 for full-screen
// quads). uv (0, 0) is the top-left texel of a texture's first row. A render target's first row is
// its bottom one (it is drawn with y up), so a full-screen quad samples a render target's texture
// with uv equal to its 0..1 position.
struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec2 uv{0.0f};
    glm::u8vec4 color{255};  // premultiplied RGBA, multiplies the texture's sample
};

enum class Pipeline : std::uint8_t {
    Textured,  // RGBA8 texture × vertex colour, blended (ONE, ONE_MINUS_SRC_ALPHA); no texture = white
    Text,      // R8 coverage × vertex colour, same blending; params.x > 0: outline of that many texels
               // in the colour params2 (premultiplied) around the glyph's coverage
    Blur,      // separable blur of the texture along params.xy (one texel step in uv); no blending
    Copy,      // the texture as it is, no blending (down- and up-scaling, capture)
};

struct DrawCall {
    Pipeline pipeline = Pipeline::Textured;
    TextureId texture;
    const Vertex* vertices = nullptr;
    int vertexCount = 0;
    const std::uint16_t* indices = nullptr;  // triangles, each below vertexCount; null: a triangle list
    int indexCount = 0;
    glm::mat4 transform{1.0f};  // vertex position -> clip space
    glm::ivec4 scissor{0};      // x, y, width, height in target pixels from the bottom-left; width 0: none
    glm::vec4 params{0.0f};
    glm::vec4 params2{0.0f};
};

struct PassDesc {
    RenderTargetId target;       // 0: the screen
    glm::ivec4 viewport{0};      // x, y, width, height; width 0: the whole target
    bool clear = false;
    glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
};

struct DeviceStats {
    std::uint64_t passes = 0;
    std::uint64_t drawCalls = 0;
    std::uint64_t vertices = 0;
    std::uint64_t texturesCreated = 0;
    std::uint64_t texturesDestroyed = 0;
    std::uint64_t textureUploads = 0;  // creations with pixels and updates
    std::uint64_t renderTargetsCreated = 0;
    std::uint64_t renderTargetsDestroyed = 0;
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    virtual TextureId CreateTexture(const TextureDesc& desc) = 0;
    // Replaces a rectangle of texels (rows top to bottom, tightly packed, the texture's format).
    virtual void UpdateTexture(TextureId texture, int x, int y, int width, int height, const void* pixels) = 0;
    virtual void DestroyTexture(TextureId texture) = 0;
    virtual glm::ivec2 TextureSize(TextureId texture) const = 0;

    // An RGBA8 colour target that can be drawn into and then sampled as a texture. Its texture
    // holds what was drawn with the bottom row first (OpenGL's framebuffer order), so a
    // full-screen quad whose uv equals its position (0..1) shows it upright.
    virtual RenderTargetId CreateRenderTarget(int width, int height) = 0;
    virtual TextureId RenderTargetTexture(RenderTargetId target) const = 0;
    virtual void DestroyRenderTarget(RenderTargetId target) = 0;

    // The size of the screen's drawable in pixels (the window's, high-DPI included).
    virtual glm::ivec2 ScreenSize() const = 0;

    // Draws happen between BeginPass and EndPass; a pass's target must not be sampled by its
    // own draws (a backend may refuse such a draw with a debug log line).
    virtual void BeginPass(const PassDesc& pass) = 0;
    virtual void Draw(const DrawCall& call) = 0;
    virtual void EndPass() = 0;

    // A rectangle of the screen's last rendered frame, its corner (x, y) from the bottom-left:
    // width × height × 3 bytes, RGB, rows bottom first (as OpenGL reads them). False when the
    // backend has no pixels to give or the rectangle leaves the screen.
    virtual bool ReadScreenRGB(int x, int y, int width, int height, std::uint8_t* out) = 0;
    bool ReadScreenRGB(int width, int height, std::uint8_t* out) { return ReadScreenRGB(0, 0, width, height, out); }
    // Waits until the device has finished every call made so far (frame timing).
    virtual void Finish() = 0;

    const DeviceStats& stats() const { return stats_; }

protected:
    DeviceStats stats_;
};

}  // namespace engine
