/*
 * Dresses the slingshot in the current skin. SetSkin colours the bands, then starts LoadTexture,
 * which takes the three pictures from loaded_ or loads them over several frames, and hands them to
 * Apply. GM is set in Awake and must be there before SetSkin runs.
 */
#include "game/stars_skins/skinner.h"

#include <cstdio>

#include "engine/assets/asset_request.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/hash_ids.h"
#include "platform/log/log.h"

namespace game {

// Id 3 gives "SkinTextures/slignshot_diffuse3". LoadTexture uses this name in its warnings; the
// files it opens are those listed in pictures[id].
std::string Skinner::TexturePath(std::int32_t id) {
    return std::string(TEXTURE_PATH) + std::string(TEXTURE) + std::to_string(id);
}

void Skinner::Awake() { GM = GameManager::Instance(); }

void Skinner::SetSkin() {
    const std::int32_t id = GM->currSkinID;
    if (rubberMaterial && hash) {
        if (id >= 0 && static_cast<std::size_t>(id) < rubberColors.size())
            rubberMaterial->SetColor(hash->color, rubberColors[static_cast<std::size_t>(id)]);
        else
            platform::Log::Error("Skin " + std::to_string(id) + " has no rubber colour: the bands keep theirs");
    }
    StartSequence(LoadTexture());
}

void Skinner::Apply(const Texture* frame, const Texture* fork, const Texture* pouch) {
    if (slingshotMaterial) slingshotMaterial->mainTexture = frame;
    if (forkSprite) forkSprite->texture = fork;
    if (pouchSprite) pouchSprite->texture = pouch;
}

Sequence Skinner::LoadTexture() {
    const std::int32_t id = GM->currSkinID;
    const std::string resource = TexturePath(id);
    // Every failure ends here, so the three parts fall back together.
    auto keepDefault = [this, &resource](const std::string& why) {
        platform::Log::Warning("Cannot load " + resource + " (" + why + "): the slingshot keeps skin 0's look");
        Apply(defaultFrame, defaultFork, defaultPouch);
    };
    // A skin loaded before is applied again without a request or a wait.
    if (auto it = loaded_.find(id); it != loaded_.end()) {
        Apply(&it->second->frame, &it->second->fork, &it->second->pouch);
        co_return;
    }
    if (!cache || id < 0 || static_cast<std::size_t>(id) >= pictures.size()) {
        keepDefault("no such resource");
        co_return;
    }
    const SkinPictures& p = pictures[static_cast<std::size_t>(id)];
    const bool settled = Application::HasServices() && Application::services().settledLoads;
    auto frame = LoadAsync<Texture>(*cache, p.frame, settled);
    auto fork = LoadAsync<Texture>(*cache, p.fork, settled);
    auto pouch = LoadAsync<Texture>(*cache, p.pouch, settled);
    for (;;) {
        // Each is asked every frame, so that they settle together.
        const bool frameDone = frame->isDone(), forkDone = fork->isDone(), pouchDone = pouch->isDone();
        if (frameDone && forkDone && pouchDone) break;
        // Only the frame's progress is logged, although the loop waits for all three: 0.5 reads
        // "Loading: 50 %".
        std::snprintf(progress_, sizeof progress_, "Loading: %g %%", static_cast<double>(frame->progress()) * 100.0);
        platform::Log::Info(progress_);
        co_await NextFrame();
    }
    // One missing picture rejects the whole set, so a slingshot never mixes the parts of two
    // skins.
    for (const auto* r : {frame.get(), fork.get(), pouch.get()}) {
        if (!r->asset()) {
            keepDefault(r->path() + ": " + r->error());
            co_return;
        }
    }
    // A second load of the same skin keeps the first one's pictures: the renderer knows those.
    auto [it, inserted] = loaded_.try_emplace(id, nullptr);
    // Loaded lives on the heap and is not replaced once stored, so the texture addresses given to
    // the material and sprites hold as long as this component.
    if (inserted) it->second = std::make_unique<Loaded>(Loaded{frame->Take(), fork->Take(), pouch->Take()});
    Apply(&it->second->frame, &it->second->fork, &it->second->pouch);
}

}  // namespace game
