// The limit of this machine for our picture: a minimal program written straight on SDL + GL that
// draws the load of our play and menu frames (frame_load.h) and nothing else, and times it with a
// glFinish per frame. Prints one JSON line per state.
//   tarvonix_reference_frames [--size WxH] [--frames N] [--state play|menu]   (both by default)
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame_load.h"

namespace {

using namespace frame_load;

// Builds each frame as lists on the CPU, then plays them to GL in one go. Frame fills the batch
// with quads, cuts it into draws and groups the draws into passes, one for each framebuffer in
// turn; Submit uploads the geometry and walks the passes in order. The constructor makes the
// programs, textures, targets and buffers, so main must have a current GL context before it
// creates the Reference. Colours are premultiplied by alpha throughout the blending, and positions
// are in pixels from the bottom left corner of the pass's target.
struct Vertex {
    float x, y, z, u, v;
    std::uint8_t r, g, b, a;
};
// The attribute offsets 12 and 20 in the constructor rely on this layout: five floats take 20
// bytes, the four colour bytes the last 4.
static_assert(sizeof(Vertex) == 24);

// Maps pixels to clip space by the size of the pass's target: in a target 1080 wide, x = 540 gives
// 540 / 1080 * 2 - 1 = 0, the middle. The vertex's z is ignored, so what overlaps is settled by
// draw order alone.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uTarget;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition.xy / uTarget * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kTextured = R"(#version 330 core
in vec2 vUv; in vec4 vColor; uniform sampler2D uTexture; out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

// Leaves out the vertex colour, so its draws show the texture as it is.
const char* kCopy = R"(#version 330 core
in vec2 vUv; uniform sampler2D uTexture; out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv); }
)";

// One direction of a Gaussian blur; uParams.xy is the step of one texel along that direction and 0
// along the other. The offsets fall between texels, so with linear filtering each outer fetch
// mixes two neighbours and five fetches cover nine texels. The weights add up to 1 (0.227 + 2 *
// 0.316 + 2 * 0.070), which keeps the brightness through repeated passes.
const char* kBlur = R"(#version 330 core
in vec2 vUv; uniform sampler2D uTexture; uniform vec4 uParams; out vec4 fragColor;
void main() {
    vec2 a = uParams.xy * 1.3846153846, b = uParams.xy * 3.2307692308;
    fragColor = texture(uTexture, vUv) * 0.2270270270
        + (texture(uTexture, vUv + a) + texture(uTexture, vUv - a)) * 0.3162162162
        + (texture(uTexture, vUv + b) + texture(uTexture, vUv - b)) * 0.0702702703;
}
)";

// Coverage with an outline: the coverage dilated over two rings of sixteen directions.
const char* kText = R"(#version 330 core
in vec2 vUv; in vec4 vColor; uniform sampler2D uTexture; uniform vec4 uParams; uniform vec4 uParams2;
out vec4 fragColor;
const vec2 kRing[16] = vec2[](
    vec2(1.0, 0.0), vec2(0.9239, 0.3827), vec2(0.7071, 0.7071), vec2(0.3827, 0.9239),
    vec2(0.0, 1.0), vec2(-0.3827, 0.9239), vec2(-0.7071, 0.7071), vec2(-0.9239, 0.3827),
    vec2(-1.0, 0.0), vec2(-0.9239, -0.3827), vec2(-0.7071, -0.7071), vec2(-0.3827, -0.9239),
    vec2(0.0, -1.0), vec2(0.3827, -0.9239), vec2(0.7071, -0.7071), vec2(0.9239, -0.3827));
void main() {
    float c = texture(uTexture, vUv).r;
    vec4 fill = vColor * c;
    vec2 step = uParams.x / vec2(textureSize(uTexture, 0));
    float o = c;
    for (int i = 0; i < 16; ++i) {
        vec2 d = kRing[i] * step;
        o = max(o, max(texture(uTexture, vUv + d).r, texture(uTexture, vUv + d * 0.5).r));
    }
    fragColor = fill + uParams2 * o * (1.0 - fill.a);
}
)";

// A location stays -1 when the fragment shader has no such uniform; Submit tests params and
// params2 for that before setting them.
struct Program {
    GLuint name = 0;
    GLint target = -1, params = -1, params2 = -1;
};

// Ends the whole program when a shader does not compile, after printing the log, so callers can
// use the result without a check.
GLuint Compile(GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "shader: %s\n", log);
        std::exit(1);
    }
    return shader;
}

Program Link(const char* fragment) {
    Program p;
    p.name = glCreateProgram();
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(p.name, vs);
    glAttachShader(p.name, fs);
    glLinkProgram(p.name);
    // The shaders are still attached, so GL only marks them here and frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    p.target = glGetUniformLocation(p.name, "uTarget");
    p.params = glGetUniformLocation(p.name, "uParams");
    p.params2 = glGetUniformLocation(p.name, "uParams2");
    // glUniform1i acts on the program in use, hence the glUseProgram first. Texture unit 0 is the
    // only one drawn from, so the sampler is set once and not touched again.
    glUseProgram(p.name);
    glUniform1i(glGetUniformLocation(p.name, "uTexture"), 0);
    return p;
}

// Makes a texture without mipmaps from tightly packed rows, one byte a texel for GL_RED and four
// for GL_RGBA. An empty vector reserves the storage but leaves its contents undefined, which suits
// a render target that is drawn before it is read.
GLuint Texture(int w, int h, GLenum format, const std::vector<std::uint8_t>& pixels) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, format == GL_RED ? GL_R8 : GL_RGBA8, w, h, 0, format, GL_UNSIGNED_BYTE,
                 pixels.empty() ? nullptr : pixels.data());
    // The default minifying filter needs mipmaps, and without them the texture would be
    // incomplete. Linear filtering is also what the blur's in-between offsets count on.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps the blur and the filter from fetching the opposite edge at the border.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

// A soft disc of one colour, premultiplied: a sprite with an alpha edge and a transparent corner.
std::vector<std::uint8_t> Disc(int side, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> px(std::size_t(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float d = std::hypot(x + 0.5f - side / 2.0f, y + 0.5f - side / 2.0f) / (side / 2.0f);
            // The distance d is 0 at the centre and 1 at the rim, so alpha is full up to d = 0.875
            // and falls to 0 at the rim. On a side of 256 that is a soft band 16 pixels wide; the
            // corners, at d of about 1.41, clamp to 0.
            const float a = std::clamp((1.0f - d) * 8.0f, 0.0f, 1.0f);
            std::uint8_t* p = &px[(std::size_t(y) * side + x) * 4];
            // Premultiplied to match the blend function: at alpha 0.5 a red of 60 is stored as 30.
            p[0] = std::uint8_t(r * a);
            p[1] = std::uint8_t(g * a);
            p[2] = std::uint8_t(b * a);
            p[3] = std::uint8_t(255 * a);
        }
    }
    return px;
}

// One GL draw call with its state. firstIndex counts indices in the shared buffer, and baseVertex
// is added to each of them by GL. The program is held by pointer, so it must outlive the frame;
// here it is a member of Reference.
struct Draw {
    const Program* program;
    GLuint texture;
    int firstIndex, indexCount, baseVertex;
    bool blend;
    float params[4];
    float params2[4];
};

// The frame's geometry, built on the CPU each frame and uploaded once.
struct Batch {
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
    int drawStartVertex = 0;
    int drawStartIndex = 0;

    // Marks where the next draw starts. Every quad added until End belongs to that draw.
    void Begin() {
        drawStartVertex = int(vertices.size());
        drawStartIndex = int(indices.size());
    }
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, std::uint8_t r,
              std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        // Indices count from the draw's first vertex, not from the start of the batch, so the
        // 16-bit limit applies to a single draw and the frame as a whole may hold more vertices.
        const auto base = std::uint16_t(vertices.size() - drawStartVertex);
        // The lower edge y0 takes v1 and the upper edge takes v0, because the first row of an
        // uploaded image is its top while y grows upwards.
        vertices.push_back({x0, y0, 0, u0, v1, r, g, b, a});
        vertices.push_back({x1, y0, 0, u1, v1, r, g, b, a});
        vertices.push_back({x1, y1, 0, u1, v0, r, g, b, a});
        vertices.push_back({x0, y1, 0, u0, v0, r, g, b, a});
        // Two triangles share the diagonal: the second quad of a draw has base 4 and adds 4, 5, 6,
        // 4, 6, 7.
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(std::uint16_t(base + k));
    }
    // Closes the range opened by Begin. Both parameter arrays start as zeros, and callers that
    // need them fill them in before storing the draw.
    Draw End(const Program* program, GLuint texture, bool blend) {
        return {program, texture, drawStartIndex, int(indices.size()) - drawStartIndex, drawStartVertex, blend, {}, {}};
    }
};

// A run of consecutive entries in draws_ that go to one framebuffer, where 0 is the window.
struct Pass {
    GLuint framebuffer;
    int width, height;
    bool clear;
    int firstDraw, drawCount;
};

class Reference {
public:
    Reference(int width, int height) : w_(width), h_(height) {
        textured_ = Link(kTextured);
        text_ = Link(kText);
        blur_ = Link(kBlur);
        copy_ = Link(kCopy);
        std::vector<std::uint8_t> backdrop(std::size_t(kBackdropTextureWidth) * kBackdropTextureHeight * 4);
        for (int y = 0; y < kBackdropTextureHeight; ++y)
            for (int x = 0; x < kBackdropTextureWidth; ++x) {
                std::uint8_t* p = &backdrop[(std::size_t(y) * kBackdropTextureWidth + x) * 4];
                // An opaque gradient: red goes from 80 to 179 up the rows and green from 150 to
                // 209 along the columns, so neither leaves the byte's range.
                p[0] = std::uint8_t(80 + y * 100 / kBackdropTextureHeight);
                p[1] = std::uint8_t(150 + x * 60 / kBackdropTextureWidth);
                p[2] = 220;
                p[3] = 255;
            }
        backdrop_ = Texture(kBackdropTextureWidth, kBackdropTextureHeight, GL_RGBA, backdrop);
        // The colours stay within a byte for the eight textures: the last has red 60 + 7 * 24 =
        // 228 and green 200 - 7 * 20 = 60.
        for (int i = 0; i < kSpriteTextures; ++i)
            sprites_.push_back(Texture(kSpriteSize, kSpriteSize, GL_RGBA,
                                       Disc(kSpriteSize, std::uint8_t(60 + i * 24), std::uint8_t(200 - i * 20), 90)));
        white_ = Texture(1, 1, GL_RGBA, {255, 255, 255, 255});
        panel_ = Texture(64, 64, GL_RGBA, Disc(64, 250, 240, 220));
        // All four channels are 230, which is white at about 90 % alpha in premultiplied form.
        button_ = Texture(128, 48, GL_RGBA, std::vector<std::uint8_t>(128 * 48 * 4, 230));
        std::vector<std::uint8_t> atlas(std::size_t(kGlyphAtlasSide) * kGlyphAtlasSide, 0);
        for (int y = 0; y < kGlyphAtlasSide; ++y)
            for (int x = 0; x < kGlyphAtlasSide; ++x) {
                // Cells are 8 texels larger than a glyph each way, with 4 blank texels on every
                // side, so the 2-texel outline cannot pick up a neighbour. Inside, bars 6 texels
                // thick, every 16 across and every 20 down, stand in for strokes. Glyphs must step
                // through the atlas by the same cell size.
                const int cx = x % (kGlyphWidth + 8), cy = y % (kGlyphHeight + 8);
                const bool stroke = cx >= 4 && cx < kGlyphWidth + 4 && cy >= 4 && cy < kGlyphHeight + 4 &&
                                    ((cx - 4) % 16 < 6 || (cy - 4) % 20 < 6);
                atlas[std::size_t(y) * kGlyphAtlasSide + x] = stroke ? 255 : 0;
            }
        atlas_ = Texture(kGlyphAtlasSide, kGlyphAtlasSide, GL_RED, atlas);
        world_ = Target(w_, h_, &worldTexture_);
        // The blur needs two targets because a pass cannot read the texture it draws into. At 1080
        // by 1920 each is 270 by 480.
        ping_ = Target(w_ / kBlurDownRes, h_ / kBlurDownRes, &pingTexture_);
        pong_ = Target(w_ / kBlurDownRes, h_ / kBlurDownRes, &pongTexture_);

        glGenVertexArrays(1, &vao_);
        // The vertex array comes first, since it records the index buffer binding and the
        // attribute set-up that follow. It stays bound, as does the vertex buffer, so Submit can
        // upload and draw without binding them again.
        glBindVertexArray(vao_);
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ibo_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
        // Normalised, so a byte of 255 reaches the shader as 1.0.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(20));
        // The blend for premultiplied colour: the source is added as it is, over what its alpha
        // leaves of the target. Only the enable switch changes later.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Room for a whole frame, so the vectors need not grow while frames are timed: a menu
        // frame has 156 quads, that is 624 vertices and 936 indices, in 54 draws and 9 passes.
        batch_.vertices.reserve(4096);
        batch_.indices.reserve(8192);
        draws_.reserve(128);
        passes_.reserve(16);
    }

    // Play is a single pass to the window. The menu takes nine: the world into its own target, a
    // copy at a quarter of the size, six blur passes, and the window with the panel on top.
    // Clearing the lists keeps their memory for the next frame.
    void Frame(bool menu, int frame) {
        batch_.vertices.clear();
        batch_.indices.clear();
        draws_.clear();
        passes_.clear();
        if (!menu) {
            BeginPass(0, w_, h_, true);
            World(frame);
            Glyphs(kPlayGlyphs, frame);
            EndPass();
        } else {
            BeginPass(world_, w_, h_, true);
            World(frame);
            EndPass();
            const int sw = w_ / kBlurDownRes, sh = h_ / kBlurDownRes;
            // No clear is needed here or in the later menu passes, as a full-screen quad without
            // blending overwrites every pixel.
            BeginPass(ping_, sw, sh, false);
            FullScreen(copy_, worldTexture_, sw, sh, 0, 0);
            EndPass();
            // Each round blurs sideways from ping to pong, then upwards from pong back to ping, so
            // the result is in ping after any number of rounds.
            for (int i = 0; i < kBlurIterations; ++i) {
                BeginPass(pong_, sw, sh, false);
                FullScreen(blur_, pingTexture_, sw, sh, 1.0f / sw, 0);
                EndPass();
                BeginPass(ping_, sw, sh, false);
                FullScreen(blur_, pongTexture_, sw, sh, 0, 1.0f / sh);
                EndPass();
            }
            BeginPass(0, w_, h_, false);
            FullScreen(copy_, pingTexture_, w_, h_, 0, 0);
            Panel();
            Glyphs(kMenuGlyphs, frame);
            EndPass();
        }
        Submit();
    }

private:
    GLuint Target(int w, int h, GLuint* texture) {
        *texture = Texture(w, h, GL_RGBA, {});
        GLuint fb = 0;
        glGenFramebuffers(1, &fb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return fb;
    }
    void BeginPass(GLuint framebuffer, int w, int h, bool clear) {
        // The draw count is unknown until EndPass sets it, so each BeginPass needs its EndPass
        // before the next one.
        passes_.push_back({framebuffer, w, h, clear, int(draws_.size()), 0});
    }
    void EndPass() { passes_.back().drawCount = int(draws_.size()) - passes_.back().firstDraw; }

    void World(int frame) {
        batch_.Begin();
        batch_.Quad(0, 0, float(w_), float(h_), 0, 0, 1, 1, 255, 255, 255, 255);
        draws_.push_back(batch_.End(&textured_, backdrop_, true));
        for (int i = 0; i < kSprites; ++i) {
            // Sprites drift right by 3 pixels a frame and wrap while out of sight: at a width of
            // 1080 the remainder runs from 0 to 1335, so x goes from -128 to 1207.
            const float x = float((i * 211 + frame * 3) % (w_ + kSpriteSize)) - kSpriteSize / 2.0f;
            const float y = float((i * 367) % (h_ - kSpriteSize)) + 32.0f;
            batch_.Begin();
            batch_.Quad(x, y, x + kSpriteSize, y + kSpriteSize, 0, 0, 1, 1, 255, 255, 255, 255);
            // Neighbouring sprites use different textures, and each is closed as a draw of its
            // own.
            draws_.push_back(batch_.End(&textured_, sprites_[std::size_t(i % kSpriteTextures)], true));
        }
        for (int line = 0; line < kLines; ++line) {
            batch_.Begin();
            const float x0 = w_ * (line ? 0.62f : 0.38f), y0 = h_ * 0.18f;
            // The bands run from the two sides to a shared point in the middle, whose height moves
            // up by a pixel a frame and drops back every 60 frames.
            const float x1 = w_ * 0.5f, y1 = h_ * 0.12f + float(frame % 60);
            for (int s = 0; s < kLineSegments; ++s) {
                const float t0 = float(s) / kLineSegments, t1 = float(s + 1) / kLineSegments;
                const float ax = x0 + (x1 - x0) * t0, ay = y0 + (y1 - y0) * t0;
                const float bx = x0 + (x1 - x0) * t1, by = y0 + (y1 - y0) * t1;
                // Each segment is an upright rectangle around its piece of the line, widened by
                // half the line width above and below. The extra pixel on the right closes the
                // seam with the next piece.
                batch_.Quad(std::min(ax, bx), std::min(ay, by) - kLineWidth / 2, std::max(ax, bx) + 1,
                            std::max(ay, by) + kLineWidth / 2, 0, 0, 1, 1, 90, 40, 20, 255);
            }
            draws_.push_back(batch_.End(&textured_, white_, true));
        }
    }
    void Glyphs(int count, int frame) {
        batch_.Begin();
        // 512 / (48 + 8) leaves 9 whole cells in a row.
        const int columns = kGlyphAtlasSide / (kGlyphWidth + 8);
        const float pad = kGlyphOutline;
        for (int i = 0; i < count; ++i) {
            const int cell = (i * 7 + frame) % (columns * columns);
            // The quad and its texture area both grow by the outline on every side, so the glyph
            // keeps its scale and the outline has pixels to land on. Cell 0 starts at texel 4 - 2
            // = 2 and spans 52 texels.
            const float u0 = float((cell % columns) * (kGlyphWidth + 8) + 4 - pad) / kGlyphAtlasSide;
            const float v0 = float((cell / columns) * (kGlyphHeight + 8) + 4 - pad) / kGlyphAtlasSide;
            const float u1 = u0 + (kGlyphWidth + 2 * pad) / kGlyphAtlasSide;
            const float v1 = v0 + (kGlyphHeight + 2 * pad) / kGlyphAtlasSide;
            // Sixteen glyphs to a row, 60 pixels apart, with rows going down by 90: forty glyphs
            // fill rows of 16, 16 and 8.
            const float x = 60.0f + float(i % 16) * (kGlyphWidth + 12), y = h_ - 200.0f - float(i / 16) * 90.0f;
            batch_.Quad(x - pad, y - pad, x + kGlyphWidth + pad, y + kGlyphHeight + pad, u0, v0, u1, v1, 255, 255, 255,
                        255);
        }
        Draw d = batch_.End(&text_, atlas_, true);
        d.params[0] = kGlyphOutline;
        // The outline colour is premultiplied, so alpha 1 with the other three at 0 is solid
        // black.
        d.params2[3] = 1.0f;
        draws_.push_back(d);
    }
    void Panel() {
        batch_.Begin();
        const float px = (w_ - kPanelWidth) / 2.0f, py = (h_ - kPanelHeight) / 2.0f, c = 48.0f;
        // The corners keep a fixed 48 pixels while the middle stretches: at a width of 1080 the
        // cuts are at 60, 108, 972 and 1020.
        const float xs[4] = {px, px + c, px + kPanelWidth - c, px + kPanelWidth};
        const float ys[4] = {py, py + c, py + kPanelHeight - c, py + kPanelHeight};
        const float us[4] = {0, 0.4f, 0.6f, 1};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                batch_.Quad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], us[3 - j - 1], us[i + 1], us[3 - j], 255, 255, 255,
                            235);
        // The buttons use another texture, so the panel's nine quads are closed as one draw before
        // they start.
        draws_.push_back(batch_.End(&textured_, panel_, true));
        batch_.Begin();
        for (int i = 0; i < kButtons; ++i) {
            const float bx = (w_ - kButtonWidth) / 2.0f, by = py + 120.0f + float(i) * (kButtonHeight + 40);
            batch_.Quad(bx, by, bx + kButtonWidth, by + kButtonHeight, 0, 0, 1, 1, 255, 255, 255, 255);
        }
        draws_.push_back(batch_.End(&textured_, button_, true));
    }
    void FullScreen(const Program& program, GLuint texture, int w, int h, float dx, float dy) {
        batch_.Begin();
        // The v values are swapped against other quads: a rendered texture has its first row at
        // the bottom, so this order undoes the flip in Quad and keeps the picture upright.
        batch_.Quad(0, 0, float(w), float(h), 0, 1, 1, 0, 255, 255, 255, 255);
        Draw d = batch_.End(&program, texture, false);
        d.params[0] = dx;
        d.params[1] = dy;
        draws_.push_back(d);
    }

    void Submit() {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch_.vertices.size() * sizeof(Vertex)), batch_.vertices.data(),
                     GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(batch_.indices.size() * sizeof(std::uint16_t)),
                     batch_.indices.data(), GL_STREAM_DRAW);
        // Matches neither 0 nor 1, so the first draw sets blending whatever state the last frame
        // left.
        int blending = -1;
        for (const Pass& pass : passes_) {
            glBindFramebuffer(GL_FRAMEBUFFER, pass.framebuffer);
            glViewport(0, 0, pass.width, pass.height);
            if (pass.clear) {
                glClearColor(0, 0, 0, 1);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            for (int i = pass.firstDraw; i < pass.firstDraw + pass.drawCount; ++i) {
                const Draw& d = draws_[std::size_t(i)];
                // The program is bound before its uniforms, which apply to the one in use. The
                // target size goes with every draw, because passes of different sizes share
                // programs.
                glUseProgram(d.program->name);
                glUniform2f(d.program->target, float(pass.width), float(pass.height));
                if (d.program->params >= 0) glUniform4fv(d.program->params, 1, d.params);
                if (d.program->params2 >= 0) glUniform4fv(d.program->params2, 1, d.params2);
                glBindTexture(GL_TEXTURE_2D, d.texture);
                if (int(d.blend) != blending) {
                    d.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
                    blending = d.blend;
                }
                // GL wants the index offset in bytes, hence the 2 for 16-bit indices.
                glDrawElementsBaseVertex(GL_TRIANGLES, d.indexCount, GL_UNSIGNED_SHORT,
                                         reinterpret_cast<void*>(std::uintptr_t(d.firstIndex) * 2), d.baseVertex);
            }
        }
    }

    int w_, h_;
    Program textured_, text_, blur_, copy_;
    GLuint backdrop_ = 0, white_ = 0, panel_ = 0, button_ = 0, atlas_ = 0;
    std::vector<GLuint> sprites_;
    GLuint world_ = 0, ping_ = 0, pong_ = 0, worldTexture_ = 0, pingTexture_ = 0, pongTexture_ = 0;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    Batch batch_;
    std::vector<Draw> draws_;
    std::vector<Pass> passes_;
};

}  // namespace

int main(int argc, char** argv) {
    int width = kWidth, height = kHeight, frames = kFrames;
    std::vector<std::string> states;
    // Options come in pairs, and a last word without a value is ignored. Repeated --state options
    // run in the order given; any name other than menu draws the play frame.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--state") == 0) states.push_back(argv[i + 1]);
    }
    if (states.empty()) states = {"play", "menu"};
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("reference", 0, 0, width, height, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "no GL 3.3 context: %s\n", SDL_GetError());
        return 1;
    }
    // Without this the swap could wait for the display, and the times would show its refresh rate
    // instead of the drawing.
    SDL_GL_SetSwapInterval(0);
    int drawableW = 0, drawableH = 0;
    // Viewports count in pixels of the drawable, which need not equal the window size asked for,
    // so the scene and the report use this one.
    SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
    Reference reference(drawableW, drawableH);

    using Clock = std::chrono::steady_clock;
    double firstFrameMs = -1.0;
    // Runs on through warm-up and from one state to the next, so the movement does not start over.
    int frameNumber = 0;
    for (const std::string& state : states) {
        const bool menu = state == "menu";
        std::vector<double> times;
        times.reserve(std::size_t(frames));
        // Negative rounds are the warm-up: they are drawn in full, but their times are not kept.
        // Each state has its own, as the menu uses programs and targets that play does not.
        for (int i = -kWarmupFrames; i < frames; ++i) {
            const Clock::time_point start = Clock::now();
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
            }
            reference.Frame(menu, frameNumber++);
            glFinish();
            SDL_GL_SwapWindow(window);
            // Taken after the first swap of the whole run, so the lines of both states carry the
            // same figure.
            if (firstFrameMs < 0) firstFrameMs = MillisecondsSinceProcessStart();
            if (i >= 0) times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        const Summary s = Summarize(times);
        // Peak memory is the highest since the process started, so a later state's figure includes
        // what the earlier one needed.
        std::printf("{\"program\": \"reference\", \"state\": \"%s\", \"median_ms\": %.3f, \"p95_ms\": %.3f, "
                    "\"frames\": %d, \"first_frame_ms\": %.1f, \"peak_rss_mb\": %.1f, \"width\": %d, \"height\": %d}\n",
                    menu ? "menu" : "play", s.median, s.p95, frames, firstFrameMs, PeakResidentMegabytes(), drawableW,
                    drawableH);
        std::fflush(stdout);
    }
    // GL keeps an error until it is read, so one check after the timing still catches an earlier
    // one without slowing the frames. The exit code is then 1, though the results are already
    // printed.
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        std::fprintf(stderr, "GL error 0x%x\n", e);
        return 1;
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
