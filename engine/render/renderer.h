// The renderer: one scene system that draws the scene through the RenderDevice it is given (GL
// in a window, null headless). Drawables and image effects join it while active and enabled.
// Each frame, after LateUpdate, it runs explicit passes:
//   1. world: the main camera's view of the sprites, lines, meshes and text meshes, back to front
//      (farther first; at one depth by sorting order, then by creation), batched by texture;
//      into an offscreen target when an image effect is on;
//   2. image effects, in component order on the main camera's object, through ping-pong targets
//      from a pool that never hands out a target in use; an effect whose output depends only on
//      its source may be shown again unchanged while the world's picture has not changed;
//   3. UI: every canvas in sorting order, each in hierarchy order, clipped by its scroll views;
//   4. capture: ReadPixelsRGB reads the finished frame back (the record screenshot at the end of
//      the frame).
// A steady frame creates no device object and makes no heap allocation: buffers are reserved
// once, textures are uploaded on first use (GameScene preloads them) and pool targets are kept.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/image_effect.h"
#include "engine/render/render_device.h"
#include "engine/text/text_layout.h"

namespace engine {

class Camera;
class Drawable;
class Font;
class GlyphAtlas;
class ImageEffect;
class TextContent;
class TextLayout;
struct Texture;
struct TextGeometry;
struct TextRect;

struct RendererStats {
    std::uint64_t frames = 0;
    std::uint64_t worldPasses = 0;     // world pictures drawn
    std::uint64_t effectRuns = 0;      // effect chains run
    std::uint64_t effectReuses = 0;    // frames that showed the last effect output again
    std::uint64_t blits = 0;           // effect draws: copies and blur passes
    int lastWorldBatches = 0;          // draw calls of the last world pass
    int lastWorldDrawables = 0;
    int lastUiBatches = 0;
    int lastUiDrawables = 0;
    int textsWithoutFont = 0;          // texts of the last frame that drew nothing: no face was given
    int temporariesInUse = 0;          // now: 0 between frames when every effect gave back what it took
    int peakTemporaries = 0;           // most held at once
    int lastTemporaryWidth = 0, lastTemporaryHeight = 0;
    std::uint64_t temporariesReclaimed = 0;  // kept past their frame by an effect, taken back
    std::uint64_t framesDrawn = 0;    // frames whose passes reached the device
    std::uint64_t framesSkipped = 0;  // frames that showed nothing new and were not drawn
};

// What a capture reads: the game's picture, or the whole output with the bars beside it.
enum class Capture : std::uint8_t { Picture, Output };

class Renderer final : public SceneSystem, private RenderTexturePool {
public:
    // Registers as the scene's renderer and takes in the drawables and effects already enabled.
    Renderer(Scene& scene, RenderDevice& device);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    static Renderer* Of(const Scene& scene);

    RenderDevice& device() { return *device_; }
    const RendererStats& stats() const { return stats_; }
    // The face texts are drawn in unless they name their own (the app's UI face); null: texts
    // draw nothing (headless runs need no glyphs). Glyphs go into one R8 atlas whose pages the
    // renderer keeps as device textures.
    void SetFont(Font* font);
    Font* font() const { return font_; }
    const GlyphAtlas* glyphAtlas() const { return atlas_.get(); }

    // The device texture of a texture asset, uploaded on its first use; a zero id (drawn white)
    // for null. Call it while building a scene to keep the upload out of play.
    TextureId Upload(const Texture* texture);

    void Render(Scene& scene) override;

    // A window's renderer: a frame that would draw exactly what the last drawn one did (the same
    // geometry, pictures, glyphs, effects and place) is not drawn at all, and frameDrawn() tells
    // the app not to present it, so an idle menu costs next to nothing. Off headless.
    bool skipUnchangedFrames = false;
    // Headless pictures: no frame reaches the device but for a capture, which draws the frame
    // built last.
    bool drawOnlyForCapture = false;
    bool frameDrawn() const { return frameDrawn_; }
    // The next frame is drawn whatever it shows (the window lost what it showed).
    void Invalidate() { invalidated_ = true; }

    // The frame as last rendered, RGB, rows top to bottom (upright): the screen's picture
    // (width × height of the screen) or the whole output. The buffer grows to fit once and is
    // reused. False when the device has no pixels. A frame that was not drawn is drawn first.
    bool ReadPixelsRGB(std::vector<std::uint8_t>& out, int& width, int& height, Capture what = Capture::Picture);

    void Join(Drawable& drawable);
    void Leave(Drawable& drawable);
    void Join(ImageEffect& effect);
    void Leave(ImageEffect& effect);

    // A draw call's worth of geometry, as passes collect it.
    struct Batch {
        Pipeline pipeline = Pipeline::Textured;
        TextureId texture;
        glm::ivec4 scissor{0};
        std::uint32_t firstVertex = 0;
        std::uint32_t vertexCount = 0;
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
    };

private:
    struct WorldItem {
        float depth;
        int sortingOrder;
        std::uint64_t creation;
        Drawable* drawable;
    };
    struct UiItem {
        int canvasOrder;
        std::uint64_t canvasCreation;
        int drawOrder;
        Drawable* drawable;
    };
    struct Temporary {
        RenderTexture texture;
        bool inUse = false;
    };
    class Geometry;

    // RenderTexturePool
    RenderTexture* GetTemporary(int width, int height) override;
    void ReleaseTemporary(RenderTexture* texture) override;
    void Blit(const RenderTexture& source, RenderTexture& destination, const Material* material) override;

    void Adopt(Scene& scene);
    void BuildWorld(const Camera& camera);
    void BuildUi();
    void Submit(const Geometry& geometry, RenderTargetId target, glm::ivec2 size, bool clear,
                const glm::mat4& transform);
    void FullScreenDraw(Pipeline pipeline, TextureId texture, RenderTargetId target, glm::ivec2 size,
                        glm::vec4 params, bool clear = false);
    // The picture's rectangle in a pass's target: on the screen, where the Screen puts it.
    glm::ivec4 Viewport(RenderTargetId target, glm::ivec2 size) const;
    // The passes of the frame built last.
    void SubmitFrame();
    RenderTexture& Persistent(RenderTexture& slot, glm::ivec2 size);
    bool EffectChainKey(std::uint64_t& key) const;
    void UploadAtlas();
    // How a text is set: its size (and least size when it shrinks to fit), outline, alignment.
    struct TextSetting {
        float size = 48.0f;
        float minSize = 0.0f;
        float outline = 0.0f;
        TextAlign align = TextAlign::Center;
    };
    // Lays the text out again when it, its face, setting, box or the atlas changed; false when
    // there is nothing to draw it with.
    bool LayOut(const TextContent& text, Font* face, const TextSetting& setting, float rasterScale, bool wrap,
                const TextRect& box, TextGeometry& geometry);
    TextureId CreateDeviceTexture(const Texture& texture);
    // The device texture of the atlas page a quad samples.
    TextureId PageTexture(int page);
    void ReclaimTemporaries();

    Scene* scene_;
    std::uint64_t sceneSerial_;
    bool registered_ = false;
    RenderDevice* device_;
    Font* font_ = nullptr;
    std::unique_ptr<GlyphAtlas> atlas_;
    std::unique_ptr<TextLayout> layout_;
    std::vector<TextureId> pages_;

    std::vector<Drawable*> world_;
    std::vector<Drawable*> ui_;
    std::vector<ImageEffect*> effects_;
    std::vector<ImageEffect*> frameEffects_;
    std::vector<WorldItem> worldItems_;
    std::vector<UiItem> uiItems_;
    std::unique_ptr<Geometry> worldGeometry_;
    std::unique_ptr<Geometry> uiGeometry_;
    std::unique_ptr<Geometry> blitGeometry_;
    struct Uploaded {
        const Texture* texture;
        TextureId id;
        std::uint32_t version;
    };
    std::vector<Uploaded> textures_;  // sorted by pointer
    std::vector<std::unique_ptr<Temporary>> temporaries_;

    // The frame being drawn.
    glm::ivec2 frameSize_{0};
    glm::ivec2 frameOffset_{0};
    bool barsShown_ = false;
    const Camera* frameCamera_ = nullptr;
    glm::mat4 viewProjection_{1.0f};
    bool frameDrawn_ = false;
    bool uploadedSinceDrawn_ = false;
    bool invalidated_ = false;
    std::uint64_t shownFrameKey_ = 0;
    bool shownFrameValid_ = false;

    RenderTexture worldTarget_;
    RenderTexture effectOutput_;
    std::uint64_t shownWorldHash_ = 0;
    std::uint64_t shownChainKey_ = 0;
    bool effectOutputValid_ = false;

    RendererStats stats_;
};

}  // namespace engine
