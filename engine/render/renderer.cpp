#include "engine/render/renderer.h"

#include <algorithm>
#include <new>

#include "engine/render/camera.h"
#include "engine/render/screen.h"

namespace engine {

Renderer::Renderer(Scene& scene) : scene_(&scene), sceneSerial_(scene.serial()) {
    registered_ = scene.RegisterSystem<Renderer>(*this);
}

Renderer::~Renderer() {
    if (registered_ && Scene::IsLive(scene_, sceneSerial_)) scene_->RemoveSystem(*this);
}

Renderer* Renderer::Of(const Scene& scene) { return scene.GetSystem<Renderer>(); }

void Renderer::ApplyImageEffects(Scene& scene, RenderTexturePool& pool, RenderTexture& frame) {
    (void)scene;
    Camera* camera = Camera::main();
    if (!camera) return;
    for (auto& c : camera->gameObject().components()) {
        auto* effect = dynamic_cast<ImageEffect*>(c.get());
        if (effect && effect->isActiveAndEnabled()) effect->OnRenderImage(pool, frame, frame);
    }
}

void NullRenderer::Render(Scene& scene) {
    RenderTexture frame{Screen::width, Screen::height, 0};
    ApplyImageEffects(scene, *this, frame);
    ++framesRendered;
}

bool NullRenderer::ReadPixelsRGB(std::vector<std::uint8_t>& out, int& width, int& height) {
    width = Screen::width;
    height = Screen::height;
    // A picture too large for memory is no picture: the caller goes on without it.
    try {
        out.assign(static_cast<std::size_t>(width) * height * 3, 0);
    } catch (const std::bad_alloc&) {
        out.clear();
        out.shrink_to_fit();
        return false;
    }
    return true;
}

RenderTexture* NullRenderer::GetTemporary(int width, int height) {
    for (int i = 0; i < kPool; ++i) {
        if (used_[i]) continue;
        used_[i] = true;
        textures_[i] = RenderTexture{width, height, 0};
        ++temporariesInUse;
        peakTemporaries = std::max(peakTemporaries, temporariesInUse);
        lastTemporaryWidth = width;
        lastTemporaryHeight = height;
        return &textures_[i];
    }
    return &textures_[kPool - 1];
}

void NullRenderer::ReleaseTemporary(RenderTexture* texture) {
    const int i = static_cast<int>(texture - textures_);
    if (i >= 0 && i < kPool && used_[i]) {
        used_[i] = false;
        --temporariesInUse;
    }
}

}  // namespace engine
