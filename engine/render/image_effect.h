// A full-screen effect that runs after the camera has rendered a frame: it reads the frame from
// a source texture and writes a destination, with temporary textures from the renderer's pool.
#pragma once

#include "engine/core/component.h"

namespace engine {

class Material;

struct RenderTexture {
    int width = 0;
    int height = 0;
    unsigned handle = 0;  // the backend's texture; 0 in the null backend
};

class RenderTexturePool {
public:
    virtual ~RenderTexturePool() = default;
    virtual RenderTexture* GetTemporary(int width, int height) = 0;
    virtual void ReleaseTemporary(RenderTexture* texture) = 0;
    // Draws source into destination (scaled to its size), through the material when given.
    virtual void Blit(const RenderTexture& source, RenderTexture& destination, const Material* material) = 0;
};

// The renderer calls OnRenderImage on the enabled effects of the main camera's object.
class ImageEffect : public Component {
public:
    virtual void OnRenderImage(RenderTexturePool& pool, const RenderTexture& source, RenderTexture& destination) = 0;
};

}  // namespace engine
