/*
 * Prepares what drawing needs around the GL device: fonts, and pictures rasterized for the
 * output's height. OpenPictures builds the atlases and the asset cache that serves them without
 * touching a renderer; UploadPictures then hands the pages over and frees their pixels.
 * RescalePictures repeats both steps when the height changes. OpenOffscreenDrawing puts window,
 * device, fonts and pictures together for a run without a display.
 */
#include "app/window/drawing_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/picture_groups.h"
#include "engine/art/art_cache.h"
#include "engine/assets/standard_loaders.h"
#include "engine/render/gl/gl_render_device.h"
#include "platform/os/sdl/sdl_window.h"
#include "engine/render/renderer.h"
#include "platform/files/files.h"

namespace app::window {

namespace {

// Unset and empty are treated alike, and the result is never null.
const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] ? v : "";
}

// Pictures are designed for a height of 1920, so 960 gives 0.5. The floor of 1 keeps the scale
// above zero, which RescalePictures relies on when it divides by it.
double ScaleFor(int pictureHeight) { return static_cast<double>(std::max(pictureHeight, 1)) / 1920.0; }

// hardware_concurrency may return 0 when the count is unknown; the clamp makes that one thread.
int ArtThreads() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)); }

}  // namespace

bool LoadUiFonts(engine::UiFonts* fonts, std::string* error) {
    return fonts->Load(Env("TARVONIX_FONT_REGULAR"), Env("TARVONIX_FONT_BOLD"), error);
}

std::string ArtCacheDirectory(const std::string& option) {
    return option == "-" ? engine::ArtCache::DefaultDirectory() : option;
}

bool OpenPictures(const platform::Resources& resources, const std::string& artCacheDir, int pictureHeight,
                  Pictures* out, std::string* error) {
    std::vector<engine::PictureGroup> groups;
    if (!GamePictureGroups(resources.root(), &groups, error)) return false;
    out->art = std::make_unique<engine::PictureAtlases>(resources, engine::ArtCache(ArtCacheDirectory(artCacheDir)),
                                                        ArtThreads());
    const double scale = ScaleFor(pictureHeight);
    if (!out->art->Build(groups, scale, error, /*logNow=*/false)) return false;
    out->assets = std::make_unique<engine::AssetCache>(resources);
    engine::RegisterHeadlessLoaders(*out->assets);
    // The fallback rasterizer gets the same scale as the atlases, so textures from either match in
    // size.
    out->assets->RegisterLoader<engine::Texture>(out->art->Loader(engine::RasterizingTextureLoader(scale)));
    return true;
}

void UploadPictures(Pictures& pictures, engine::Renderer& renderer) {
    // The upload reads the pages' pixels, so they are released only after the last page.
    for (std::size_t i = 0; i < pictures.art->pageCount(); ++i) renderer.Upload(&pictures.art->page(i));
    pictures.art->ReleasePixels();
}

bool RescalePictures(Pictures& pictures, engine::Renderer& renderer, int pictureHeight, std::string* error) {
    // Going from 1080 to 1100 changes the scale by under 2 percent and is ignored; 1200 is 11
    // percent more and redraws. `error` is not touched on this return, which tells it from a
    // failed redraw.
    const double scale = ScaleFor(pictureHeight);
    // Within a few percent the pictures look the same; a drag's every stop is not worth a render.
    if (std::abs(scale / pictures.art->scale() - 1.0) < 0.05) return false;
    if (!pictures.art->RescalePictures(*pictures.assets, scale, engine::RasterizingTextureLoader(scale), error))
        return false;
    UploadPictures(pictures, renderer);
    return true;
}

// Defined here and not in the header, where the window and device types are only declared:
// unique_ptr needs the complete type to delete them.
OffscreenDrawing::OffscreenDrawing() = default;

OffscreenDrawing::~OffscreenDrawing() {
    // The device's objects go while the window's context is current.
    device.reset();
    window.reset();
}

// The order matters: the window brings the GL context the device is created on. After a failure
// the parts already opened stay in `out`, and its destructor closes them.
bool OpenOffscreenDrawing(glm::ivec2 size, const platform::Resources& resources, OffscreenDrawing* out,
                          std::string* error) {
    platform::WindowOpenResult opened = platform::SdlWindow::Open({.size = size, .offscreen = true, .vsync = false});
    if (!opened.window) {
        *error = opened.message;
        return false;
    }
    out->window = std::move(opened.window);
    out->device = engine::GlRenderDevice::Create(out->window->drawableSize(), error);
    if (!out->device) return false;
    if (!LoadUiFonts(&out->fonts, error)) return false;
    if (!OpenPictures(resources, "-", size.y, &out->pictures, error)) return false;
    // OpenPictures holds its log messages back; this runs on the main loop, where they may be
    // written.
    out->pictures.art->FlushLog();
    return true;
}

}  // namespace app::window
