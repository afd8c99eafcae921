// The OpenGL 3.3 core drawing device (through libepoxy). It draws into whatever context is
// current when it is made (the window's, or an offscreen one in tests) and must be destroyed
// while that context is still current. Main loop only.
//
//   std::string error;
//   auto device = engine::GlRenderDevice::Create(window->drawableSize(), &error);
//   if (!device) { print error; exit 1 }
//   ... on a resize event: device->SetScreenSize(window->drawableSize());
//   ... each frame: BeginPass / Draw / EndPass, ReadScreenRGB before the swap, window->Present().
//
// Everything GL is made at creation or by CreateTexture / CreateRenderTarget; a frame of draws
// creates and deletes nothing. Vertices and indices stream through one ring buffer each,
// written unsynchronised behind the GPU and orphaned when the ring wraps, so a draw never waits
// for an earlier one. A single draw larger than a ring grows that ring (once, logged).
//
// Debug builds check every GL call: through KHR_debug's synchronous output where the context
// has it, otherwise with glGetError after each call; each error is logged with the call.
//
// The pipelines as GL draws them:
//  - Blur takes five linear-filtered samples, which give the nine-tap Gaussian's picture; its
//    source must be linear-filtered (render targets always are).
//  - Text's outline dilates the coverage over two rings of sixteen samples at params.x and half
//    of it; the glyph's quad and the atlas's padding must leave that many texels around it.
//  - An R8 texture reads as (r, r, r, r): premultiplied white coverage, so Textured draws it too.
//  - Textures clamp at their edges; a refused call is logged once per kind and counted.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_device.h"

namespace engine {

// What the device did at the GL level, for tests and benchmarks.
struct GlCounters {
    std::uint64_t objectsCreated = 0;  // every glGen*/glCreate* name, shaders and programs included
    std::uint64_t objectsDeleted = 0;
    std::uint64_t ringWraps = 0;       // orphanings of a streaming buffer
    std::uint64_t ringGrowths = 0;
    std::uint64_t refusedCalls = 0;    // bad handle, no geometry, a pass's own target sampled, ...
};

class GlRenderDevice final : public RenderDevice {
public:
    // Needs a current OpenGL 3.3 core context. On failure returns null and sets error to one
    // sentence (the GL version found, or the shader that did not compile and its log).
    static std::unique_ptr<GlRenderDevice> Create(glm::ivec2 screenSize, std::string* error);
    ~GlRenderDevice() override;
    GlRenderDevice(const GlRenderDevice&) = delete;
    GlRenderDevice& operator=(const GlRenderDevice&) = delete;

    TextureId CreateTexture(const TextureDesc& desc) override;
    void UpdateTexture(TextureId texture, int x, int y, int width, int height, const void* pixels) override;
    void DestroyTexture(TextureId texture) override;
    glm::ivec2 TextureSize(TextureId texture) const override;

    RenderTargetId CreateRenderTarget(int width, int height) override;
    TextureId RenderTargetTexture(RenderTargetId target) const override;
    void DestroyRenderTarget(RenderTargetId target) override;

    // The default framebuffer's size; the app tells the device when the drawable changes.
    glm::ivec2 ScreenSize() const override { return screenSize_; }
    void SetScreenSize(glm::ivec2 size) { screenSize_ = size; }

    void BeginPass(const PassDesc& pass) override;
    void Draw(const DrawCall& call) override;
    void EndPass() override;

    // Reads the default framebuffer's back buffer: call it after the frame's passes and before
    // the window presents (after a swap the back buffer's content is undefined). width and
    // height must lie within the screen.
    bool ReadScreenRGB(int x, int y, int width, int height, std::uint8_t* out) override;
    using RenderDevice::ReadScreenRGB;
    void Finish() override;

    const GlCounters& counters() const { return counters_; }
    // GL errors since the last call: those the debug output or the per-call checks saw, plus any
    // still pending in GL's error flags (read and cleared here, in every build). One fault may be
    // counted more than once; zero means none.
    int TakeErrorCount();
    // "OpenGL 4.5 (Core Profile) Mesa 22.3.6, llvmpipe (LLVM 15.0.6, 256 bits)": for the log.
    const std::string& description() const { return description_; }

private:
    struct TextureSlot {
        GLuint name = 0;
        glm::ivec2 size{0};
        TextureFormat format = TextureFormat::RGBA8;
        bool mipmaps = false;
        bool alive = false;
        bool ownedByTarget = false;
    };
    struct TargetSlot {
        GLuint framebuffer = 0;
        TextureId texture;
        bool alive = false;
    };
    struct Program {
        GLuint name = 0;
        GLint transform = -1;
        GLint params = -1;
        GLint params2 = -1;
    };
    // A streaming buffer: written from `head` on, orphaned when a write does not fit.
    struct Ring {
        GLenum target = 0;
        GLuint name = 0;
        std::size_t capacity = 0;  // bytes
        std::size_t head = 0;
    };

    GlRenderDevice() = default;
    bool Init(glm::ivec2 screenSize, std::string* error);
    bool BuildProgram(Pipeline pipeline, std::string* error);
    TextureSlot* FindTexture(TextureId texture);
    const TextureSlot* FindTexture(TextureId texture) const;
    const TargetSlot* FindTarget(RenderTargetId target) const;
    TextureId NewTexture(glm::ivec2 size, TextureFormat format, TextureFilter filter, bool mipmaps,
                         const void* pixels, bool ownedByTarget);
    // Copies bytes into the ring and returns their offset there (all ones when GL would not map it).
    std::size_t Stream(Ring& ring, const void* data, std::size_t bytes, std::size_t align);
    void Refuse(std::uint32_t kind, const char* why);
    GLuint GenName(void (*gen)(GLsizei, GLuint*));
    void DeleteName(void (*del)(GLsizei, const GLuint*), GLuint& name);
    void CheckCall(const char* call, int line);
    static void GLAPIENTRY OnDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                          const GLchar* message, const void* user);

    glm::ivec2 screenSize_{0};
    std::vector<TextureSlot> textures_;  // TextureId = index + 1; ids are never reused
    std::vector<TargetSlot> targets_;    // RenderTargetId = index + 1
    std::array<Program, 4> programs_{};  // by Pipeline
    GLuint vertexArray_ = 0;
    GLuint white_ = 0;                   // sampled by draws without a texture
    Ring vertices_;
    Ring indices_;
    bool inPass_ = false;
    RenderTargetId currentTarget_;
    glm::ivec2 passSize_{0};
    int boundProgram_ = -1;
    int blending_ = -1;  // -1 unknown, 0 off, 1 on
    bool scissoring_ = false;
    GlCounters counters_;
    std::string description_;
    bool debugOutput_ = false;
    int errorsSeen_ = 0;
    GLint maxTextureSize_ = 0;
    std::uint32_t warnedRefusals_ = 0;  // one log line per kind of refusal
};

}  // namespace engine
