/*
 * Picks a random texture and tint for a mesh renderer, and blurs a rendered picture through
 * temporary textures borrowed from a pool. The two classes share no state.
 */
#include "game/effects/random_background.h"

#include <algorithm>

#include "engine/render/material.h"
#include "game/foundation/hash_ids.h"

namespace game {

void RandomBackground::Awake() { renderer = gameObject().GetComponent<MeshRenderer>(); }

void RandomBackground::ChangeBackGround() {
    // Both draws come before the renderer and empty-list checks, so currTextureID is updated even
    // without a renderer.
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

bool SimpleBlur::SettingsKey(std::uint64_t& key) const {
    // Going through uint32_t keeps a negative DownRes from sign-extending over Iterations in the
    // high half; 3 and 2 give 0x0000000300000002.
    key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(Iterations)) << 32 |
          static_cast<std::uint64_t>(static_cast<std::uint32_t>(DownRes));
    key ^= reinterpret_cast<std::uintptr_t>(BlurMaterial) * 0x9e3779b97f4a7c15ull;
    return true;
}

void SimpleBlur::OnRenderImage(RenderTexturePool& pool, const RenderTexture& source, RenderTexture& destination) {
    // A shift past the width of an int is undefined; no picture is smaller than a pixel anyway.
    const int shift = std::clamp(DownRes, 0, 16);
    const int w = source.width >> shift;
    const int h = source.height >> shift;
    RenderTexture* current = pool.GetTemporary(w, h);
    pool.Blit(source, *current, nullptr);
    for (int i = 0; i < Iterations; ++i) {
        // A pass cannot read and write one texture, so each takes a second and returns the one
        // just read; at most two are held at once.
        RenderTexture* next = pool.GetTemporary(w, h);
        pool.Blit(*current, *next, BlurMaterial);
        pool.ReleaseTemporary(current);
        current = next;
    }
    pool.Blit(*current, destination, nullptr);
    pool.ReleaseTemporary(current);
}

}  // namespace game
