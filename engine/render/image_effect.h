// A full-screen effect that runs after the camera has rendered the world: it reads the frame from
// a source render target and writes a destination, with temporary targets from the renderer's
// pool. Effects on the main camera's object run in component order while enabled.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/render/render_device.h"

namespace engine {

class Material;
class Renderer;

// A render target as an effect sees it; target 0 is the screen.
struct RenderTexture {
    int width = 0;
    int height = 0;
    RenderTargetId target;
};

class RenderTexturePool {
public:
    virtual ~RenderTexturePool() = default;
    // A target of that size that no one else holds; give it back within the frame.
    virtual RenderTexture* GetTemporary(int width, int height) = 0;
    virtual void ReleaseTemporary(RenderTexture* texture) = 0;
    // Draws source into destination (scaled to its size), through the material when given.
    virtual void Blit(const RenderTexture& source, RenderTexture& destination, const Material* material) = 0;
};

class ImageEffect : public Component {
public:
    ~ImageEffect() override;
    virtual void OnRenderImage(RenderTexturePool& pool, const RenderTexture& source, RenderTexture& destination) = 0;
    // When the effect's output depends only on its source and its settings, it gives a key of
    // those settings and returns true; the renderer may then show its last output again while the
    // world behind it has not changed. False: run every frame.
    virtual bool SettingsKey(std::uint64_t& /*key*/) const { return false; }

    // Join and leave the renderer; a subclass that overrides these calls them.
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Renderer;
    Renderer* renderer_ = nullptr;
};

}  // namespace engine
