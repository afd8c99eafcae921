/*
 * Turns the drawables and image effects that have joined it into device passes, once per Render.
 * World and UI geometry is first built on the CPU, sorted and merged into batches; new glyphs are
 * then uploaded, and hashes of the geometry decide whether the picture has to be drawn again.
 * SubmitFrame draws the world, runs it through the effects or reuses their last output, and lays
 * the UI on top. It works from the state the last Render left in the members, so ReadPixelsRGB can
 * call it later for a frame that was not drawn.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <new>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/drawable.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_content.h"
#include "engine/render/text_geometry.h"
#include "engine/render/text_mesh.h"
#include "engine/render/texture.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/text_layout.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "platform/log/log.h"

namespace engine {

namespace {

// Room taken up front, so that frames staying below these sizes do not allocate while their
// geometry is built.
constexpr std::size_t kVertexReserve = 16384;
constexpr std::size_t kIndexReserve = 24576;
constexpr std::size_t kBatchReserve = 256;
constexpr std::size_t kItemReserve = 1024;
constexpr std::uint32_t kMaxBatchVertices = 65535;  // indices are 16-bit
constexpr glm::vec4 kClearColor{0.0f, 0.0f, 0.0f, 1.0f};

// Clamps before multiplying, so a component above 1 cannot wrap around in its byte. The colour (1,
// 0.5, 0, 0.5) becomes (128, 64, 0, 128).
glm::u8vec4 Premultiplied(glm::vec4 c) {
    const glm::vec4 s = glm::clamp(c, glm::vec4(0.0f), glm::vec4(1.0f));
    return glm::u8vec4(static_cast<std::uint8_t>(std::lround(s.r * s.a * 255.0f)),
                       static_cast<std::uint8_t>(std::lround(s.g * s.a * 255.0f)),
                       static_cast<std::uint8_t>(std::lround(s.b * s.a * 255.0f)),
                       static_cast<std::uint8_t>(std::lround(s.a * 255.0f)));
}

// FNV-1a over raw bytes, continuing from h so that calls can be chained; a size of 0 gives h back.
// Whatever is passed must have no padding bytes, as their values are not fixed and equal data
// could then hash differently.
std::uint64_t Fnv(std::uint64_t h, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

constexpr std::uint64_t kFnvBasis = 14695981039346656037ull;

// Maps frame pixels with the origin at the bottom-left and y upwards to clip space.
glm::mat4 ScreenProjection(glm::ivec2 size) {
    return glm::ortho(0.0f, static_cast<float>(size.x), 0.0f, static_cast<float>(size.y), -1.0f, 1.0f);
}

Vertex V(glm::vec3 p, glm::vec2 uv, glm::u8vec4 color) { return Vertex{p, uv, color}; }

// Without a texture the uv passes through, so plain coloured quads need no case of their own.
glm::vec2 PageUv(const Texture* texture, glm::vec2 uv) { return texture ? texture->PageUv(uv) : uv; }

}  // namespace

// The vertices and indices of one pass and the draw calls they make: consecutive geometry of one
// pipeline, texture and scissor goes into one call.
class Renderer::Geometry {
public:
    Geometry() {
        vertices.reserve(kVertexReserve);
        indices.reserve(kIndexReserve);
        batches.reserve(kBatchReserve);
    }
    // Clearing a vector keeps its capacity, so the next frame fills the same memory.
    void Clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
    }
    // Indices are relative to the first of `v`.
    void Append(Pipeline pipeline, TextureId texture, glm::ivec4 scissor, const Vertex* v, std::size_t vertexCount,
                const std::uint16_t* index, std::size_t indexCount) {
        // A piece with more vertices than 16-bit indices can address is dropped whole; it is not
        // split.
        if (vertexCount == 0 || indexCount == 0 || vertexCount > kMaxBatchVertices) return;
        // Only the last batch is a candidate. Joining an earlier one would draw this geometry
        // before what lies between them, and the result of blending depends on that order.
        if (batches.empty() || batches.back().pipeline != pipeline || batches.back().texture != texture ||
            batches.back().scissor != scissor || batches.back().vertexCount + vertexCount > kMaxBatchVertices) {
            batches.push_back({pipeline, texture, scissor, static_cast<std::uint32_t>(vertices.size()), 0,
                               static_cast<std::uint32_t>(indices.size()), 0});
        }
        Batch& b = batches.back();
        // Indices count from the batch's first vertex, because Submit hands the device a pointer
        // to that vertex. A second quad in a batch has base 4, so its indices become 4, 5, 6, 4,
        // 6, 7. The limit checked above keeps the sums within 16 bits.
        const auto base = static_cast<std::uint16_t>(b.vertexCount);
        vertices.insert(vertices.end(), v, v + vertexCount);
        for (std::size_t i = 0; i < indexCount; ++i) indices.push_back(static_cast<std::uint16_t>(base + index[i]));
        b.vertexCount += static_cast<std::uint32_t>(vertexCount);
        b.indexCount += static_cast<std::uint32_t>(indexCount);
    }
    // Corners bottom-left, bottom-right, top-right, top-left.
    void Quad(Pipeline pipeline, TextureId texture, glm::ivec4 scissor, const std::array<Vertex, 4>& v) {
        static constexpr std::uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
        Append(pipeline, texture, scissor, v.data(), 4, kIndices, 6);
    }
    // What the pass would draw, as one number: the same number, the same picture.
    std::uint64_t Hash(const glm::mat4& transform) const {
        // The transform goes in first, so a camera that moves over unchanged vertices still
        // changes the number.
        std::uint64_t h = Fnv(kFnvBasis, &transform, sizeof transform);
        h = Fnv(h, vertices.data(), vertices.size() * sizeof(Vertex));
        // Hashed field by field, since the one-byte pipeline is followed by padding. A texture
        // counts by its id alone; new texels behind the same id are reported through
        // uploadedSinceDrawn_ instead.
        for (const Batch& b : batches) {
            h = Fnv(h, &b.pipeline, sizeof b.pipeline);
            h = Fnv(h, &b.texture.id, sizeof b.texture.id);
            h = Fnv(h, &b.scissor, sizeof b.scissor);
            h = Fnv(h, &b.vertexCount, sizeof b.vertexCount);
        }
        return h;
    }

    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<Batch> batches;
};

// The first renderer of a scene gets registered. A second one is still built but takes in nothing
// from the scene, so the drawables stay with the first.
Renderer::Renderer(Scene& scene, RenderDevice& device)
    : scene_(&scene),
      sceneSerial_(scene.serial()),
      device_(&device),
      worldGeometry_(std::make_unique<Geometry>()),
      uiGeometry_(std::make_unique<Geometry>()),
      blitGeometry_(std::make_unique<Geometry>()) {
    registered_ = scene.RegisterSystem(*this);
    if (!registered_) platform::Log::Error("Renderer: a second renderer was made for one scene; the first one keeps it.");
    world_.reserve(kItemReserve);
    ui_.reserve(kItemReserve);
    effects_.reserve(8);
    frameEffects_.reserve(8);
    worldItems_.reserve(kItemReserve);
    uiItems_.reserve(kItemReserve);
    textures_.reserve(128);
    temporaries_.reserve(16);
    // A full-screen quad: positions and uvs 0..1 alike, since a render target's first row is the
    // bottom of what was drawn into it.
    blitGeometry_->Quad(Pipeline::Copy, {}, glm::ivec4(0),
                        {V({0, 0, 0}, {0, 0}, glm::u8vec4(255)), V({1, 0, 0}, {1, 0}, glm::u8vec4(255)),
                         V({1, 1, 0}, {1, 1}, glm::u8vec4(255)), V({0, 1, 0}, {0, 1}, glm::u8vec4(255))});
    // Join moves a drawable away from the renderer it had, so an unregistered renderer must not
    // adopt.
    if (registered_) Adopt(scene);
}

// The lists do not own the components, which may live on after this; their back pointers are
// cleared so that none refers to a destroyed renderer. The device has to be alive still, as
// targets, textures and glyph pages are given back to it here.
Renderer::~Renderer() {
    for (std::vector<Drawable*>* list : {&world_, &ui_}) {
        for (Drawable* d : *list) {
            d->renderer_ = nullptr;
            d->slot_ = -1;
        }
    }
    for (ImageEffect* e : effects_) e->renderer_ = nullptr;
    for (auto& t : temporaries_) device_->DestroyRenderTarget(t->texture.target);
    if (worldTarget_.target) device_->DestroyRenderTarget(worldTarget_.target);
    if (effectOutput_.target) device_->DestroyRenderTarget(effectOutput_.target);
    for (const Uploaded& u : textures_) device_->DestroyTexture(u.id);
    for (TextureId page : pages_) device_->DestroyTexture(page);
    // The scene may be gone before its renderer, so the pointer is followed only after IsLive
    // accepts it together with the serial kept from construction.
    if (registered_ && Scene::IsLive(scene_, sceneSerial_)) scene_->RemoveSystem(*this);
}

Renderer* Renderer::Of(const Scene& scene) { return scene.GetSystem<Renderer>(); }

// Takes in the components that were already enabled when the renderer was made. Inactive objects
// and disabled components are passed over.
void Renderer::Adopt(Scene& scene) {
    for (const auto& object : scene.objects()) {
        if (object->destroyed() || !object->activeInHierarchy()) continue;
        for (const auto& c : object->components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* d = dynamic_cast<Drawable*>(c.get())) Join(*d);
            if (auto* e = dynamic_cast<ImageEffect*>(c.get())) Join(*e);
        }
    }
}

// Puts the drawable in the UI or the world list and notes its index there, so that Leave finds it
// without a search. Joining twice changes nothing, and a drawable is in one renderer at a time.
// onCanvas() has to give the same answer until Leave, which uses it to choose the list again.
void Renderer::Join(Drawable& drawable) {
    if (drawable.renderer_ == this) return;
    if (drawable.renderer_) drawable.renderer_->Leave(drawable);
    std::vector<Drawable*>& list = drawable.onCanvas() ? ui_ : world_;
    drawable.slot_ = static_cast<std::int32_t>(list.size());
    list.push_back(&drawable);
    drawable.renderer_ = this;
}

void Renderer::Leave(Drawable& drawable) {
    if (drawable.renderer_ != this) return;
    std::vector<Drawable*>& list = drawable.onCanvas() ? ui_ : world_;
    const auto slot = static_cast<std::size_t>(drawable.slot_);
    if (slot < list.size() && list[slot] == &drawable) {
        // The last entry fills the gap and learns its new index: removing A from A, B, C leaves C,
        // B with C at 0. The lists therefore have no lasting order, which is why BuildWorld and
        // BuildUi sort. If the drawable is itself the last entry, its slot is written here and
        // reset below.
        list[slot] = list.back();
        list[slot]->slot_ = static_cast<std::int32_t>(slot);
        list.pop_back();
    }
    drawable.renderer_ = nullptr;
    drawable.slot_ = -1;
}

// The order of joining does not decide the order of running; Render picks the effects out in the
// camera object's component order.
void Renderer::Join(ImageEffect& effect) {
    if (effect.renderer_ == this) return;
    if (effect.renderer_) effect.renderer_->Leave(effect);
    effects_.push_back(&effect);
    effect.renderer_ = this;
}

void Renderer::Leave(ImageEffect& effect) {
    if (effect.renderer_ != this) return;
    effects_.erase(std::remove(effects_.begin(), effects_.end(), &effect), effects_.end());
    effect.renderer_ = nullptr;
}

// Gives the device texture for a picture, creating it on first use and again when its version
// changes. A missing or empty picture gives the zero handle, with which the Textured pipeline
// draws plain vertex colour.
TextureId Renderer::Upload(const Texture* texture) {
    // Done before the lookup, so pictures on one atlas page share a single device texture and
    // their quads can fall into one batch.
    if (texture && texture->atlas) texture = texture->atlas;  // drawn from its page
    if (!texture || texture->width <= 0 || texture->height <= 0) return {};
    // textures_ is kept sorted by address, which the binary search depends on; the insert below
    // goes in at the found position to keep it so.
    auto it = std::lower_bound(textures_.begin(), textures_.end(), texture,
                               [](const Uploaded& entry, const Texture* t) { return entry.texture < t; });
    if (it != textures_.end() && it->texture == texture) {
        if (it->version == texture->version) return it->id;
        // Drawn again (a new window size): the old device texture goes, outside a steady frame.
        device_->DestroyTexture(it->id);
        it->id = CreateDeviceTexture(*texture);
        it->version = texture->version;
        uploadedSinceDrawn_ = true;
        return it->id;
    }
    const TextureId id = CreateDeviceTexture(*texture);
    textures_.insert(it, {texture, id, texture->version});
    // The geometry hash does not see texels, so this flag is what makes Render draw the next frame
    // instead of skipping it.
    uploadedSinceDrawn_ = true;
    return id;
}

TextureId Renderer::CreateDeviceTexture(const Texture& texture) {
    const std::size_t bytesPerTexel = texture.format == TextureFormat::R8 ? 1 : 4;
    // The byte count has to match exactly: 2 by 2 texels need 16 bytes in RGBA8 and 4 in R8. On a
    // mismatch the device gets a null pointer and is not made to read past the buffer. An empty
    // buffer also gives a blank texture, but without the warning.
    const bool hasPixels = texture.pixels.size() ==
                           static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height) * bytesPerTexel;
    if (!texture.pixels.empty() && !hasPixels)
        platform::Log::Warning("Renderer: the pixels of " + texture.path + " do not match its size; drawn blank");
    return device_->CreateTexture({.width = texture.width,
                                   .height = texture.height,
                                   .format = texture.format,
                                   .filter = TextureFilter::Linear,
                                   .mipmaps = false,
                                   .pixels = hasPixels ? texture.pixels.data() : nullptr,
                                   .label = texture.path.c_str()});
}

// The font is the fallback for text that names none. The atlas and layout are made with the first
// non-null font and kept afterwards, even when the font is later set to null. Before that LayOut
// refuses text that has a face of its own, too.
void Renderer::SetFont(Font* font) {
    font_ = font;
    if (font_ && !atlas_) {
        atlas_ = std::make_unique<GlyphAtlas>();
        layout_ = std::make_unique<TextLayout>(atlas_.get());
    }
}

// Creates the missing pages in order, so that pages_[i] is the texture of atlas page i. A page the
// atlas does not have gives the zero handle. atlas_ must exist: UploadAtlas checks it, and the
// build functions get here only after LayOut has succeeded.
TextureId Renderer::PageTexture(int page) {
    // A page comes blank; its glyphs arrive as dirty rectangles before the pass that draws them.
    while (static_cast<int>(pages_.size()) <= page && static_cast<int>(pages_.size()) < atlas_->pageCount())
        pages_.push_back(device_->CreateTexture({.width = atlas_->pageSize(),
                                                 .height = atlas_->pageSize(),
                                                 .format = TextureFormat::R8,
                                                 .filter = TextureFilter::Linear,
                                                 .label = "glyph atlas page"}));
    return page >= 0 && page < static_cast<int>(pages_.size()) ? pages_[static_cast<std::size_t>(page)] : TextureId{};
}

void Renderer::UploadAtlas() {
    if (!atlas_) return;
    for (int page = 0; page < atlas_->pageCount(); ++page) {
        const TextureId texture = PageTexture(page);
        AtlasUpload up;
        // A page with nothing new is left alone, so a frame whose text is unchanged causes no
        // upload and can still be skipped.
        if (atlas_->TakeUpload(page, up)) {
            device_->UpdateTexture(texture, up.x, up.y, up.width, up.height, up.pixels);
            uploadedSinceDrawn_ = true;
        }
    }
}

// Brings the quads cached in geometry up to date and returns whether they can be drawn. The quads
// are in layout units; callers scale and place them, so moving a text needs no new layout.
bool Renderer::LayOut(const TextContent& text, Font* face, const TextSetting& setting, float rasterScale, bool wrap,
                      const TextRect& box, TextGeometry& geometry) {
    const float size = setting.size, outline = setting.outline;
    // Counted anew in every frame, since Render sets the number to zero at its start.
    if (!face || !layout_) {
        ++stats_.textsWithoutFont;
        return false;
    }
    const glm::vec2 boxSize(box.width(), box.height());
    // A raster scale within a tenth of the last keeps the glyphs as they are.
    const bool sameScale =
        geometry.rasterScale > 0.0f && std::abs(rasterScale / geometry.rasterScale - 1.0f) < 0.1f;
    // The cached quads stand while everything they were made from is the same. The epoch is part
    // of that because their uvs point into the atlas. The scale is compared with that of the last
    // real layout, so slow growth adds up: from 1.0, a step to 1.05 keeps the quads and 1.2 makes
    // new ones. wrap is left out because a geometry's owner passes the same value each time.
    if (geometry.textVersion == text.version() && geometry.font == face && geometry.size == size &&
        geometry.minSize == setting.minSize && geometry.align == setting.align && geometry.outline == outline &&
        geometry.box == boxSize && geometry.epoch == atlas_->epoch() && sameScale)
        return true;
    const TextStyle style{.font = face,
                          .size = size,
                          .minSize = setting.minSize,
                          .align = setting.align,
                          .verticalAlign = TextVerticalAlign::Middle,
                          .wrap = wrap,
                          .outline = outline,
                          .rasterScale = rasterScale};
    TextLayoutResult r = layout_->Layout(text.text(), style, box, geometry.quads);
    if (r.quadsNeeded > static_cast<int>(geometry.quads.size())) {
        // A longer text than the room taken: grow once, and lay it out again.
        geometry.quads.resize(static_cast<std::size_t>(r.quadsNeeded));
        r = layout_->Layout(text.text(), style, box, geometry.quads);
    }
    // Bounded by the room there is, so the loops that read the quads cannot run past the vector.
    geometry.quadCount = std::min(r.quadCount, static_cast<int>(geometry.quads.size()));
    geometry.textVersion = text.version();
    geometry.font = face;
    geometry.size = size;
    geometry.minSize = setting.minSize;
    geometry.align = setting.align;
    geometry.outline = outline;
    geometry.box = boxSize;
    geometry.rasterScale = rasterScale;
    // The epoch the layout itself reports belongs to these quads; the next call compares it with
    // the atlas's.
    geometry.epoch = r.atlasEpoch;
    return true;
}

// Works in two steps: collect what can be drawn with its depth and sort it, then emit vertices in
// that order. Corners are already transformed to world space here, which lets quads of different
// objects share a draw call under one view-projection matrix.
void Renderer::BuildWorld(const Camera& camera) {
    Geometry& g = *worldGeometry_;
    g.Clear();
    worldItems_.clear();
    const glm::vec3 eye = camera.transform().position();
    const glm::vec3 forward = camera.transform().forward();
    for (Drawable* d : world_) {
        glm::vec3 at;
        int order = 0;
        switch (d->kind()) {
            case DrawableKind::Sprite: {
                auto* s = static_cast<SpriteRenderer*>(d);
                if (!s->sprite) continue;
                at = s->transform().position();
                order = s->sortingOrder;
                break;
            }
            case DrawableKind::Line: {
                auto* l = static_cast<LineRenderer*>(d);
                const int n = std::clamp(l->positionCount, 0, LineRenderer::kMaxPoints);
                if (n < 2) continue;
                // A line has one depth, taken at the middle between its first and last points, so
                // it is sorted as a whole.
                at = (l->GetPosition(0) + l->GetPosition(n - 1)) * 0.5f;
                order = l->sortingOrder;
                break;
            }
            case DrawableKind::Mesh: {
                auto* m = static_cast<MeshRenderer*>(d);
                at = m->transform().position();
                order = m->sortingOrder;
                break;
            }
            case DrawableKind::TextMesh: {
                auto* t = static_cast<TextMesh*>(d);
                if (t->text().empty()) continue;
                at = t->transform().position();
                order = t->sortingOrder;
                break;
            }
            default: continue;
        }
        // Distance along the view direction, not from the eye itself: looking down z from 10 away,
        // objects at x = 0 and x = 5 in one plane both get 10, and their sorting order decides.
        // Things behind the eye get a negative depth and are kept.
        const float depth = glm::dot(at - eye, forward);
        // A NaN compares false with everything and would break the strict ordering std::sort
        // requires.
        if (!std::isfinite(depth)) continue;
        worldItems_.push_back({depth, order, d->creationIndex_, d});
    }
    // Farther first; at one depth, by sorting order, then by creation: the same order every frame.
    std::sort(worldItems_.begin(), worldItems_.end(), [](const WorldItem& a, const WorldItem& b) {
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        return a.creation < b.creation;
    });

    // The clamp keeps the tangent above zero and finite; it is a divisor in the text scale below.
    const float tanHalf = std::tan(glm::radians(std::clamp(camera.fieldOfView, 0.01f, 179.99f)) * 0.5f);
    const float screenHeight = static_cast<float>(Screen::Of(*scene_).height());
    for (const WorldItem& item : worldItems_) {
        Drawable* d = item.drawable;
        switch (d->kind()) {
            case DrawableKind::Sprite: {
                auto* s = static_cast<SpriteRenderer*>(d);
                const Sprite& sp = *s->sprite;
                const glm::mat4 m = s->transform().LocalToWorldMatrix();
                // The pivot is a fraction of the size and lands on the transform's origin: size
                // (2, 1) with pivot (0.5, 0.5) spans (-1, -0.5) to (1, 0.5), and pivot (0, 0)
                // spans (0, 0) to (2, 1).
                const glm::vec2 lo = -sp.pivot * sp.size;
                const glm::vec2 hi = (glm::vec2(1.0f) - sp.pivot) * sp.size;
                const glm::u8vec4 c = Premultiplied(s->color);
                auto w = [&](float x, float y) { return glm::vec3(m * glm::vec4(x, y, 0.0f, 1.0f)); };
                auto uv = [&](float u, float v) { return PageUv(sp.texture, {u, v}); };
                // The sprite's uv holds left, top, right, bottom. Its v grows downwards while y
                // grows upwards, so the lower corners take uv.w and the upper ones uv.y.
                g.Quad(Pipeline::Textured, Upload(sp.texture), glm::ivec4(0),
                       {V(w(lo.x, lo.y), uv(sp.uv.x, sp.uv.w), c), V(w(hi.x, lo.y), uv(sp.uv.z, sp.uv.w), c),
                        V(w(hi.x, hi.y), uv(sp.uv.z, sp.uv.y), c), V(w(lo.x, hi.y), uv(sp.uv.x, sp.uv.y), c)});
                break;
            }
            case DrawableKind::Mesh: {
                auto* r = static_cast<MeshRenderer*>(d);
                const Material& mat = r->drawnMaterial();
                // The factors are multiplied before Premultiplied clamps them, so 2.0 in one
                // property and 0.5 in the other give 1.0 and not 0.5.
                glm::vec4 color(1.0f);
                if (mat.HasColor(shader_property::COLOR)) color *= mat.GetColor(shader_property::COLOR);
                if (mat.HasColor(shader_property::TINT_COLOR)) color *= mat.GetColor(shader_property::TINT_COLOR);
                const glm::u8vec4 c = Premultiplied(color);
                const glm::mat4 m = r->transform().LocalToWorldMatrix();
                // The quad is centred on the transform. A material without a texture draws it in
                // plain colour.
                const glm::vec2 h = r->size * 0.5f;
                auto w = [&](float x, float y) { return glm::vec3(m * glm::vec4(x, y, 0.0f, 1.0f)); };
                auto uv = [&](float u, float v) { return PageUv(mat.mainTexture, {u, v}); };
                g.Quad(Pipeline::Textured, Upload(mat.mainTexture), glm::ivec4(0),
                       {V(w(-h.x, -h.y), uv(0, 1), c), V(w(h.x, -h.y), uv(1, 1), c), V(w(h.x, h.y), uv(1, 0), c),
                        V(w(-h.x, h.y), uv(0, 0), c)});
                break;
            }
            case DrawableKind::Line: {
                auto* l = static_cast<LineRenderer*>(d);
                const int n = std::clamp(l->positionCount, 0, LineRenderer::kMaxPoints);
                glm::vec4 color = l->color;
                if (l->sharedMaterial && l->sharedMaterial->HasColor(shader_property::COLOR))
                    color *= l->sharedMaterial->GetColor(shader_property::COLOR);
                const glm::u8vec4 c = Premultiplied(color);
                // Two vertices for each point and two triangles for each segment, in arrays sized
                // for kMaxPoints: 16 vertices and 42 indices at most, with no allocation.
                std::array<Vertex, 2 * LineRenderer::kMaxPoints> v{};
                std::array<std::uint16_t, 6 * (LineRenderer::kMaxPoints - 1)> index{};
                const glm::vec3 right = camera.transform().right();
                for (int i = 0; i < n; ++i) {
                    const glm::vec3 p = l->GetPosition(i);
                    // An end point follows its only segment. An inner point takes the direction
                    // from its previous to its next neighbour, so both segments share one edge
                    // there and the strip has no gap at the bend.
                    const glm::vec3 along = i == 0       ? l->GetPosition(1) - p
                                            : i == n - 1 ? p - l->GetPosition(n - 2)
                                                         : l->GetPosition(i + 1) - l->GetPosition(i - 1);
                    // Across the line, in the plane facing the camera.
                    glm::vec3 side = glm::cross(along, eye - p);
                    // The cross product vanishes when the neighbouring points coincide or the line
                    // runs straight at the eye. Normalizing it would then divide by zero, so the
                    // camera's right is used.
                    side = glm::length(side) > 1e-9f ? glm::normalize(side) : right;
                    // Counts points, not length, and needs n of at least 2, which the first loop
                    // made sure of. With widths 0.1 to 0.3 over three points, the middle one has t
                    // = 0.5, a width of 0.2 and a half of 0.1.
                    const float t = static_cast<float>(i) / static_cast<float>(n - 1);
                    const float half = 0.5f * (l->startWidth + (l->endWidth - l->startWidth) * t);
                    v[static_cast<std::size_t>(2 * i)] = V(p - side * half, {t, 1}, c);
                    v[static_cast<std::size_t>(2 * i + 1)] = V(p + side * half, {t, 0}, c);
                }
                // Point i owns vertices 2i and 2i + 1, so the first segment is the triangles 0, 1,
                // 3 and 0, 3, 2.
                for (int i = 0; i + 1 < n; ++i) {
                    const auto a = static_cast<std::uint16_t>(2 * i);
                    const std::size_t k = static_cast<std::size_t>(6 * i);
                    index[k] = a;
                    index[k + 1] = static_cast<std::uint16_t>(a + 1);
                    index[k + 2] = static_cast<std::uint16_t>(a + 3);
                    index[k + 3] = a;
                    index[k + 4] = static_cast<std::uint16_t>(a + 3);
                    index[k + 5] = static_cast<std::uint16_t>(a + 2);
                }
                // The material gives a line its colour only; no texture is bound, so consecutive
                // lines can share a batch whatever their material.
                g.Append(Pipeline::Textured, {}, glm::ivec4(0), v.data(), static_cast<std::size_t>(2 * n), index.data(),
                         static_cast<std::size_t>(6 * (n - 1)));
                break;
            }
            case DrawableKind::TextMesh: {
                auto* t = static_cast<TextMesh*>(d);
                const float unit = t->characterSize / 10.0f;  // world units per layout unit
                // Screen pixels covered by one world unit at this depth: with 60 degrees, a depth
                // of 10 and 1920 pixels, 1920 / (2 * 10 * 0.577) is about 166. The lower bound on
                // depth keeps text at or behind the eye from dividing by zero or getting a
                // negative scale.
                const float pixelsPerWorld = screenHeight / (2.0f * std::max(item.depth, 1e-3f) * tanHalf);
                // Laid out without wrapping in an empty box. On failure the break leaves the
                // switch only, so the text draws nothing but is still in the drawable count.
                if (!LayOut(*t, t->font ? t->font : font_,
                            {.size = static_cast<float>(t->fontSize), .outline = t->outlineWidth},
                            unit * pixelsPerWorld, false, TextRect{}, t->geometry))
                    break;
                const glm::mat4 m = t->transform().LocalToWorldMatrix();
                const glm::u8vec4 fill = Premultiplied(t->color);
                // The rim's alpha is multiplied by the text's own, so a text that fades out takes
                // its outline with it.
                const glm::u8vec4 rim = Premultiplied(t->outlineColor * glm::vec4(1.0f, 1.0f, 1.0f, t->color.a));
                auto w = [&](glm::vec2 p) { return glm::vec3(m * glm::vec4(p * unit, 0.0f, 1.0f)); };
                for (int i = 0; i < t->geometry.quadCount; ++i) {
                    const GlyphQuad& q = t->geometry.quads[static_cast<std::size_t>(i)];
                    const glm::u8vec4 c = q.outline ? rim : fill;
                    const glm::vec2 tl = q.uvTopLeft, br = q.uvBottomRight;
                    // Glyph uvs already refer to the atlas page and skip PageUv. Outlines are
                    // quads of their own here: Submit leaves params at zero, so the Text shader
                    // does not widen the coverage itself.
                    g.Quad(Pipeline::Text, PageTexture(q.page), glm::ivec4(0),
                           {V(w(q.min), {tl.x, br.y}, c), V(w({q.max.x, q.min.y}), br, c), V(w(q.max), {br.x, tl.y}, c),
                            V(w({q.min.x, q.max.y}), tl, c)});
                }
                break;
            }
            default: break;
        }
    }
    stats_.lastWorldDrawables = static_cast<int>(worldItems_.size());
    stats_.lastWorldBatches = static_cast<int>(g.batches.size());
}

namespace {

// Null for kinds other than images and texts, which BuildUi then leaves out.
RectTransform* RectOf(Drawable* d) {
    if (d->kind() == DrawableKind::Image) return static_cast<Image*>(d)->rectTransform();
    if (d->kind() == DrawableKind::Text) return static_cast<Text*>(d)->rectTransform();
    return nullptr;
}

}  // namespace

// Builds the UI directly in frame pixels, with clipping, group colour and selectable looks already
// applied, so one screen projection serves the whole pass.
void Renderer::BuildUi() {
    Geometry& g = *uiGeometry_;
    g.Clear();
    uiItems_.clear();
    for (Drawable* d : ui_) {
        const RectTransform* rect = RectOf(d);
        const Canvas* canvas = rect ? rect->canvas() : nullptr;
        if (!canvas) continue;
        uiItems_.push_back({canvas->sortingOrder, canvas->gameObject().id(), rect->drawOrder(), d});
    }
    // The canvas's id comes before the order inside the canvas, so two canvases with the same
    // sorting order do not interleave. std::sort is not stable; the creation index settles what is
    // still equal.
    std::sort(uiItems_.begin(), uiItems_.end(), [](const UiItem& a, const UiItem& b) {
        if (a.canvasOrder != b.canvasOrder) return a.canvasOrder < b.canvasOrder;
        if (a.canvasCreation != b.canvasCreation) return a.canvasCreation < b.canvasCreation;
        if (a.drawOrder != b.drawOrder) return a.drawOrder < b.drawOrder;
        return a.drawable->creationIndex_ < b.drawable->creationIndex_;
    });

    for (const UiItem& item : uiItems_) {
        Drawable* d = item.drawable;
        // Not null, because the loop above kept only drawables with a rectangle on a canvas.
        const RectTransform& rect = *RectOf(d);
        glm::ivec4 scissor(0);
        if (rect.hasClip()) {
            const UiRect clip = rect.screenClip();
            // Has to be skipped here: a scissor of width 0 means no clipping to the device, and
            // the drawable would show in full.
            if (clip.empty()) continue;
            // Rounded outwards so that partly covered pixels stay: a clip from 10.4 to 20.2
            // becomes 10 to 21, a width of 11.
            const glm::ivec2 lo(glm::floor(clip.min));
            const glm::ivec2 hi(glm::ceil(clip.max));
            scissor = glm::ivec4(lo, hi - lo);
        }
        const Affine2 m = rect.LocalToScreen();
        const UiRect r = rect.rect();
        auto at = [&](float x, float y) { return glm::vec3(m.Apply({x, y}), 0.0f); };
        if (d->kind() == DrawableKind::Image) {
            auto* image = static_cast<Image*>(d);
            // A selectable's look replaces the sprite when it has one and multiplies the colour;
            // without a look the image's own values are used.
            const SelectableLook* look = image->lookOf() ? &image->lookOf()->look() : nullptr;
            const Sprite* sprite = look && look->sprite ? look->sprite : image->sprite;
            const glm::vec4 color = (look ? image->color * look->color : image->color) * rect.groupColor();
            // Tested before Upload, so an invisible image does not bring its texture onto the
            // device.
            if (color.a <= 0.0f) continue;
            const glm::u8vec4 c = Premultiplied(color);
            const Texture* picture = sprite ? sprite->texture : nullptr;
            const TextureId texture = Upload(picture);
            const glm::vec4 uv = sprite ? sprite->uv : glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
            auto page = [picture](float u, float v) { return PageUv(picture, {u, v}); };
            // Slicing reads the texture's nominal size, so it needs a texture, and at least one
            // border above zero. Otherwise a single stretched quad does.
            const bool sliced = image->type == ImageType::Sliced && sprite && sprite->texture &&
                                (sprite->border.x > 0.0f || sprite->border.y > 0.0f || sprite->border.z > 0.0f ||
                                 sprite->border.w > 0.0f);
            if (!sliced) {
                g.Quad(Pipeline::Textured, texture, scissor,
                       {V(at(r.min.x, r.min.y), page(uv.x, uv.w), c), V(at(r.max.x, r.min.y), page(uv.z, uv.w), c),
                        V(at(r.max.x, r.max.y), page(uv.z, uv.y), c), V(at(r.min.x, r.max.y), page(uv.x, uv.y), c)});
                continue;
            }
            // Nine quads: the frame at its pixel size (shrunk alike when the rectangle is smaller).
            const glm::vec4 b = sprite->border;  // left, bottom, right, top
            // Measured in the picture's own pixels, however large the texture was drawn.
            const glm::vec2 tex = sprite->texture->nominalSize();
            const glm::vec2 size = r.size();
            // Borders wider than the rectangle are scaled down together: 20 on the left and 20 on
            // the right in a width of 30 give 0.75, so 15 each and an empty middle. The division
            // happens only when the sum is larger than the size.
            const float fx = b.x + b.z > size.x ? size.x / (b.x + b.z) : 1.0f;
            const float fy = b.y + b.w > size.y ? size.y / (b.y + b.w) : 1.0f;
            const float xs[4] = {r.min.x, r.min.x + b.x * fx, r.max.x - b.z * fx, r.max.x};
            const float ys[4] = {r.min.y, r.min.y + b.y * fy, r.max.y - b.w * fy, r.max.y};
            // The uvs take the whole border even when the drawn one was shrunk, so the frame is
            // squeezed and not cut. With uv 0 to 1, a picture 100 wide and borders of 20 the stops
            // are 0, 0.2, 0.8 and 1.
            const float us[4] = {uv.x, uv.x + b.x / tex.x, uv.z - b.z / tex.x, uv.z};
            // Runs from the bottom up to match ys, so it starts at uv.w and decreases to uv.y.
            const float vs[4] = {uv.w, uv.w - b.y / tex.y, uv.y + b.w / tex.y, uv.y};
            // The nine cells share a grid of 4 by 4 vertices, numbered in rows from the
            // bottom-left.
            std::array<Vertex, 16> v{};
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) v[static_cast<std::size_t>(4 * j + i)] = V(at(xs[i], ys[j]), page(us[i], vs[j]), c);
            std::array<std::uint16_t, 54> index{};
            std::size_t k = 0;
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    // The lower-left vertex of a cell; the others are at 1, 5 and 4 from it. The
                    // first cell is 0, 1, 5, 4 and the last, with a = 10, is 10, 11, 15, 14.
                    const auto a = static_cast<std::uint16_t>(4 * j + i);
                    for (std::uint16_t o : {std::uint16_t(0), std::uint16_t(1), std::uint16_t(5), std::uint16_t(0),
                                            std::uint16_t(5), std::uint16_t(4)})
                        index[k++] = static_cast<std::uint16_t>(a + o);
                }
            g.Append(Pipeline::Textured, texture, scissor, v.data(), v.size(), index.data(), index.size());
        } else {
            auto* text = static_cast<Text*>(d);
            const glm::vec4 textColor = text->color * rect.groupColor();
            // Tested before the layout, so a hidden or empty text neither rasterizes glyphs nor
            // counts as lacking a font.
            if (text->text().empty() || textColor.a <= 0.0f) continue;
            // Rasterized at the canvas's scale: a label that an animation grows or shrinks is drawn
            // from the same glyphs, not from new ones at every step.
            const TextSetting setting{.size = static_cast<float>(text->fontSize),
                                      .minSize = text->minFontSize,
                                      .outline = text->outlineWidth,
                                      .align = text->alignment};
            // Wrapped within the rectangle. Its quads are in the rectangle's local units, which
            // at() then carries to the screen with the image corners' transform.
            if (!LayOut(*text, text->font ? text->font : font_, setting, rect.canvas()->scaleFactor(), true,
                        TextRect{r.min, r.max}, text->geometry))
                continue;
            const glm::u8vec4 fill = Premultiplied(textColor);
            const glm::u8vec4 rim = Premultiplied(text->outlineColor * glm::vec4(1.0f, 1.0f, 1.0f, textColor.a));
            for (int i = 0; i < text->geometry.quadCount; ++i) {
                const GlyphQuad& q = text->geometry.quads[static_cast<std::size_t>(i)];
                const glm::u8vec4 c = q.outline ? rim : fill;
                const glm::vec2 tl = q.uvTopLeft, br = q.uvBottomRight;
                g.Quad(Pipeline::Text, PageTexture(q.page), scissor,
                       {V(at(q.min.x, q.min.y), {tl.x, br.y}, c), V(at(q.max.x, q.min.y), br, c),
                        V(at(q.max.x, q.max.y), {br.x, tl.y}, c), V(at(q.min.x, q.max.y), tl, c)});
            }
        }
    }
    stats_.lastUiDrawables = static_cast<int>(uiItems_.size());
    stats_.lastUiBatches = static_cast<int>(g.batches.size());
}

// An offscreen target is filled from its own corner. On the screen the picture starts at
// frameOffset_, which leaves room for the bars.
glm::ivec4 Renderer::Viewport(RenderTargetId target, glm::ivec2 size) const {
    return target ? glm::ivec4(0, 0, size) : glm::ivec4(frameOffset_, size);
}

void Renderer::Submit(const Geometry& geometry, RenderTargetId target, glm::ivec2 size, bool clear,
                      const glm::mat4& transform) {
    // With clear set the pass runs even without geometry, which is how a scene without a camera
    // still gets a blank background.
    if (!clear && geometry.batches.empty()) return;
    // A clear takes the whole target: on the screen, the bars beside the picture too.
    device_->BeginPass({.target = target, .viewport = Viewport(target, size), .clear = clear, .clearColor = kClearColor});
    // Scissors were built in frame pixels, but the device counts from the corner of the target:
    // with an offset of (100, 0), x = 10 becomes 110. A scissor of width 0 means none and is
    // passed on unshifted.
    const glm::ivec4 shift = target ? glm::ivec4(0) : glm::ivec4(frameOffset_, 0, 0);
    for (const Batch& b : geometry.batches) {
        device_->Draw({.pipeline = b.pipeline,
                       .texture = b.texture,
                       .vertices = geometry.vertices.data() + b.firstVertex,
                       .vertexCount = static_cast<int>(b.vertexCount),
                       .indices = geometry.indices.data() + b.firstIndex,
                       .indexCount = static_cast<int>(b.indexCount),
                       .transform = transform,
                       .scissor = b.scissor.z > 0 ? b.scissor + shift : b.scissor});
    }
    device_->EndPass();
}

// The stored quad spans 0 to 1 and the projection maps that range onto the whole viewport, so one
// geometry serves any size. Blur and Copy do not blend and overwrite what the viewport held; clear
// is needed only for the area outside it.
void Renderer::FullScreenDraw(Pipeline pipeline, TextureId texture, RenderTargetId target, glm::ivec2 size,
                              glm::vec4 params, bool clear) {
    const Geometry& g = *blitGeometry_;
    device_->BeginPass({.target = target, .viewport = Viewport(target, size), .clear = clear, .clearColor = kClearColor});
    device_->Draw({.pipeline = pipeline,
                   .texture = texture,
                   .vertices = g.vertices.data(),
                   .vertexCount = static_cast<int>(g.vertices.size()),
                   .indices = g.indices.data(),
                   .indexCount = static_cast<int>(g.indices.size()),
                   .transform = glm::ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f),
                   .params = params});
    device_->EndPass();
}

// Keeps a target across frames while its size stays the same. After a change of size the old
// content is gone, so a caller has to draw the target anew before sampling it.
RenderTexture& Renderer::Persistent(RenderTexture& slot, glm::ivec2 size) {
    if (slot.target && slot.width == size.x && slot.height == size.y) return slot;
    if (slot.target) device_->DestroyRenderTarget(slot.target);
    slot = RenderTexture{size.x, size.y, device_->CreateRenderTarget(size.x, size.y)};
    return slot;
}

RenderTexture* Renderer::GetTemporary(int width, int height) {
    // A blur scaled down past one pixel still gets a one-pixel target.
    width = std::max(width, 1);
    height = std::max(height, 1);
    Temporary* found = nullptr;
    // Only an exact match in size is reused. Pool targets are kept until the renderer is
    // destroyed, so an effect asking for the same sizes each frame creates them once.
    for (auto& t : temporaries_) {
        if (!t->inUse && t->texture.width == width && t->texture.height == height) {
            found = t.get();
            break;
        }
    }
    if (!found) {
        // Each entry is allocated on its own, so the pointers handed out stay valid when the
        // vector grows.
        temporaries_.push_back(
            std::make_unique<Temporary>(Temporary{{width, height, device_->CreateRenderTarget(width, height)}, false}));
        found = temporaries_.back().get();
    }
    found->inUse = true;
    ++stats_.temporariesInUse;
    stats_.peakTemporaries = std::max(stats_.peakTemporaries, stats_.temporariesInUse);
    stats_.lastTemporaryWidth = width;
    stats_.lastTemporaryHeight = height;
    return &found->texture;
}

// A pointer that is not from the pool, or was already given back, matches nothing and leaves the
// count as it was.
void Renderer::ReleaseTemporary(RenderTexture* texture) {
    for (auto& t : temporaries_) {
        if (&t->texture == texture && t->inUse) {
            t->inUse = false;
            --stats_.temporariesInUse;
            return;
        }
    }
}

// Runs as the last pool step of a frame, whether it was drawn or skipped. The targets stay in the
// pool; just their use flag and the count are taken back.
void Renderer::ReclaimTemporaries() {
    for (auto& t : temporaries_) {
        if (!t->inUse) continue;
        t->inUse = false;
        --stats_.temporariesInUse;
        // The counter grows with each target taken back, but only the first one is logged, so a
        // careless effect does not fill the log every frame.
        if (stats_.temporariesReclaimed++ == 0)
            platform::Log::Warning("Renderer: an image effect kept a temporary render target past its frame; it was taken back");
    }
}

void Renderer::Blit(const RenderTexture& source, RenderTexture& destination, const Material* material) {
    // Compared by target, not by address, so two RenderTexture values that name the same target
    // are caught as well. A pass must not sample the target it draws into.
    if (source.target == destination.target) {
        platform::Log::Warning("Renderer: a blit from a render target into itself was skipped");
        return;
    }
    const TextureId from = device_->RenderTargetTexture(source.target);
    const glm::ivec2 size(destination.width, destination.height);
    if (material && material->shader == shader_name::BLUR) {
        // Separable: across into a temporary, then down into the destination.
        RenderTexture* across = GetTemporary(destination.width, destination.height);
        // The step is one texel of the texture being read, so this pass uses the source's width
        // and the next the height of the temporary: a source 400 wide gives 0.0025. The bound of 1
        // avoids dividing by zero.
        FullScreenDraw(Pipeline::Blur, from, across->target, size,
                       glm::vec4(1.0f / static_cast<float>(std::max(source.width, 1)), 0.0f, 0.0f, 0.0f));
        FullScreenDraw(Pipeline::Blur, device_->RenderTargetTexture(across->target), destination.target, size,
                       glm::vec4(0.0f, 1.0f / static_cast<float>(std::max(across->height, 1)), 0.0f, 0.0f));
        // Given back at once, so a following blur of the same size draws through the same target.
        ReleaseTemporary(across);
        stats_.blits += 2;
        return;
    }
    FullScreenDraw(Pipeline::Copy, from, destination.target, size, glm::vec4(0.0f));
    ++stats_.blits;
}

// Combines the effects' settings into one number, or returns false and leaves key alone as soon as
// one effect has no key to give.
bool Renderer::EffectChainKey(std::uint64_t& key) const {
    std::uint64_t h = kFnvBasis;
    for (const ImageEffect* e : frameEffects_) {
        std::uint64_t settings = 0;
        if (!e->SettingsKey(settings)) return false;
        // Hashes the pointer's value, so replacing an effect or changing the order changes the key
        // even when the settings are equal.
        h = Fnv(h, &e, sizeof e);
        h = Fnv(h, &settings, sizeof settings);
    }
    key = h;
    return true;
}

// Builds the frame, then either draws it or leaves it undrawn when it would show nothing new.
// Calls for a scene other than its own are ignored.
void Renderer::Render(Scene& scene) {
    if (&scene != scene_) return;
    ++stats_.frames;
    stats_.textsWithoutFont = 0;
    const Screen& screen = Screen::Of(scene);
    frameSize_ = glm::ivec2(screen.width(), screen.height());
    frameOffset_ = screen.offset();
    // Set when the output is larger or smaller than the picture; copies onto the screen then clear
    // first.
    barsShown_ = screen.outputSize() != frameSize_;
    // The only moment glyphs may be evicted; quads laid out since stay valid through the frame.
    if (atlas_) atlas_->BeginFrame();

    frameCamera_ = Camera::MainIn(scene);
    frameEffects_.clear();
    if (frameCamera_) {
        // In the camera object's component order.
        for (const auto& c : frameCamera_->gameObject().components())
            for (ImageEffect* e : effects_)
                if (e == c.get()) frameEffects_.push_back(e);
    }

    viewProjection_ = glm::mat4(1.0f);
    if (frameCamera_) {
        viewProjection_ = frameCamera_->ProjectionMatrix() * frameCamera_->ViewMatrix();
        BuildWorld(*frameCamera_);
    } else {
        // The last frame's world must go, or it would be hashed and drawn again without a camera.
        worldGeometry_->Clear();
        stats_.lastWorldDrawables = stats_.lastWorldBatches = 0;
    }
    BuildUi();
    // Has to follow both builds, since their layouts put new glyphs into the atlas, and has to
    // come before any pass that samples the pages.
    UploadAtlas();

    // Stays false on the early returns below, which tells ReadPixelsRGB that the frame still has
    // to be drawn.
    frameDrawn_ = false;
    if (drawOnlyForCapture) {
        ReclaimTemporaries();
        return;
    }
    if (skipUnchangedFrames) {
        // The whole picture as one number: the same number, the same picture on the screen.
        std::uint64_t chainKey = 0;
        // No effects count as steady and leave chainKey at 0. An effect without a settings key
        // makes every frame a drawn one.
        const bool effectsSteady = frameEffects_.empty() || EffectChainKey(chainKey);
        std::uint64_t key = worldGeometry_->Hash(viewProjection_);
        key = Fnv(key, &chainKey, sizeof chainKey);
        const std::uint64_t ui = uiGeometry_->Hash(ScreenProjection(frameSize_));
        key = Fnv(key, &ui, sizeof ui);
        // Where the picture sits in the output is not in either projection, so it is added here;
        // moving it has to redraw the bars too.
        const glm::ivec4 place(frameOffset_, frameSize_);
        key = Fnv(key, &place, sizeof place);
        // Equal geometry is not enough: new texels, an invalidation or a last frame that was not
        // steady each force a draw.
        const bool same = effectsSteady && !uploadedSinceDrawn_ && !invalidated_ && shownFrameValid_ &&
                          key == shownFrameKey_;
        shownFrameKey_ = key;
        // Stored before drawing, because a frame that does not match is submitted right below.
        // After an unsteady frame the key must not count, since the effects could show something
        // else next time.
        shownFrameValid_ = effectsSteady;
        if (same) {
            ++stats_.framesSkipped;
            ReclaimTemporaries();
            return;
        }
    }
    SubmitFrame();
}

// Draws the frame Render has built, from the members it filled. Render calls it for a changed
// frame and ReadPixelsRGB for one left undrawn, so the geometry must stay untouched between the
// two.
void Renderer::SubmitFrame() {
    const glm::ivec2 size = frameSize_;
    const RenderTexture screenTarget{size.x, size.y, RenderTargetId{}};
    if (!frameEffects_.empty()) {
        std::uint64_t chainKey = 0;
        const bool reusable = EffectChainKey(chainKey);
        const std::uint64_t worldHash = worldGeometry_->Hash(viewProjection_);
        // The last effect output is shown again only if the world, the chain with its settings and
        // the size all match those it was made from. The UI is not part of this, so a change in a
        // label does not run the effects again.
        if (reusable && effectOutputValid_ && worldHash == shownWorldHash_ && chainKey == shownChainKey_ &&
            effectOutput_.width == size.x && effectOutput_.height == size.y) {
            FullScreenDraw(Pipeline::Copy, device_->RenderTargetTexture(effectOutput_.target), {}, size, glm::vec4(0.0f),
                           barsShown_);
            ++stats_.effectReuses;
        } else {
            // The world goes into a target of its own, because the effects have to sample it as a
            // texture.
            Persistent(worldTarget_, size);
            Submit(*worldGeometry_, worldTarget_.target, size, true, viewProjection_);
            ++stats_.worldPasses;
            RenderTexture* source = &worldTarget_;
            bool sourceIsTemporary = false;
            RenderTexture screenOut = screenTarget;
            // An effect that draws into the screen itself leaves the bars beside the picture as they were.
            if (!reusable && barsShown_) {
                // A pass without draws, for its clear alone. It must come before the effects, as
                // the last of them draws straight to the screen.
                device_->BeginPass({.target = {}, .clear = true, .clearColor = kClearColor});
                device_->EndPass();
            }
            for (std::size_t i = 0; i < frameEffects_.size(); ++i) {
                const bool last = i + 1 == frameEffects_.size();
                // Every effect but the last writes to a temporary. The last writes to the kept
                // output if that may be reused in later frames, and to the screen otherwise.
                RenderTexture* destination = last ? (reusable ? &Persistent(effectOutput_, size) : &screenOut)
                                                  : GetTemporary(size.x, size.y);
                frameEffects_[i]->OnRenderImage(*this, *source, *destination);
                // Released only after the effect has read it. With three effects the world goes to
                // A, A to B and B to the final target, and A is free again while the third runs.
                // worldTarget_ is not from the pool and is not released.
                if (sourceIsTemporary) ReleaseTemporary(source);
                source = destination;
                sourceIsTemporary = !last;
            }
            if (reusable)
                FullScreenDraw(Pipeline::Copy, device_->RenderTargetTexture(effectOutput_.target), {}, size,
                               glm::vec4(0.0f), barsShown_);
            // Records what the kept output was made from; with an effect that has no key it is
            // marked invalid, so the next frame runs the chain again.
            effectOutputValid_ = reusable;
            shownWorldHash_ = worldHash;
            shownChainKey_ = chainKey;
            ++stats_.effectRuns;
        }
    } else {
        Submit(*worldGeometry_, {}, size, true, viewProjection_);
        if (frameCamera_) ++stats_.worldPasses;
        // Without effects the kept output is no longer brought up to date, so the chain has to run
        // when effects return.
        effectOutputValid_ = false;
    }

    // Drawn after the effects, so they do not touch the UI, and without a clear, so the world
    // stays beneath it.
    Submit(*uiGeometry_, {}, size, false, ScreenProjection(size));
    ReclaimTemporaries();
    frameDrawn_ = true;
    // Reset only once a frame is really drawn: uploads made while drawOnlyForCapture leaves frames
    // undrawn stay noted until then.
    uploadedSinceDrawn_ = false;
    invalidated_ = false;
    ++stats_.framesDrawn;
}

// Reads either the whole output with its bars or just the picture, which starts at the screen's
// offset. width and height are set even when it returns false, so the result is what tells whether
// out holds a picture.
bool Renderer::ReadPixelsRGB(std::vector<std::uint8_t>& out, int& width, int& height, Capture what) {
    const Screen& screen = Screen::Of(*scene_);
    const bool whole = what == Capture::Output;
    const glm::ivec2 corner = whole ? glm::ivec2(0) : screen.offset();
    width = whole ? screen.outputSize().x : screen.width();
    height = whole ? screen.outputSize().y : screen.height();
    // Rows are tightly packed at 3 bytes a pixel, as ReadScreenRGB writes them; the flip below
    // depends on the same length.
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    // A picture too large for memory is no picture: the caller goes on without it.
    try {
        out.resize(row * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        out.clear();
        out.shrink_to_fit();
        return false;
    }
    // A frame left undrawn because it showed nothing new: the screen's back buffer holds no
    // picture after the last present, so the frame is drawn now.
    if (!frameDrawn_ && stats_.frames > 0) SubmitFrame();
    if (!device_->ReadScreenRGB(corner.x, corner.y, width, height, out.data())) return false;
    // The device gives the bottom row first; the picture is kept upright.
    for (int y = 0; y < height / 2; ++y) {
        // Swaps rows from both ends towards the middle: of 5 rows, 0 and 4 change places, then 1
        // and 3, and row 2 stays. No second buffer is needed.
        std::uint8_t* a = out.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = out.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::swap_ranges(a, a + row, b);
    }
    return true;
}

}  // namespace engine
