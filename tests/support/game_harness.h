// The real game scene, headless, driven frame by frame through a player's inputs: presses,
// pulls and button taps. Records every bus publish in order.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/input/input_system.h"
#include "engine/render/camera.h"
#include "engine/render/null_render_device.h"
#include "game/foundation/event_manager.h"
#include "game/scene/game_scene.h"
#include "tests/support/test_platform.h"

namespace test_support {

class EventRecorder final : public game::EventObserver {
public:
    EventRecorder() : session_(ActiveSession()) { session_.SetObserver<game::EventObserver>(this); }
    ~EventRecorder() override { session_.SetObserver<game::EventObserver>(nullptr); }
    void OnPublish(int id) override { ids.push_back(id); }
    int Count(int id) const;
    std::vector<int> ids;

private:
    engine::Session& session_;
};

class GameHarness {
public:
    static constexpr float kDt = 1.0f / 60.0f;
    static constexpr int kTapPointer = 1;  // the touch that taps buttons

    // A launch on the given platform; `firstStart` false writes "first_start" before it, so the
    // game opens on the main panel instead of the tutorial. Unless the store holds "consent", it
    // is stored as given (1), so the consent window stays away.
    explicit GameHarness(TestPlatform& platform, bool firstStart = false);
    ~GameHarness();

    const game::GameSceneRefs& refs() const { return game_->refs(); }
    game::GameScene& gameScene() { return *game_; }
    engine::Scene& scene() { return platform_.scene(); }
    const engine::Scene& scene() const { return platform_.scene(); }
    // The drawing device the scene renders through.
    engine::NullRenderDevice& device() { return device_; }

    void Frames(int n);
    // Heap allocations made inside the scene's frames (not between them, where a test aims)
    // since the harness was made or last reset.
    std::size_t tickAllocations() const { return tickAllocations_; }
    void ResetTickAllocations() { tickAllocations_ = 0; }
    // Told after every frame how many allocations that frame made.
    std::function<void(std::size_t allocations)> afterFrame;
    void Seconds(float s) { Frames(static_cast<int>(s / kDt + 0.5f)); }

    // The pouch's place on the screen.
    glm::vec2 PouchOnScreen() const;
    // Press on the pouch, drag by (dx, dy) pixels over `seconds` (at least one drag frame unless
    // seconds is 0: then the release comes in the press's frame), release.
    void Pull(glm::vec2 delta, float seconds = 0.2f);
    // Taps the centre of the button with this object name, as a finger does (a touch down and up,
    // applied by the next frame's input phase), and runs that frame; false when no such button is
    // up and interactable, or the tap did not reach it.
    bool Click(std::string_view name);
    // From the main panel: play a round in the current mode.
    void Play();

    glm::vec2 ScreenOf(glm::vec3 world) const;
    // A pull that sends a stone to this world point (found by trying, as a player would).
    glm::vec2 AimAt(glm::vec3 world) const;

private:
    TestPlatform& platform_;
    engine::NullRenderDevice device_;
    std::unique_ptr<game::GameScene> game_;
    std::size_t tickAllocations_ = 0;
};

}  // namespace test_support
