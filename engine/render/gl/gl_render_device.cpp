/*
 * Turns textures, render targets and draw calls into OpenGL calls, checking each request before it
 * touches GL. Set-up builds the programs, the two streaming buffers and the fixed state, and the
 * rest of the code relies on their staying bound. A draw must lie between the begin and end of a
 * pass; it copies its geometry into the buffers, then changes only the program, blend and scissor
 * state that differs from what the device remembers. Code that changes such state must therefore
 * update the remembered value too. Handles are positions in slot lists that only grow, and a bad
 * request is counted and dropped.
 */
#include "engine/render/gl/gl_render_device.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/render/gl/gl_shaders.h"
#include "platform/log/log.h"

// Debug builds check each call here unless the debug output already reports errors as they happen.
#ifndef NDEBUG
#define TVX_GL(call)                  \
    do {                              \
        call;                         \
        CheckCall(#call, __LINE__);   \
    } while (0)
#else
// Without the checks, errors stay in GL's own flags until TakeErrorCount or a direct CheckCall
// reads them.
#define TVX_GL(call) call
#endif

namespace engine {

namespace {

// Room for the vertices and indices of a busy frame before the first wrap: 64 Ki vertices, 128 Ki
// indices (1.5 MB and 256 KB).
constexpr std::size_t kVertexRingBytes = 65536 * sizeof(Vertex);
constexpr std::size_t kIndexRingBytes = 131072 * sizeof(std::uint16_t);
// Three position floats, two uv floats and four colour bytes make 12 + 8 + 4 = 24. If Vertex
// changes, the build stops here so that the attribute set-up in Init gets changed with it.
static_assert(sizeof(Vertex) == 24, "the vertex layout below assumes 24 bytes");

const char* ErrorName(GLenum error) {
    switch (error) {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        default: return "an unknown GL error";
    }
}

// What a refused call was, so each kind is logged once rather than every frame.
enum Refusal : std::uint32_t {
    // Each kind has its own bit because warnedRefusals_ keeps the kinds already logged as a mask,
    // so a new kind needs an unused bit.
    kOutsidePass = 1u << 0,
    kNestedPass = 1u << 1,
    kBadHandle = 1u << 2,
    kFeedback = 1u << 3,
    kNoGeometry = 1u << 4,
    kBadIndex = 1u << 5,
    kBadTexture = 1u << 6,
    kBadRead = 1u << 7,
    kNoSpaceForGeometry = 1u << 8,
};

// Offset 0 is a valid place in a ring, so failure needs a value that no write can start at.
constexpr std::size_t kNoSpace = ~std::size_t{0};

// The flag chooses between the program and shader queries, which GL keeps apart. GL's length
// counts the closing null, so the loop at the end trims it along with trailing newlines. A length
// of 0 still gets a one-byte buffer and comes back as an empty string.
std::string ShaderLog(GLuint shader, bool program) {
    GLint length = 0;
    if (program) glGetProgramiv(shader, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    if (program) glGetProgramInfoLog(shader, length, nullptr, text.data());
    else glGetShaderInfoLog(shader, length, nullptr, text.data());
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
    return text;
}

}  // namespace

std::unique_ptr<GlRenderDevice> GlRenderDevice::Create(glm::ivec2 screenSize, std::string* error) {
    // The constructor is private, so make_unique cannot reach it. If Init fails part way, the
    // destructor runs on return and deletes whatever had been made, skipping names that are still
    // 0.
    std::unique_ptr<GlRenderDevice> device(new GlRenderDevice());
    std::string message;
    if (!device->Init(screenSize, &message)) {
        if (error) *error = message;
        return nullptr;
    }
    return device;
}

void GlRenderDevice::CheckCall(const char* call, int line) {
    // The debug callback has already counted and logged the error, so reading the flag here would
    // report it twice. The flag itself stays set.
    if (debugOutput_) return;
    // GL may hold more than one error flag, so it is read until none is left; otherwise an old
    // error would be blamed on a later call.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        ++errorsSeen_;
        platform::Log::Error(std::string("GL error ") + ErrorName(e) + " from " + call + " (gl_render_device.cpp:" +
                             std::to_string(line) + ")");
    }
}

void GLAPIENTRY GlRenderDevice::OnDebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei length,
                                                const GLchar* message, const void* user) {
    // Init registered this device as the user pointer, so the cast back is exact. The output is
    // synchronous, which lets errorsSeen_ be a plain int changed from here.
    auto* device = static_cast<GlRenderDevice*>(const_cast<void*>(user));
    const std::string_view text(message, length > 0 ? static_cast<std::size_t>(length) : std::strlen(message));
    // Errors and undefined behaviour count towards TakeErrorCount. Deprecated use and other
    // high-severity messages are only logged, and the rest are dropped.
    if (type == GL_DEBUG_TYPE_ERROR || type == GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR) {
        ++device->errorsSeen_;
        platform::Log::Error(std::string("GL: ") + std::string(text));
    } else if (type == GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR || severity == GL_DEBUG_SEVERITY_HIGH) {
        platform::Log::Warning(std::string("GL: ") + std::string(text));
    }
}

int GlRenderDevice::TakeErrorCount() {
    int count = errorsSeen_;
    errorsSeen_ = 0;
    // In release builds this loop finds nearly all of the errors. GL keeps a flag set until it is
    // read, so several failures of one kind since the last read may count as one.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) ++count;
    return count;
}

GLuint GlRenderDevice::GenName(void (*gen)(GLsizei, GLuint*)) {
    GLuint name = 0;
    gen(1, &name);
    ++counters_.objectsCreated;
    return name;
}

// Zeroing the caller's name makes a second call do nothing, which keeps objectsDeleted in step
// with objectsCreated and lets the destructor run over a half-built device.
void GlRenderDevice::DeleteName(void (*del)(GLsizei, const GLuint*), GLuint& name) {
    if (name == 0) return;
    del(1, &name);
    name = 0;
    ++counters_.objectsDeleted;
}

bool GlRenderDevice::Init(glm::ivec2 screenSize, std::string* error) {
    screenSize_ = screenSize;
    // glGetString returns null on failure, and building a std::string from null is undefined, so a
    // question mark takes its place.
    const auto text = [](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(glGetString(name));
        return std::string(s ? s : "?");
    };
    // epoxy gives the version as ten times the major number plus the minor one, so 3.3 is 33 and
    // 4.5 is 45.
    const int version = epoxy_gl_version();
    if (version < 33) {
        *error = std::string("Tarvonix needs OpenGL 3.3, but the graphics driver offers ") +
                 (version > 0 ? "only OpenGL " + text(GL_VERSION) : std::string("no OpenGL context")) + ".";
        return false;
    }
    description_ = "OpenGL " + text(GL_VERSION) + ", " + text(GL_RENDERER);
    glGetError();  // a fresh context may carry a flag from whoever made it

#ifndef NDEBUG
    // KHR_debug became core in OpenGL 4.3; older contexts may still offer it as an extension.
    if (version >= 43 || epoxy_has_gl_extension("GL_KHR_debug")) {
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(&GlRenderDevice::OnDebugMessage, this);
        glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
        // If the context refused any of this set-up, the flag stays false and CheckCall goes on
        // reading errors after each call.
        debugOutput_ = glGetError() == GL_NO_ERROR;
    }
#endif

    TVX_GL(glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_));
    // Each program goes into the slot of its enum value. A pipeline left out of this list would
    // keep program name 0, and programs_ must have a slot for it.
    for (Pipeline p : {Pipeline::Textured, Pipeline::Text, Pipeline::Blur, Pipeline::Copy}) {
        if (!BuildProgram(p, error)) return false;
    }

    vertexArray_ = GenName(glGenVertexArrays);
    // The core profile draws only with a vertex array bound. This one stays bound for the device's
    // life and records the attribute layout and the index buffer, so Draw sets up neither.
    TVX_GL(glBindVertexArray(vertexArray_));
    vertices_ = {GL_ARRAY_BUFFER, GenName(glGenBuffers), kVertexRingBytes, 0};
    indices_ = {GL_ELEMENT_ARRAY_BUFFER, GenName(glGenBuffers), kIndexRingBytes, 0};
    // Both buffers must stay bound to their targets from here on, because Stream writes through
    // ring.target and never binds a name. The vertex buffer must also be bound before the
    // attribute pointers are set, since they capture the buffer bound at that moment.
    TVX_GL(glBindBuffer(GL_ARRAY_BUFFER, vertices_.name));
    TVX_GL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.capacity), nullptr, GL_STREAM_DRAW));
    TVX_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.name));
    TVX_GL(glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.capacity), nullptr, GL_STREAM_DRAW));
    TVX_GL(glEnableVertexAttribArray(0));
    TVX_GL(glEnableVertexAttribArray(1));
    TVX_GL(glEnableVertexAttribArray(2));
    // The attribute numbers 0, 1 and 2 are the ones the vertex shader must use for position, uv
    // and colour. The offsets count from the buffer's start; Draw reaches its own vertices through
    // a base vertex instead.
    TVX_GL(glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                 reinterpret_cast<const void*>(offsetof(Vertex, position))));
    TVX_GL(glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                 reinterpret_cast<const void*>(offsetof(Vertex, uv))));
    // GL_TRUE scales the bytes from 0..255 to 0..1, so a stored 51 reaches the shader as 0.2.
    TVX_GL(glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                                 reinterpret_cast<const void*>(offsetof(Vertex, color))));

    // Draw binds this single white texel when a call names no texture, so plain coloured shapes
    // need no pipeline of their own.
    white_ = GenName(glGenTextures);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    TVX_GL(glActiveTexture(GL_TEXTURE0));
    TVX_GL(glBindTexture(GL_TEXTURE_2D, white_));
    TVX_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    TVX_GL(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white));
    // GL's default minifying filter expects mipmaps, and without this line the one-level texture
    // would be incomplete and not sample as white.
    TVX_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
    TVX_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));

    TVX_GL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    TVX_GL(glDisable(GL_DEPTH_TEST));
    TVX_GL(glDisable(GL_CULL_FACE));
    // Colours arrive already multiplied by their alpha, so the source is added whole. Half-opaque
    // white (0.5) over 0.2 gives 0.5 + 0.2 * (1 - 0.5) = 0.6. The function is set once; Draw only
    // switches blending on and off.
    TVX_GL(glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA));
    // In release builds nothing has read the flags since the fresh context's was cleared, so an
    // error from anywhere in the set-up ends here.
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        *error = std::string("The OpenGL context refused the drawing device's set-up (") + ErrorName(e) + ").";
        return false;
    }
    return true;
}

bool GlRenderDevice::BuildProgram(Pipeline pipeline, std::string* error) {
    const char* stageNames[2] = {"vertex", "fragment"};
    const char* sources[2] = {gl_shaders::kVertex, gl_shaders::Fragment(pipeline)};
    const GLenum stages[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    GLuint shaders[2] = {0, 0};
    // A failure clears this flag instead of returning, so that the shaders already made still
    // reach the clean-up loop below.
    bool ok = true;
    for (int i = 0; i < 2 && ok; ++i) {
        shaders[i] = glCreateShader(stages[i]);
        ++counters_.objectsCreated;
        glShaderSource(shaders[i], 1, &sources[i], nullptr);
        glCompileShader(shaders[i]);
        GLint compiled = GL_FALSE;
        // A shader that does not compile raises no GL error, so its status has to be asked for.
        glGetShaderiv(shaders[i], GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE) {
            *error = std::string("The ") + gl_shaders::Name(pipeline) + " pipeline's " + stageNames[i] +
                     " shader did not compile: " + ShaderLog(shaders[i], false);
            ok = false;
        }
    }
    GLuint program = 0;
    if (ok) {
        program = glCreateProgram();
        ++counters_.objectsCreated;
        glAttachShader(program, shaders[0]);
        glAttachShader(program, shaders[1]);
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            *error = std::string("The ") + gl_shaders::Name(pipeline) +
                     " pipeline's shaders did not link: " + ShaderLog(program, true);
            ok = false;
        }
    }
    for (GLuint& shader : shaders) {
        if (shader == 0) continue;
        // An attached shader is only marked for deletion, so it is detached first and its memory
        // goes at once. The program is 0 when a stage did not compile.
        if (program) glDetachShader(program, shader);
        glDeleteShader(shader);
        ++counters_.objectsDeleted;
    }
    Program& slot = programs_[static_cast<std::size_t>(pipeline)];
    // Stored even when linking failed, so that the destructor deletes the program.
    slot.name = program;
    if (!ok) return false;
    // A uniform that the linked program does not use gets location -1, which Draw tests before it
    // sends params or params2.
    slot.transform = glGetUniformLocation(program, "uTransform");
    slot.params = glGetUniformLocation(program, "uParams");
    slot.params2 = glGetUniformLocation(program, "uParams2");
    TVX_GL(glUseProgram(program));
    // A sampler's unit can be set only while its program is in use. Unit 0 is the one every
    // texture here is bound to.
    TVX_GL(glUniform1i(glGetUniformLocation(program, "uTexture"), 0));
    // With no program in use, GL agrees with the initial boundProgram_ of -1, and the first draw
    // binds its own.
    TVX_GL(glUseProgram(0));
    return true;
}

// The GL context must still be current. A render target's texture also has a slot in textures_, so
// the first loop deletes framebuffers only and the second takes the textures of both sorts.
GlRenderDevice::~GlRenderDevice() {
    for (TargetSlot& t : targets_) {
        if (t.alive) DeleteName(glDeleteFramebuffers, t.framebuffer);
    }
    for (TextureSlot& t : textures_) {
        if (t.alive) DeleteName(glDeleteTextures, t.name);
    }
    for (Program& p : programs_) {
        if (p.name == 0) continue;
        // glDeleteProgram takes a single name rather than an array, so it cannot go through
        // DeleteName and is counted by hand.
        glDeleteProgram(p.name);
        p.name = 0;
        ++counters_.objectsDeleted;
    }
    DeleteName(glDeleteTextures, white_);
    DeleteName(glDeleteBuffers, vertices_.name);
    DeleteName(glDeleteBuffers, indices_.name);
    DeleteName(glDeleteVertexArrays, vertexArray_);
}

void GlRenderDevice::Refuse(std::uint32_t kind, const char* why) {
    // Counted before the test for an earlier warning, so the counter shows every refusal while the
    // log shows one of each kind.
    ++counters_.refusedCalls;
    if (warnedRefusals_ & kind) return;
    warnedRefusals_ |= kind;
    platform::Log::Warning(std::string("Drawing device: ") + why + " (refused; said once)");
}

// Id 0 means no texture, and id 3 is textures_[2]. A destroyed texture keeps its dead slot, so an
// old id finds null rather than a newer texture. The pointer holds only until textures_ grows.
GlRenderDevice::TextureSlot* GlRenderDevice::FindTexture(TextureId texture) {
    if (texture.id == 0 || texture.id > textures_.size()) return nullptr;
    TextureSlot& slot = textures_[texture.id - 1];
    return slot.alive ? &slot : nullptr;
}

const GlRenderDevice::TextureSlot* GlRenderDevice::FindTexture(TextureId texture) const {
    return const_cast<GlRenderDevice*>(this)->FindTexture(texture);
}

const GlRenderDevice::TargetSlot* GlRenderDevice::FindTarget(RenderTargetId target) const {
    if (target.id == 0 || target.id > targets_.size()) return nullptr;
    const TargetSlot& slot = targets_[target.id - 1];
    return slot.alive ? &slot : nullptr;
}

// Callers have checked the size. The new texture is left bound to unit 0, which does no harm
// because Draw binds its texture each time.
TextureId GlRenderDevice::NewTexture(glm::ivec2 size, TextureFormat format, TextureFilter filter, bool mipmaps,
                                     const void* pixels, bool ownedByTarget) {
    const bool rgba = format == TextureFormat::RGBA8;
    // Declared out here because pixels may point into it until glTexImage2D has copied the data.
    std::vector<std::uint8_t> zeros;
    // GL leaves a texture without pixels undefined, so zeros are uploaded: 256 x 256 takes 65,536
    // bytes as R8 and 262,144 as RGBA8. A render target's texture is cleared by CreateRenderTarget
    // instead.
    if (!pixels && !ownedByTarget) {
        zeros.assign(static_cast<std::size_t>(size.x) * size.y * (rgba ? 4 : 1), 0);
        pixels = zeros.data();
    }
    TextureSlot slot{.size = size, .format = format, .mipmaps = mipmaps, .alive = true, .ownedByTarget = ownedByTarget};
    slot.name = GenName(glGenTextures);
    const GLint nearest = filter == TextureFilter::Nearest;
    const GLint minFilter = mipmaps ? (nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR)
                                    : (nearest ? GL_NEAREST : GL_LINEAR);
    TVX_GL(glActiveTexture(GL_TEXTURE0));
    TVX_GL(glBindTexture(GL_TEXTURE_2D, slot.name));
    // Rows are packed without padding. With GL's default alignment of 4, an R8 row 5 texels wide
    // would be read as 8 bytes and the picture would slant.
    TVX_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    TVX_GL(glTexImage2D(GL_TEXTURE_2D, 0, rgba ? GL_RGBA8 : GL_R8, size.x, size.y, 0, rgba ? GL_RGBA : GL_RED,
                        GL_UNSIGNED_BYTE, pixels));
    TVX_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter));
    TVX_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR));
    TVX_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    TVX_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    if (!rgba) {
        // Coverage reads as premultiplied white, so an R8 texture also works in Textured.
        const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_RED};
        TVX_GL(glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle));
    }
    // Must follow the upload, as the smaller levels are computed from level 0.
    if (mipmaps) TVX_GL(glGenerateMipmap(GL_TEXTURE_2D));
    textures_.push_back(slot);
    ++stats_.texturesCreated;
    // The slot has just been added, so the list's size is its index plus one.
    return TextureId{static_cast<std::uint32_t>(textures_.size())};
}

TextureId GlRenderDevice::CreateTexture(const TextureDesc& desc) {
    if (desc.width <= 0 || desc.height <= 0 || desc.width > maxTextureSize_ || desc.height > maxTextureSize_) {
        Refuse(kBadTexture, "a texture of no size or larger than the GL limit");
        return {};
    }
    // Only the caller's own pixels count as an upload; the zero fill in NewTexture does not.
    if (desc.pixels) ++stats_.textureUploads;
    return NewTexture({desc.width, desc.height}, desc.format, desc.filter, desc.mipmaps, desc.pixels, false);
}

void GlRenderDevice::UpdateTexture(TextureId texture, int x, int y, int width, int height, const void* pixels) {
    const TextureSlot* slot = FindTexture(texture);
    // The rectangle may touch the far edges: in a texture 64 wide, x = 32 with width 32 fits and x
    // = 33 does not.
    if (!slot || !pixels || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > slot->size.x ||
        y + height > slot->size.y) {
        Refuse(kBadTexture, "a texture update outside its texture");
        return;
    }
    const bool rgba = slot->format == TextureFormat::RGBA8;
    TVX_GL(glActiveTexture(GL_TEXTURE0));
    TVX_GL(glBindTexture(GL_TEXTURE_2D, slot->name));
    TVX_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    TVX_GL(glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, rgba ? GL_RGBA : GL_RED, GL_UNSIGNED_BYTE,
                           pixels));
    // Otherwise the smaller levels would go on showing the old picture.
    if (slot->mipmaps) TVX_GL(glGenerateMipmap(GL_TEXTURE_2D));
    ++stats_.textureUploads;
}

void GlRenderDevice::DestroyTexture(TextureId texture) {
    TextureSlot* slot = FindTexture(texture);
    // A render target's texture is still attached to its framebuffer, so it goes only with
    // DestroyRenderTarget.
    if (!slot || slot->ownedByTarget) {
        Refuse(kBadHandle, "destroying an unknown texture or a render target's own");
        return;
    }
    DeleteName(glDeleteTextures, slot->name);
    slot->alive = false;
    ++stats_.texturesDestroyed;
}

glm::ivec2 GlRenderDevice::TextureSize(TextureId texture) const {
    const TextureSlot* slot = FindTexture(texture);
    return slot ? slot->size : glm::ivec2(0);
}

RenderTargetId GlRenderDevice::CreateRenderTarget(int width, int height) {
    if (width <= 0 || height <= 0 || width > maxTextureSize_ || height > maxTextureSize_) {
        Refuse(kBadTexture, "a render target of no size or larger than the GL limit");
        return {};
    }
    const TextureId texture = NewTexture({width, height}, TextureFormat::RGBA8, TextureFilter::Linear, false,
                                         nullptr, true);
    TargetSlot slot{.texture = texture, .alive = true};
    slot.framebuffer = GenName(glGenFramebuffers);
    TVX_GL(glBindFramebuffer(GL_FRAMEBUFFER, slot.framebuffer));
    TVX_GL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                  textures_[texture.id - 1].name, 0));
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        // A new target reads as transparent black, as a new texture does.
        TVX_GL(glDisable(GL_SCISSOR_TEST));
        // glClear obeys the scissor test, so the test had to go off for the whole target to be
        // cleared. The remembered state follows, and the next draw that needs a scissor turns it
        // on again.
        scissoring_ = false;
        TVX_GL(glClearColor(0.0f, 0.0f, 0.0f, 0.0f));
        TVX_GL(glClear(GL_COLOR_BUFFER_BIT));
    }
    // The default framebuffer is left bound whatever was bound before, so make targets between
    // passes; BeginPass binds the one it needs.
    TVX_GL(glBindFramebuffer(GL_FRAMEBUFFER, 0));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        platform::Log::Error("Drawing device: a " + std::to_string(width) + " x " + std::to_string(height) +
                             " render target is incomplete (status " + std::to_string(status) + ")");
        // The framebuffer and its texture are undone by hand because the target never enters
        // targets_. The texture's slot stays as a dead entry, and counting it as destroyed
        // balances the count NewTexture made.
        DeleteName(glDeleteFramebuffers, slot.framebuffer);
        TextureSlot& owned = textures_[texture.id - 1];
        DeleteName(glDeleteTextures, owned.name);
        owned.alive = false;
        ++stats_.texturesDestroyed;
        return {};
    }
    targets_.push_back(slot);
    ++stats_.renderTargetsCreated;
    return RenderTargetId{static_cast<std::uint32_t>(targets_.size())};
}

TextureId GlRenderDevice::RenderTargetTexture(RenderTargetId target) const {
    const TargetSlot* slot = FindTarget(target);
    return slot ? slot->texture : TextureId{};
}

void GlRenderDevice::DestroyRenderTarget(RenderTargetId target) {
    if (!FindTarget(target)) {
        Refuse(kBadHandle, "destroying an unknown render target");
        return;
    }
    if (inPass_ && currentTarget_ == target) Refuse(kBadHandle, "destroying the render target of the open pass");
    // FindTarget returns a const slot, so the checked id is used again to get one that can be
    // changed.
    TargetSlot& slot = targets_[target.id - 1];
    TextureSlot& texture = textures_[slot.texture.id - 1];
    DeleteName(glDeleteFramebuffers, slot.framebuffer);
    DeleteName(glDeleteTextures, texture.name);
    texture.alive = false;
    slot.alive = false;
    ++stats_.renderTargetsDestroyed;
    ++stats_.texturesDestroyed;
}

void GlRenderDevice::BeginPass(const PassDesc& pass) {
    if (inPass_) Refuse(kNestedPass, "a pass begun inside another");
    inPass_ = true;
    ++stats_.passes;
    currentTarget_ = pass.target;
    const TargetSlot* target = FindTarget(pass.target);
    if (pass.target && !target) {
        Refuse(kBadHandle, "a pass into an unknown render target");
        // A zero size marks the pass as having nowhere to draw. The pass still counts as open, so
        // Draw refuses its calls by this size and EndPass finds its match.
        passSize_ = glm::ivec2(0);
        return;
    }
    passSize_ = target ? TextureSize(target->texture) : screenSize_;
    TVX_GL(glBindFramebuffer(GL_FRAMEBUFFER, target ? target->framebuffer : 0));
    // A viewport without a positive width means the whole target.
    if (pass.viewport.z > 0) TVX_GL(glViewport(pass.viewport.x, pass.viewport.y, pass.viewport.z, pass.viewport.w));
    else TVX_GL(glViewport(0, 0, passSize_.x, passSize_.y));
    if (pass.clear) {
        // A scissor left on by an earlier draw would confine the clear to its rectangle. The
        // viewport does not limit glClear, so the whole target is cleared even when the pass draws
        // to a part of it.
        if (scissoring_) TVX_GL(glDisable(GL_SCISSOR_TEST));
        scissoring_ = false;
        TVX_GL(glClearColor(pass.clearColor.r, pass.clearColor.g, pass.clearColor.b, pass.clearColor.a));
        TVX_GL(glClear(GL_COLOR_BUFFER_BIT));
    }
}

void GlRenderDevice::EndPass() {
    if (!inPass_) Refuse(kOutsidePass, "a pass ended that was not begun");
    inPass_ = false;
}

std::size_t GlRenderDevice::Stream(Ring& ring, const void* data, std::size_t bytes, std::size_t align) {
    // Rounds the head up to a multiple of align: a head of 100 with 24-byte vertices gives 123 /
    // 24 * 24 = 120. Division is used because 24 is not a power of two, so a bit mask would not
    // do.
    std::size_t offset = (ring.head + align - 1) / align * align;
    if (bytes > ring.capacity) {
        std::size_t capacity = ring.capacity;
        while (capacity < bytes) capacity *= 2;
        platform::Log::Warning("Drawing device: one draw outgrew its streaming buffer; it now holds " +
                               std::to_string(capacity) + " bytes");
        ring.capacity = capacity;
        ++counters_.ringGrowths;
        // The doubled size replaces the storage under the same buffer name, so the vertex array
        // stays valid. From 1,572,864 bytes, a draw of 4,000,000 doubles twice to 6,291,456.
        TVX_GL(glBufferData(ring.target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW));
        offset = 0;
    } else if (offset + bytes > ring.capacity) {
        // Orphaning: the GPU keeps reading the old storage, the new writes go to fresh storage.
        TVX_GL(glBufferData(ring.target, static_cast<GLsizeiptr>(ring.capacity), nullptr, GL_STREAM_DRAW));
        ++counters_.ringWraps;
        offset = 0;
    }
    // Unsynchronised mapping skips GL's wait for the GPU. That holds because bytes from the head
    // on have not been used since the storage was last replaced, so no earlier draw reads them.
    void* dst = glMapBufferRange(ring.target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                                 GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    CheckCall("glMapBufferRange", __LINE__);
    // The head has not moved, so the next call starts from the same place.
    if (!dst) return kNoSpace;
    std::memcpy(dst, data, bytes);
    // GL refuses to draw from a buffer that is still mapped, so this must come before the draw.
    TVX_GL(glUnmapBuffer(ring.target));
    ring.head = offset + bytes;
    return offset;
}

// The request is checked in full before geometry is copied or GL state changes, so a draw refused
// by these checks leaves nothing behind for the next one.
void GlRenderDevice::Draw(const DrawCall& call) {
    if (!inPass_) return Refuse(kOutsidePass, "a draw outside a pass");
    if (currentTarget_ && passSize_.x == 0) return Refuse(kBadHandle, "a draw into an unknown render target");
    const TextureSlot* texture = FindTexture(call.texture);
    if (call.texture && !texture) return Refuse(kBadHandle, "a draw with an unknown texture");
    // Reading a texture while drawing into it gives undefined results in GL.
    if (call.texture && currentTarget_ && call.texture == RenderTargetTexture(currentTarget_)) {
        return Refuse(kFeedback, "a draw that samples the render target it draws into");
    }
    if (!call.vertices || call.vertexCount <= 0 || (call.indices && call.indexCount <= 0)) {
        return Refuse(kNoGeometry, "a draw without vertices or indices");
    }
    if (call.indices) {
        // An index past the call's vertices would read another draw's data, or past the buffer.
        const std::uint16_t top = *std::max_element(call.indices, call.indices + call.indexCount);
        // Indices count from the call's own first vertex, so 4 vertices allow 0 to 3.
        if (top >= call.vertexCount) return Refuse(kBadIndex, "a draw whose indices go past its vertices");
    }

    const std::size_t vertexOffset =
        Stream(vertices_, call.vertices, static_cast<std::size_t>(call.vertexCount) * sizeof(Vertex), sizeof(Vertex));
    std::size_t indexOffset = 0;
    if (call.indices && vertexOffset != kNoSpace) {
        indexOffset = Stream(indices_, call.indices, static_cast<std::size_t>(call.indexCount) * sizeof(std::uint16_t),
                             sizeof(std::uint16_t));
    }
    if (vertexOffset == kNoSpace || indexOffset == kNoSpace) {
        return Refuse(kNoSpaceForGeometry, "a draw whose geometry could not be written to its buffer");
    }

    const auto index = static_cast<std::size_t>(call.pipeline);
    const Program& program = programs_[index];
    // After Init only Draw changes the program in use, so the remembered index can be relied on to
    // skip a rebind.
    if (boundProgram_ != static_cast<int>(index)) {
        TVX_GL(glUseProgram(program.name));
        boundProgram_ = static_cast<int>(index);
    }
    // glm stores matrices by column, as GL expects, so nothing is transposed.
    TVX_GL(glUniformMatrix4fv(program.transform, 1, GL_FALSE, &call.transform[0][0]));
    if (program.params >= 0) TVX_GL(glUniform4fv(program.params, 1, &call.params[0]));
    if (program.params2 >= 0) TVX_GL(glUniform4fv(program.params2, 1, &call.params2[0]));
    TVX_GL(glActiveTexture(GL_TEXTURE0));
    // The binding is not remembered as the program is, because creating or updating a texture also
    // binds to unit 0.
    TVX_GL(glBindTexture(GL_TEXTURE_2D, texture ? texture->name : white_));

    // Textured and Text blend over what is there; the other pipelines replace it. blending_ starts
    // at -1, which matches neither value, so the first draw sets the state.
    const int blend = call.pipeline == Pipeline::Textured || call.pipeline == Pipeline::Text ? 1 : 0;
    if (blending_ != blend) {
        if (blend) TVX_GL(glEnable(GL_BLEND));
        else TVX_GL(glDisable(GL_BLEND));
        blending_ = blend;
    }
    const bool scissor = call.scissor.z > 0;
    // The rectangle can differ between two scissored draws, so it is sent each time, while the
    // test is switched only on a change.
    if (scissor) TVX_GL(glScissor(call.scissor.x, call.scissor.y, call.scissor.z, call.scissor.w));
    if (scissor != scissoring_) {
        if (scissor) TVX_GL(glEnable(GL_SCISSOR_TEST));
        else TVX_GL(glDisable(GL_SCISSOR_TEST));
        scissoring_ = scissor;
    }

    // The offset is a multiple of the vertex size, so the division is exact: byte 2,400 is vertex
    // 100. GL adds this to each index, so 16-bit indices still reach vertices past 65,535 in a
    // grown ring.
    const auto baseVertex = static_cast<GLint>(vertexOffset / sizeof(Vertex));
    if (call.indices) {
        TVX_GL(glDrawElementsBaseVertex(GL_TRIANGLES, call.indexCount, GL_UNSIGNED_SHORT,
                                        reinterpret_cast<const void*>(indexOffset), baseVertex));
    } else {
        TVX_GL(glDrawArrays(GL_TRIANGLES, baseVertex, call.vertexCount));
    }
    ++stats_.drawCalls;
    // Counts the vertices sent, not the indices: a quad of 4 vertices and 6 indices adds 4.
    stats_.vertices += static_cast<std::uint64_t>(call.vertexCount);
}

// The buffer needs width * height * 3 bytes. GL counts y from the bottom, so the first row written
// is the lowest one.
bool GlRenderDevice::ReadScreenRGB(int x, int y, int width, int height, std::uint8_t* out) {
    if (!out || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > screenSize_.x ||
        y + height > screenSize_.y) {
        Refuse(kBadRead, "a screen read of no size or larger than the screen");
        return false;
    }
    // Binds only the reading side, so the framebuffer that draws go to stays as it was.
    TVX_GL(glBindFramebuffer(GL_READ_FRAMEBUFFER, 0));
    // Keeps rows unpadded: 5 pixels take 15 bytes, where GL's default alignment would write 16 and
    // overrun a tightly sized buffer.
    TVX_GL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    TVX_GL(glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, out));
    return true;
}

// Blocks until the GPU has completed everything sent so far, so calling it during a frame gives up
// the waiting that the rings avoid.
void GlRenderDevice::Finish() { TVX_GL(glFinish()); }

}  // namespace engine
