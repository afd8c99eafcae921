#include "game/effects/random_background.h"

#include "engine/render/material.h"
#include "game/foundation/hash_ids.h"

namespace game {

void RandomBackground::Awake() { renderer = gameObject().GetComponent<MeshRenderer>(); }

void RandomBackground::ChangeBackGround() {
    const int picture = Random::Range(0, static_cast<int>(textures.size()));
    const int tint = Random::Range(0, static_cast<int>(tintColors.size()));
    currTextureID = picture;
    if (!renderer) return;
    if (!textures.empty()) renderer->material.mainTexture = textures[picture];
    if (!tintColors.empty()) {
        currColor = tintColors[tint];
        renderer->material.SetColor(hash->tintColor, currColor);
    }
}

void SimpleBlur::OnRenderImage(RenderTexturePool& pool, const RenderTexture& source, RenderTexture& destination) {
    const int w = source.width >> DownRes;
    const int h = source.height >> DownRes;
    RenderTexture* current = pool.GetTemporary(w, h);
    pool.Blit(source, *current, nullptr);
    for (int i = 0; i < Iterations; ++i) {
        RenderTexture* next = pool.GetTemporary(w, h);
        pool.Blit(*current, *next, BlurMaterial);
        pool.ReleaseTemporary(current);
        current = next;
    }
    pool.Blit(*current, destination, nullptr);
    pool.ReleaseTemporary(current);
}

}  // namespace game
