// The renderer as a scene system: draws the world and the UI after LateUpdate, applies the main
// camera's image effects, and reads the finished frame back. The null renderer draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/image_effect.h"

namespace engine {

class Renderer : public SceneSystem {
public:
    explicit Renderer(Scene& scene);
    ~Renderer() override;
    static Renderer* Of(const Scene& scene);

    // The frame as last rendered, RGB rows top to bottom, width × height of the screen.
    virtual bool ReadPixelsRGB(std::vector<std::uint8_t>& out, int& width, int& height) = 0;

protected:
    // Runs the enabled image effects on the main camera's object, in component order.
    void ApplyImageEffects(Scene& scene, RenderTexturePool& pool, RenderTexture& frame);

private:
    Scene* scene_;
    std::uint64_t sceneSerial_;
    bool registered_ = false;
};

// Draws nothing; runs the image effects on placeholder textures and counts what they take.
class NullRenderer final : public Renderer, public RenderTexturePool {
public:
    explicit NullRenderer(Scene& scene) : Renderer(scene) {}
    void Render(Scene& scene) override;
    bool ReadPixelsRGB(std::vector<std::uint8_t>& out, int& width, int& height) override;

    RenderTexture* GetTemporary(int width, int height) override;
    void ReleaseTemporary(RenderTexture* texture) override;
    void Blit(const RenderTexture&, RenderTexture&, const Material*) override { ++blits; }

    int temporariesInUse = 0;  // after a frame: 0 when every effect gave back what it took
    int peakTemporaries = 0;
    int lastTemporaryWidth = 0, lastTemporaryHeight = 0;
    int blits = 0;
    std::uint64_t framesRendered = 0;

private:
    static constexpr int kPool = 16;
    RenderTexture textures_[kPool];
    bool used_[kPool] = {};
};

}  // namespace engine
