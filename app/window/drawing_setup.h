// What drawing the game needs besides the device, shared by the window and the headless game's
// pictures: the UI's faces and the pictures at the picture's size, in atlas pages through the
// disk cache, served to the scene by the asset cache.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/assets/asset_cache.h"
#include "engine/assets/picture_atlases.h"
#include "engine/text/ui_fonts.h"

namespace engine {
class Renderer;
}

namespace platform {
class Resources;
}

namespace platform {
class SdlWindow;
}
namespace engine {
class GlRenderDevice;
}

namespace app::window {

// The faces, found through fontconfig or Debian's path; TARVONIX_FONT_REGULAR and
// TARVONIX_FONT_BOLD name files to use instead. Safe on any thread (it logs nothing).
bool LoadUiFonts(engine::UiFonts* fonts, std::string* error);

// "-" names $XDG_CACHE_HOME/tarvonix; empty turns the disk cache off.
std::string ArtCacheDirectory(const std::string& option);

struct Pictures {
    std::unique_ptr<engine::PictureAtlases> art;
    std::unique_ptr<engine::AssetCache> assets;
};

// The game's pages drawn (or read from the cache) for a picture `pictureHeight` pixels high, and
// an asset cache with the standard loaders whose textures come from them. Any thread: what the
// cache would log waits for out->art->FlushLog() on the main loop. False with one sentence.
bool OpenPictures(const platform::Resources& resources, const std::string& artCacheDir, int pictureHeight,
                  Pictures* out, std::string* error);
// Every page uploaded now (so play creates no texture, and a page a later window needs is not
// blank), then the pages' pixels let go.
void UploadPictures(Pictures& pictures, engine::Renderer& renderer);
// Drawn again for a new height when it differs enough from the one drawn; true when they were.
bool RescalePictures(Pictures& pictures, engine::Renderer& renderer, int pictureHeight, std::string* error);

// A picture drawn with no display (the headless game's screenshots): SDL's offscreen driver at
// the run's size, the GL device on it, the faces and the pictures.
struct OffscreenDrawing {
    OffscreenDrawing();
    ~OffscreenDrawing();
    std::unique_ptr<platform::SdlWindow> window;  // before the device: it outlives it
    std::unique_ptr<engine::GlRenderDevice> device;
    engine::UiFonts fonts;
    Pictures pictures;
};
// Main loop only. False with one sentence.
bool OpenOffscreenDrawing(glm::ivec2 size, const platform::Resources& resources, OffscreenDrawing* out,
                          std::string* error);

}  // namespace app::window
