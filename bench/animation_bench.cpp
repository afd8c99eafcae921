// What the animation data costs: reading and checking every clip and controller of the game at
// start, and a frame of the game's animators playing them, which must allocate nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/animation/animation_library.h"
#include "engine/animation/animator.h"
#include "engine/core/name_ids.h"
#include "engine/core/scene.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/widgets.h"
#include "platform/files/files.h"

namespace {

namespace fs = std::filesystem;

// Times the two costs of the animation data with Google Benchmark. Both measurements start from
// Pictures, which lists the SVG files without rendering them, and give its Find to an
// AnimationLibrary as the way from an image path to a sprite. The first loads the files named by
// Stems into a new library on each pass. The second hangs controllers from one library on
// animators in a scene, lets it settle for a few ticks, then counts allocations while it ticks on.
// A library failure turns either result into an error.
std::vector<std::string> Stems(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    // directory_iterator promises no order, so sorting makes each run load the files in the same
    // sequence.
    std::sort(names.begin(), names.end());
    return names;
}

// Every picture under assets/art, as the scene would hand them out.
struct Pictures {
    Pictures() {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(TARVONIX_ASSETS_DIR) / "art"))
            if (entry.path().extension() == ".svg") {
                // The path stays relative to the assets folder, such as art/a/b.svg, because Find
                // compares it whole with the path the library asks for. The texture goes in first
                // so that the sprite can take its address.
                textures.push_back({fs::relative(entry.path(), TARVONIX_ASSETS_DIR).string(), 1, 1});
                sprites.push_back({entry.path().stem().string(), &textures.back(), {1.6f, 1.6f}});
            }
    }
    const engine::Sprite* Find(std::string_view image) const {
        for (const engine::Sprite& s : sprites)
            if (s.texture->path == image) return &s;
        return nullptr;
    }
    std::deque<engine::Texture> textures;  // stable addresses: the sprites point at them
    std::deque<engine::Sprite> sprites;
};

void BM_ReadEveryAnimationFile(benchmark::State& state) {
    const fs::path root = fs::path(TARVONIX_ASSETS_DIR) / "animation";
    const std::vector<std::string> clips = Stems(root / "clips");
    const std::vector<std::string> controllers = Stems(root / "controllers");
    const Pictures pictures;
    const platform::Resources resources(TARVONIX_ASSETS_DIR);
    for (auto _ : state) {
        // Made inside the loop, so that each iteration starts with a library that has loaded
        // nothing.
        engine::AnimationLibrary library(&resources, [&](std::string_view p) { return pictures.Find(p); });
        for (const std::string& c : controllers) library.Controller(c);
        for (const std::string& c : clips) library.Clip(c);
        if (!library.failures().empty()) state.SkipWithError(library.failures().front().c_str());
        benchmark::DoNotOptimize(library);
    }
    state.counters["files"] = static_cast<double>(clips.size() + controllers.size());
}
BENCHMARK(BM_ReadEveryAnimationFile)->Unit(benchmark::kMillisecond);

// Sixteen targets, each showing its monster, a bunny and four effects of each kind, as busy as
// the field ever is; each iteration is one frame of game time.
void BM_AFrameOfTheGamesAnimators(benchmark::State& state) {
    if (!AllocationCounterInstalled()) {
        state.SkipWithError("the allocation counter of bench/alloc_counter.cpp is not in use");
        return;
    }
    const Pictures pictures;
    const platform::Resources resources(TARVONIX_ASSETS_DIR);
    // Declared before the scene and so destroyed after it: the animators keep pointers to what
    // Controller returned.
    engine::AnimationLibrary library(&resources, [&](std::string_view p) { return pictures.Find(p); });
    engine::Scene scene;
    std::vector<engine::Animator*> targets;
    {
        engine::Scene::Construction build(scene);
        auto animated = [&](const char* name, const char* controller, const char* child) -> engine::Animator& {
            engine::GameObject& o = scene.CreateObject(name);
            // With a child name the renderer goes on the child while the animator stays on the
            // parent; with null both sit on one object.
            engine::GameObject& drawn = child ? scene.CreateObject(child, &o.transform()) : o;
            drawn.AddComponent<engine::SpriteRenderer>();
            auto& anim = o.AddComponent<engine::Animator>();
            anim.controller = &library.Controller(controller);
            return anim;
        };
        for (int i = 0; i < 16; ++i) targets.push_back(&animated("Target", "target", "Look"));
        animated("Bunny", "bunny", nullptr);
        for (const char* effect : {"hit", "hit_fx", "bulls_eye", "bonus_fx", "miss"})
            for (int i = 0; i < 4; ++i) animated(effect, effect, nullptr);
        for (const char* ui : {"main_panel", "stone_icon", "timer", "stars_counter", "reward_star"}) {
            engine::GameObject& o = scene.CreateObject(ui);
            o.AddComponent<engine::Image>();
            o.AddComponent<engine::Animator>().controller = &library.Controller(ui);
        }
    }
    if (!library.failures().empty()) {
        state.SkipWithError(library.failures().front().c_str());
        return;
    }
    // Target 0 gets TargetMonster1 and target 15 gets TargetMonster16, so no two are sent the same
    // trigger.
    for (int i = 0; i < 16; ++i) targets[static_cast<std::size_t>(i)]->SetTrigger(engine::AnimationHash("TargetMonster" + std::to_string(i + 1)));
    for (int i = 0; i < 10; ++i) scene.Tick(1.0f / 60.0f);  // started, every state bound
    // Read after the warm-up ticks, so that what is allocated once at the start stays out of the
    // figure.
    const std::size_t before = AllocationCount();
    for (auto _ : state) scene.Tick(1.0f / 60.0f);
    // A fraction shows rare allocations too: 3 in 1000 frames read 0.003. The max keeps the
    // divisor above zero.
    state.counters["allocs_per_frame"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    // Written out by hand, 42 in all; it must follow the loops above when they change.
    state.counters["animators"] = 16 + 1 + 20 + 5;
}
BENCHMARK(BM_AFrameOfTheGamesAnimators)->Unit(benchmark::kMicrosecond);

}  // namespace
