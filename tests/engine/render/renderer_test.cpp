// The renderer over a recording device: drawables join while enabled; the world is drawn back to
// front and batched by texture; lines are strips of their width in their material's colour; an
// image effect reads an offscreen picture of the world through targets no one else holds and its
// last output is shown again while the world stands still; text goes through the text seam; the
// capture comes out upright.
#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/image_effect.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_mesh.h"
#include "platform/log/log.h"
#include "engine/text/glyph_atlas.h"
#include "tests/engine/text/ui_font_fixture.h"
#include "tests/support/recording_device.h"

namespace engine {
namespace {

using test_support::RecordingDevice;

// Members are built in order, so the renderer exists before the constructor body makes the camera.
// Destruction runs the other way: the renderer goes first, while the scene, the pictures and the
// device it was given are still alive.
class RendererTest : public ::testing::Test {
protected:
    RendererTest() {
        GameObject& cam = scene.CreateObject("Camera");
        cam.SetTag("MainCamera");
        camera = &cam.AddComponent<Camera>();
        // Four pictures that have a name and a size but no pixels, each with a sprite one world
        // unit on a side. Each sprite points into the textures array, so that array must stay
        // where it is for as long as the sprites are used.
        for (int i = 0; i < 4; ++i) {
            textures[i] = Texture{"t" + std::to_string(i), 64, 64};
            sprites[i] = Sprite{"s", &textures[i], {1.0f, 1.0f}};
        }
    }

    // The texture argument is an index from 0 to 3 and isn't checked. Renderers made with the same
    // index share one Sprite, so a later change to that sprite, such as its pivot, shows in all of
    // them. The sprite and order are set after the component has been added, in time for the next
    // Frame.
    SpriteRenderer& MakeSprite(const char* name, glm::vec3 at, int texture, int order = 0) {
        GameObject& o = scene.CreateObject(name);
        o.transform().localPosition = at;
        auto& s = o.AddComponent<SpriteRenderer>();
        s.sprite = &sprites[texture];
        s.sortingOrder = order;
        return s;
    }
    // Upload gives the same id for a picture it already has, so calling this after a Frame yields
    // the id the recorded draws carry. Called before any draw, it would itself create the texture
    // and change the device's counts.
    TextureId Id(int texture) { return renderer->Upload(&textures[texture]); }
    // The recorder is emptied first, so draws and passes describe the latest frame only. The
    // counts in device.null, and device.updates, run on across frames, which is why tests compare
    // them with an earlier value or a running total.
    void Frame() {
        device.Clear();
        scene.Tick(1.0f / 60);
    }
    // Keeps the draws of sprites, lines, meshes and text and leaves out others, such as blur
    // passes. The pointers lead into device.draws, so they hold only until the next Frame clears
    // it; call this again after each frame.
    std::vector<const RecordingDevice::DrawRecord*> WorldDraws() const {
        std::vector<const RecordingDevice::DrawRecord*> out;
        for (const auto& d : device.draws)
            if (d.pipeline == Pipeline::Textured || d.pipeline == Pipeline::Text) out.push_back(&d);
        return out;
    }

    RecordingDevice device;
    Scene scene;
    Camera* camera = nullptr;
    std::array<Texture, 4> textures;
    std::array<Sprite, 4> sprites;
    std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>(scene, device);
};

// The far sprite at z 10 comes first. Of the three at z 5, the one with order -1 precedes the two
// with order 0, and those two keep the order they were created in. By texture index that gives 0,
// 2, 1, 3.
TEST_F(RendererTest, DrawsFartherFirstThenBySortingOrderThenByCreation) {
    MakeSprite("near", {0, 0, 5}, 1);
    MakeSprite("far", {0, 0, 10}, 0);
    MakeSprite("nearBehind", {0, 0, 5}, 2, -1);
    MakeSprite("nearLater", {0, 0, 5}, 3);
    Frame();
    // Every sprite here has a texture of its own, so none can be merged and the list of textures
    // shows the drawing order directly.
    std::vector<TextureId> order;
    for (const auto* d : WorldDraws()) order.push_back(d->texture);
    EXPECT_EQ(order, (std::vector<TextureId>{Id(0), Id(2), Id(1), Id(3)}));
    EXPECT_EQ(device.null.misuses(), 0u);
}

TEST_F(RendererTest, SpritesOfOneTextureInARowAreOneDraw) {
    // Depths run from 10 to 19, so the sprites are sorted but stay neighbours in the sorted list.
    for (int i = 0; i < 10; ++i) MakeSprite("same", {0, 0, 10.0f + static_cast<float>(i)}, 0);
    Frame();
    ASSERT_EQ(WorldDraws().size(), 1u);
    EXPECT_EQ(WorldDraws()[0]->vertices.size(), 60u);  // ten quads, two triangles each
    // A picture of another texture between two of them splits the run.
    MakeSprite("other", {0, 0, 14.5f}, 1);
    // Depth 14.5 falls between the fifth and sixth sprites: those at 19 to 15 form one draw, the
    // other picture a second, and those at 14 to 10 a third. Batching may only join neighbours,
    // since joining across the other picture would break the back to front order.
    Frame();
    EXPECT_EQ(WorldDraws().size(), 3u);
}

TEST_F(RendererTest, ASpriteQuadTakesItsSizePivotColourAndUpright) {
    SpriteRenderer& s = MakeSprite("one", {1, 2, 10}, 0);
    s.color = {1.0f, 0.5f, 0.0f, 0.5f};
    // The pivot is the point of the picture that sits on the object, as a fraction of its size.
    // With {0.5, 0} the unit quad at (1, 2) runs from x 0.5 to 1.5 and from y 2 to 3.
    sprites[0].pivot = {0.5f, 0.0f};
    Frame();
    ASSERT_EQ(WorldDraws().size(), 1u);
    const auto& v = WorldDraws()[0]->vertices;  // bl, br, tr, bl, tr, tl
    EXPECT_EQ(v[0].position, glm::vec3(0.5f, 2.0f, 10.0f));
    EXPECT_EQ(v[2].position, glm::vec3(1.5f, 3.0f, 10.0f));
    EXPECT_EQ(v[0].uv, glm::vec2(0.0f, 1.0f)) << "the bottom samples the picture's last row";
    EXPECT_EQ(v[2].uv, glm::vec2(1.0f, 0.0f));
    // Colour channels are multiplied by alpha before rounding to bytes: red 1.0 * 0.5 * 255 =
    // 127.5 gives 128, green 0.5 * 0.5 * 255 = 63.75 gives 64, and alpha alone gives 128.
    EXPECT_EQ(v[0].color, glm::u8vec4(128, 64, 0, 128)) << "premultiplied";
}

TEST_F(RendererTest, DrawablesJoinWhileEnabledAndLeaveWhenOffOrGone) {
    SpriteRenderer& a = MakeSprite("a", {0, 0, 10}, 0);
    SpriteRenderer& b = MakeSprite("b", {0, 0, 11}, 1);
    Frame();
    EXPECT_EQ(WorldDraws().size(), 2u);
    // Two ways of going off are covered: a by its own component switch, b through its object.
    // Either one must take the drawable out of the renderer at once, before another frame runs.
    a.SetEnabled(false);
    b.gameObject().SetActive(false);
    EXPECT_FALSE(a.registered());
    EXPECT_FALSE(b.registered());
    Frame();
    EXPECT_TRUE(WorldDraws().empty());
    b.gameObject().SetActive(true);
    // The object destroyed here holds a drawable that had already left the renderer, so leaving
    // and then being destroyed must not upset the list. Only b, back on with its object, is drawn.
    scene.Destroy(a.gameObject());
    Frame();
    ASSERT_EQ(WorldDraws().size(), 1u);
    EXPECT_EQ(WorldDraws()[0]->texture, Id(1));
    // A renderer made after its drawables takes in the ones that are on.
    renderer.reset();
    // Taking the renderer away also unregisters what had joined it, so no drawable still counts
    // itself as part of a renderer that is gone. The next renderer can then take b in afresh.
    EXPECT_FALSE(b.registered());
    renderer = std::make_unique<Renderer>(scene, device);
    EXPECT_TRUE(b.registered());
}

TEST_F(RendererTest, ALineIsAStripOfItsWidthInItsColourTimesTheMaterials) {
    GameObject& o = scene.CreateObject("Band");
    auto& line = o.AddComponent<LineRenderer>();
    Material rubber;
    rubber.SetColor(shader_property::COLOR, {0.5f, 1.0f, 1.0f, 1.0f});
    // The line holds a pointer to the material, so rubber has to outlive the frame that draws it.
    line.sharedMaterial = &rubber;
    line.color = {1.0f, 1.0f, 0.0f, 1.0f};
    line.startWidth = line.endWidth = 0.2f;
    line.positionCount = 3;
    line.SetPosition(0, {-1, 0, 5});
    line.SetPosition(1, {0, 0, 5});
    line.SetPosition(2, {1, 0, 5});
    Frame();
    ASSERT_EQ(WorldDraws().size(), 1u);
    const auto& v = WorldDraws()[0]->vertices;
    EXPECT_EQ(v.size(), 12u);  // two segments, two triangles each
    // The two colours multiply channel by channel: red 0.5 * 1 gives 128, green 1 * 1 gives 255,
    // blue 1 * 0 gives 0. The line runs along x, so its width of 0.2 spreads in y, 0.1 to each
    // side.
    for (const Vertex& x : v) {
        EXPECT_EQ(x.color, glm::u8vec4(128, 255, 0, 255));
        EXPECT_NEAR(std::abs(x.position.y), 0.1f, 1e-5f) << "half the width either side, facing the camera";
    }
}

// Unlike the line's material, this one is a member of the mesh renderer, and the colour comes from
// its TINT_COLOR property. The 60 by 90 quad is centred on its object, so its first corner is at
// -30, -45 and keeps the object's depth of 40.
TEST_F(RendererTest, AMeshTakesItsMaterialsTextureAndTint) {
    GameObject& o = scene.CreateObject("Backdrop");
    o.transform().localPosition = {0, 0, 40};
    auto& mesh = o.AddComponent<MeshRenderer>();
    mesh.size = {60, 90};
    mesh.material.mainTexture = &textures[2];
    mesh.material.SetColor(shader_property::TINT_COLOR, {1.0f, 0.5f, 0.5f, 1.0f});
    Frame();
    ASSERT_EQ(WorldDraws().size(), 1u);
    EXPECT_EQ(WorldDraws()[0]->texture, Id(2));
    EXPECT_EQ(WorldDraws()[0]->vertices[0].color, glm::u8vec4(255, 128, 128, 255));
    EXPECT_EQ(WorldDraws()[0]->vertices[0].position, glm::vec3(-30, -45, 40));
}

// Copies through a chain of its own temporaries; can be told to keep one past the frame.
class TestEffect final : public ImageEffect {
public:
    // Both half-size temporaries are held at the same time, so the pool has to hand out two
    // different targets, neither being the source. The picture then goes source to a, a to b, b to
    // destination, and no blit reads the target it writes.
    void OnRenderImage(RenderTexturePool& pool, const RenderTexture& source, RenderTexture& destination) override {
        ++runs;
        sources.push_back(source.target);
        destinations.push_back(destination.target);
        RenderTexture* a = pool.GetTemporary(source.width / 2, source.height / 2);
        RenderTexture* b = pool.GetTemporary(source.width / 2, source.height / 2);
        // The result is carried over from run to run, so a single clash in any frame leaves the
        // flag false for the rest of the test.
        distinct = distinct && a->target != b->target && a->target != source.target;
        pool.Blit(source, *a, nullptr);
        pool.Blit(*a, *b, nullptr);
        pool.Blit(*b, destination, nullptr);
        pool.ReleaseTemporary(a);
        if (!keep) pool.ReleaseTemporary(b);
    }
    // The return value says whether the last output may be shown again. The key never changes, so
    // while reusable is true only a change in the world makes the effect run again; when it is
    // false the effect runs every frame.
    bool SettingsKey(std::uint64_t& key) const override {
        key = 7;
        return reusable;
    }
    int runs = 0;
    bool keep = false;
    bool reusable = true;
    bool distinct = true;
    std::vector<RenderTargetId> sources, destinations;
};

TEST_F(RendererTest, AnEffectReadsAnOffscreenWorldAndIsShownAgainWhileTheWorldStandsStill) {
    SpriteRenderer& s = MakeSprite("a", {0, 0, 10}, 0);
    auto& effect = camera->gameObject().AddComponent<TestEffect>();
    Frame();
    ASSERT_EQ(effect.runs, 1);
    EXPECT_TRUE(effect.sources[0]) << "the world was drawn offscreen";
    EXPECT_NE(effect.sources[0], effect.destinations[0]);
    EXPECT_TRUE(effect.distinct) << "a temporary still held is never handed out again";
    EXPECT_EQ(renderer->stats().temporariesInUse, 0);
    // By now the first frame has created the targets it needs. This count is the baseline for the
    // later checks that further runs create no more, even after temporaries were taken back from
    // the effect.
    const std::uint64_t targets = device.null.stats().renderTargetsCreated;

    Frame();
    Frame();
    EXPECT_EQ(effect.runs, 1) << "nothing moved: the last output is shown again";
    EXPECT_EQ(renderer->stats().effectReuses, 2u);
    // Moving a sprite changes the world, so the kept output no longer fits it and the effect has
    // to run a second time.
    s.transform().localPosition.x += 0.1f;
    Frame();
    EXPECT_EQ(effect.runs, 2);
    EXPECT_EQ(device.null.stats().renderTargetsCreated, targets) << "the pool's targets are kept";

    // Runs go from 2 to 4 although nothing moves in these two frames. The empty target id in the
    // last destination stands for the screen.
    effect.reusable = false;
    Frame();
    Frame();
    EXPECT_EQ(effect.runs, 4);
    EXPECT_FALSE(effect.destinations.back()) << "an effect that cannot be shown again draws straight to the screen";
    EXPECT_EQ(device.null.misuses(), 0u);

    // One that keeps a temporary gets it taken back at the frame's end, with one warning.
    platform::ScopedLogCapture log;
    // The effect still can't be reused, so it runs in both frames and keeps one temporary each
    // time. That makes two reclaimed targets but a single warning, so a faulty effect does not
    // fill the log at frame rate.
    effect.keep = true;
    Frame();
    Frame();
    EXPECT_EQ(renderer->stats().temporariesInUse, 0);
    EXPECT_EQ(renderer->stats().temporariesReclaimed, 2u);
    EXPECT_EQ(log.Count("Renderer: an image effect kept a temporary render target past its frame; it was taken back"), 1);
    EXPECT_EQ(device.null.stats().renderTargetsCreated, targets);

    effect.SetEnabled(false);
    Frame();
    EXPECT_EQ(effect.runs, 6);
    // Runs stay at 6, made up of 1, 1, 2 and 2 from the steps above, since a disabled effect is
    // not called.
    EXPECT_EQ(device.passes.front().target, RenderTargetId{}) << "with no effect the world goes to the screen";
}

// One Blit with a blur material turns into two draws. The first steps across by one pixel, 1/1080
// of the width, into a temporary; the second steps down by 1/1920 of the height and lands on the
// screen.
TEST_F(RendererTest, ABlurMaterialIsTwoPassesAcrossAndDownThroughATemporary) {
    Material blur;
    blur.shader = shader_name::BLUR;
    // The material pointer starts null and is set before the first Frame. The material itself
    // lives in the test body and has to last as long as frames are drawn with it.
    struct Blur final : ImageEffect {
        const Material* material = nullptr;
        void OnRenderImage(RenderTexturePool& pool, const RenderTexture& source, RenderTexture& destination) override {
            pool.Blit(source, destination, material);
        }
    };
    auto& effect = camera->gameObject().AddComponent<Blur>();
    effect.material = &blur;
    Frame();
    std::vector<const RecordingDevice::DrawRecord*> passes;
    for (const auto& d : device.draws)
        if (d.pipeline == Pipeline::Blur) passes.push_back(&d);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0]->params, glm::vec4(1.0f / 1080.0f, 0, 0, 0));
    EXPECT_EQ(passes[1]->params, glm::vec4(0, 1.0f / 1920.0f, 0, 0));
    EXPECT_TRUE(passes[0]->target);
    EXPECT_FALSE(passes[1]->target);
    EXPECT_EQ(device.null.misuses(), 0u);
}

TEST_F(RendererTest, TextIsLaidOutWithTheFaceOnlyWhenItChangesAndDrawnFromTheAtlasPages) {
    GameObject& o = scene.CreateObject("Popup");
    o.transform().localPosition = {0, 0, 10};
    auto& text = o.AddComponent<TextMesh>();
    text.SetText("+2");
    text.color = {0.0f, 0.875f, 1.0f, 1.0f};
    Frame();
    // A text with no face is counted in the stats, so its absence from the picture can be noticed.
    EXPECT_EQ(renderer->stats().textsWithoutFont, 1) << "no face: the text draws nothing";
    EXPECT_TRUE(WorldDraws().empty());

    UiFonts* fonts = test::LoadedUiFonts();
    ASSERT_NE(fonts, nullptr);
    // The face arrives after a frame has already passed over the text. The next frame must lay it
    // out even though the text itself has not changed.
    renderer->SetFont(fonts->bold.get());
    Frame();
    ASSERT_EQ(WorldDraws().size(), 1u);
    const auto* glyphs = WorldDraws()[0];
    EXPECT_EQ(glyphs->pipeline, Pipeline::Text);
    EXPECT_EQ(glyphs->vertices.size(), 12u) << "two glyphs";
    // The glyph quads carry the text's colour: 0.875 * 255 = 223.1 rounds to 223. Alpha is 1, so
    // multiplying by it changes nothing here.
    EXPECT_EQ(glyphs->vertices[0].color, glm::u8vec4(0, 223, 255, 255));
    EXPECT_EQ(device.created.back(), TextureFormat::R8) << "an atlas page is coverage";
    EXPECT_GE(device.updates, 1) << "the glyphs were uploaded into the page";
    // Centred on its object: as much of it left of x = 0 as right of it.
    float lo = 1e9f, hi = -1e9f;
    for (const Vertex& v : glyphs->vertices) lo = std::min(lo, v.position.x), hi = std::max(hi, v.position.x);
    // For a centred text the left and right ends cancel out, so lo + hi is near zero. The
    // tolerance of 5 percent of the width allows for glyph quads that don't fill their advance
    // evenly.
    EXPECT_NEAR(lo + hi, 0.0f, 0.05f * (hi - lo));
    EXPECT_GT(hi - lo, 0.3f) << "two glyphs of a 0.64-unit em";

    // Unchanged: nothing is laid out or uploaded again.
    const int updates = device.updates;
    const std::uint64_t rasterized = renderer->glyphAtlas()->stats().rasterized;
    Frame();
    Frame();
    EXPECT_EQ(device.updates, updates);
    text.SetText("+10");
    Frame();
    ASSERT_EQ(WorldDraws().size(), 1u);
    EXPECT_EQ(WorldDraws()[0]->vertices.size(), 18u) << "laid out again when the text changed";
    EXPECT_GT(renderer->glyphAtlas()->stats().rasterized, rasterized) << "the new digits";

    // An outline: its quads first, in the outline colour.
    text.outlineWidth = 5.0f;
    text.outlineColor = {0.0f, 0.0f, 0.0f, 1.0f};
    Frame();
    ASSERT_EQ(WorldDraws().size(), 1u);
    const auto& v = WorldDraws()[0]->vertices;
    ASSERT_EQ(v.size(), 36u) << "three outline quads, then three glyphs";
    EXPECT_EQ(v.front().color, glm::u8vec4(0, 0, 0, 255));
    EXPECT_EQ(v.back().color, glm::u8vec4(0, 223, 255, 255));
    EXPECT_EQ(device.null.misuses(), 0u);
}

TEST_F(RendererTest, APictureIsUploadedOnceWithItsPixelsAndABadOneDrawsBlank) {
    Texture drawn{"drawn", 2, 2, TextureFormat::RGBA8, std::vector<std::uint8_t>(16, 255)};
    // A 2 by 2 RGBA8 picture needs 2 * 2 * 4 = 16 bytes, and this one has five. It still gets a
    // valid id, but its pixels never reach the device, since copying by the stated size would read
    // past the end of the vector.
    Texture broken{"broken", 2, 2, TextureFormat::RGBA8, std::vector<std::uint8_t>(5, 255)};
    const TextureId id = renderer->Upload(&drawn);
    EXPECT_EQ(renderer->Upload(&drawn), id);
    EXPECT_EQ(device.null.stats().texturesCreated, 1u);
    EXPECT_EQ(device.null.stats().textureUploads, 1u);
    platform::ScopedLogCapture log;
    EXPECT_TRUE(renderer->Upload(&broken));
    EXPECT_EQ(device.null.stats().textureUploads, 1u) << "made blank, not from five bytes";
    EXPECT_EQ(log.Count("Renderer: the pixels of broken do not match its size; drawn blank"), 1);
    // No picture gives the empty id and not an error, so callers can pass a sprite's texture
    // without a check.
    EXPECT_FALSE(renderer->Upload(nullptr)) << "no picture: drawn white";
}

// Three bytes a pixel make a row 12 bytes and the whole capture 4 * 3 * 3 = 36. The expected bytes
// number the rows from the bottom: 2 at the start of the top row, 1 at byte 12 where the middle
// row starts, and 0 in the last byte of the bottom row.
TEST_F(RendererTest, TheCaptureIsUpright) {
    Screen::Of(scene).SetResolution(4, 3);
    Frame();
    std::vector<std::uint8_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(renderer->ReadPixelsRGB(pixels, w, h));
    ASSERT_EQ(pixels.size(), 36u);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(pixels[0], 2) << "the top row comes first";
    EXPECT_EQ(pixels[12], 1);
    EXPECT_EQ(pixels[35], 0);
}


TEST(FitPicture, FillsShapesBetweenItsLimitsAndCentresThePictureInAnyOther) {
    // The limits are width over height, about 0.43 and 0.75. An output between them is filled. A
    // wider one keeps its height: 1080 * 0.75 = 810 wide, with (1920 - 810) / 2 = 555 on the left.
    // A narrower one keeps its width: 600 * 21 / 9 = 1400 high, with 300 above and below.
    constexpr float kMin = 9.0f / 21.0f, kMax = 3.0f / 4.0f;
    struct Case {
        glm::ivec2 output;
        PictureRect expected;
    };
    const Case cases[] = {
        {{1080, 1920}, {{0, 0}, {1080, 1920}}},   // a phone's 9:16
        {{1536, 2048}, {{0, 0}, {1536, 2048}}},   // a tablet's 3:4, the widest filled
        {{900, 2100}, {{0, 0}, {900, 2100}}},     // 9:21, the tallest filled
        {{1920, 1080}, {{555, 0}, {810, 1080}}},  // a desktop: bars at the sides
        {{1600, 2048}, {{32, 0}, {1536, 2048}}},  // just wider than 3:4
        {{600, 2000}, {{0, 300}, {600, 1400}}},   // narrower than 9:21: bars above and below
        {{1, 1}, {{0, 0}, {1, 1}}},               // never less than a pixel
        {{0, -5}, {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        const PictureRect r = FitPicture(c.output, kMin, kMax);
        EXPECT_EQ(r, c.expected) << c.output.x << " x " << c.output.y << ": got " << r.offset.x << "," << r.offset.y
                                 << " " << r.size.x << " x " << r.size.y;
    }
}

TEST_F(RendererTest, APillarboxedPictureIsDrawnAndCapturedInItsPlaceAndTheBarsAreCleared) {
    Screen& screen = Screen::Of(scene);
    // The picture's size becomes the screen's size, and a point on the output loses the offset of
    // 555 to become a screen point. Input at the picture's left edge therefore reads as x = 0.
    screen.SetOutput({1920, 1080}, 9.0f / 21.0f, 3.0f / 4.0f);
    ASSERT_EQ(glm::ivec2(screen.width(), screen.height()), glm::ivec2(810, 1080));
    EXPECT_EQ(screen.OutputToScreen({555.0f, 10.0f}), glm::vec2(0.0f, 10.0f)) << "pointers and drawing agree";
    MakeSprite("a", {0, 0, 10}, 0);
    Frame();
    ASSERT_FALSE(device.passes.empty());
    EXPECT_EQ(device.passes[0].viewport, glm::ivec4(555, 0, 810, 1080));
    EXPECT_TRUE(device.passes[0].clear) << "the clear takes the bars too";

    // Through an effect, the copy to the screen clears the bars it does not cover.
    camera->gameObject().AddComponent<TestEffect>();
    // The last pass is the one that reaches the window. Its viewport covers only the picture, so
    // without a clear the bars would keep whatever the window showed before.
    Frame();
    const auto last = device.passes.back();
    EXPECT_FALSE(last.target);
    EXPECT_EQ(last.viewport, glm::ivec4(555, 0, 810, 1080));
    EXPECT_TRUE(last.clear);

    std::vector<std::uint8_t> pixels;
    int w = 0, h = 0;
    // By default the capture takes the picture alone; Capture::Output takes the whole window with
    // its bars. The device's list of reads shows the two rectangles that were asked for.
    ASSERT_TRUE(renderer->ReadPixelsRGB(pixels, w, h));
    EXPECT_EQ(glm::ivec2(w, h), glm::ivec2(810, 1080));
    ASSERT_TRUE(renderer->ReadPixelsRGB(pixels, w, h, Capture::Output));
    EXPECT_EQ(glm::ivec2(w, h), glm::ivec2(1920, 1080));
    EXPECT_EQ(device.reads, (std::vector<glm::ivec4>{{555, 0, 810, 1080}, {0, 0, 1920, 1080}}));
    EXPECT_EQ(device.null.misuses(), 0u);
}

TEST_F(RendererTest, AFrameThatShowsNothingNewIsNotDrawnWhenTheWindowAsksAndIsDrawnForACapture) {
    // Frames are skipped only while this is set, so each later Frame either draws in full or
    // leaves the recorder empty.
    renderer->skipUnchangedFrames = true;
    SpriteRenderer& s = MakeSprite("a", {0, 0, 10}, 0);
    Frame();
    EXPECT_TRUE(renderer->frameDrawn());
    EXPECT_FALSE(device.draws.empty());
    Frame();
    EXPECT_FALSE(renderer->frameDrawn()) << "the same picture again";
    EXPECT_TRUE(device.draws.empty());
    EXPECT_TRUE(device.passes.empty());

    // Each of these changes what the screen shows.
    s.color.a = 0.5f;
    Frame();
    EXPECT_TRUE(renderer->frameDrawn()) << "a colour";
    // The version alone tells the renderer that a picture has changed. This texture has no pixels
    // at all, so nothing else could give the change away.
    ++textures[0].version;
    Frame();
    EXPECT_TRUE(renderer->frameDrawn()) << "a picture drawn again";
    renderer->Invalidate();
    Frame();
    EXPECT_TRUE(renderer->frameDrawn()) << "asked for";
    Screen::Of(scene).SetOutput({1200, 1920}, 9.0f / 21.0f, 3.0f / 4.0f);
    Frame();
    EXPECT_TRUE(renderer->frameDrawn()) << "the picture's place";

    // Nothing has changed since the last frame, so this one is skipped, the second skip in the
    // test. It sets up the capture below, which needs a frame that was not drawn.
    Frame();
    ASSERT_FALSE(renderer->frameDrawn());
    std::vector<std::uint8_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(renderer->ReadPixelsRGB(pixels, w, h));
    EXPECT_FALSE(device.draws.empty()) << "a capture of an undrawn frame draws it first";
    EXPECT_EQ(renderer->stats().framesSkipped, 2u);
    EXPECT_EQ(device.null.misuses(), 0u);
}

TEST_F(RendererTest, PicturesOfOneAtlasPageAreDrawnFromItsTextureInOneDraw) {
    // The page holds two pictures: the first takes its left half at full height, the second the
    // upper half of its right side. The four numbers of atlasUv are left, top, right and bottom.
    Texture page{"page", 128, 64, TextureFormat::RGBA8, std::vector<std::uint8_t>(128 * 64 * 4, 255)};
    textures[0].atlas = &page;
    textures[0].atlasUv = {0.0f, 0.0f, 0.5f, 1.0f};
    textures[1].atlas = &page;
    textures[1].atlasUv = {0.5f, 0.0f, 1.0f, 0.5f};
    MakeSprite("left", {0, 0, 10}, 0);
    MakeSprite("right", {0, 0, 9}, 1);
    Frame();
    ASSERT_EQ(WorldDraws().size(), 1u) << "one texture, one draw";
    const auto& d = *WorldDraws()[0];
    EXPECT_EQ(d.texture, renderer->Upload(&page));
    // For a picture on a page Upload gives the page's id, and that is what lets sprites of
    // different pictures share a draw.
    EXPECT_EQ(renderer->Upload(&textures[0]), renderer->Upload(&page));
    // bl, br, tr of the farther (left) picture, then of the right one.
    EXPECT_EQ(d.vertices[0].uv, glm::vec2(0.0f, 1.0f));
    EXPECT_EQ(d.vertices[2].uv, glm::vec2(0.5f, 0.0f));
    // Vertex 6 starts the second quad. Its bottom left samples (0.5, 0.5), the left and bottom of
    // its rectangle, and vertex 8, the top right, samples (1, 0).
    EXPECT_EQ(d.vertices[6].uv, glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(d.vertices[8].uv, glm::vec2(1.0f, 0.0f));
    EXPECT_EQ(device.null.stats().texturesCreated, 1u) << "the page alone is uploaded";

    // The page drawn again at another size: its device texture is made again, once.
    page.width = 64;
    page.pixels.assign(64 * 64 * 4, 128);
    // Size, pixels and version are all changed before the next frame. The pixels must match the
    // new size, 64 * 64 * 4 bytes, or the page would be drawn blank; the version is what makes the
    // renderer look at the page again.
    ++page.version;
    Frame();
    EXPECT_EQ(device.null.stats().texturesCreated, 2u);
    EXPECT_EQ(device.null.stats().texturesDestroyed, 1u);
    Frame();
    EXPECT_EQ(device.null.stats().texturesCreated, 2u);
    EXPECT_EQ(device.null.misuses(), 0u);
}

}  // namespace
}  // namespace engine
