// What the flight and hit scenarios share: recorders of shots and sounds, a target put up on
// the field the way the spawner puts one up, and a look at a pool's active clones.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/physics/collider.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/constants.h"
#include "game/foundation/game_trace.h"
#include "game/foundation/objects_pooler.h"
#include "game/round/target.h"
#include "game/scene/game_scene.h"
#include "game/targets/target_animation.h"
#include "game/targets/target_spawner.h"
#include "tests/support/test_platform.h"

namespace flight {

// The shots the slingshot reports while it is alive; the rest of the trace is not needed here.
class ShotRecorder final : public game::GameTraceSink {
public:
    struct Launch {
        glm::vec3 impulse;
        float drag;
    };
    ShotRecorder() : session_(test_support::ActiveSession()) { session_.SetObserver<game::GameTraceSink>(this); }
    ~ShotRecorder() override { session_.SetObserver<game::GameTraceSink>(nullptr); }
    ShotRecorder(const ShotRecorder&) = delete;
    ShotRecorder& operator=(const ShotRecorder&) = delete;

    void Shot(glm::vec3 impulse, float drag) override { shots.push_back({impulse, drag}); }
    void Score(int, int) override {}
    void Popup(std::string_view, glm::vec4) override {}
    void Stones(int) override {}
    void Stars(int) override {}
    void TimerText(std::string_view) override {}
    void RoundStart(int) override {}
    void RoundResult(int, int) override {}
    void RoundStop(int, int) override {}
    void Spawning(bool) override {}
    void TargetCreated(std::string_view, std::string_view, int, bool, glm::vec2, glm::vec2) override {}
    void BonusPlaced(std::string_view, glm::vec2) override {}
    void Panel(std::string_view, bool) override {}
    void File(std::string_view) override {}

    std::vector<Launch> shots;

private:
    engine::Session& session_;
};

// The names of the SoundFX operations called while it is alive, in order.
class SoundLog final : public game::SoundObserver {
public:
    SoundLog() : session_(test_support::ActiveSession()) { session_.SetObserver<game::SoundObserver>(this); }
    ~SoundLog() override { session_.SetObserver<game::SoundObserver>(nullptr); }
    SoundLog(const SoundLog&) = delete;
    SoundLog& operator=(const SoundLog&) = delete;

    void OnSound(std::string_view op) override { ops.emplace_back(op); }
    int Count(std::string_view op) const {
        int n = 0;
        for (const auto& o : ops) n += o == op ? 1 : 0;
        return n;
    }
    std::vector<std::string> ops;

private:
    engine::Session& session_;
};

inline int ActiveCount(const game::ObjectsPooler& pool) {
    int n = 0;
    for (const engine::GameObject* o : pool.pooledObjects) n += o->activeSelf() ? 1 : 0;
    return n;
}

// Takes a free target from the pool and puts it up at a point of the field, standing, as the
// spawner does for a target that glides in and stands (here with an approach of length zero, so
// that a clone used before does not carry its earlier motion over): the star first, then the
// motion, activation, the collider of its shape and its shadow.
inline engine::GameObject& StandTarget(const game::GameSceneRefs& refs, glm::vec2 at, bool star = false,
                                       game::Target::TargetShape shape = game::Target::TargetShape::Square) {
    const game::TargetSpawner& spawner = *refs.spawner;
    engine::GameObject& object = *refs.targetPool->GetPooledObject();
    auto& target = *object.GetComponent<game::Target>();
    target.SetBonus(star);
    auto& motion = *object.GetComponent<game::TargetAnimation>();
    const glm::vec3 p(at, spawner.z);
    motion.startPoint = p;
    motion.targetPoint = p;
    object.transform().localPosition = p;
    motion.StartMoving(game::TargetAnimation::MoveType::NONE, spawner.minX, spawner.maxX, spawner.minY,
                       spawner.maxY, game::Constants::TARGET_MOVE_SPEED);
    object.SetActive(true);
    const bool square = shape == game::Target::TargetShape::Square;
    target.boxCollider->SetEnabled(square);
    target.capsuleCollider->SetEnabled(!square);
    target.SetShadow(shape);
    return object;
}

}  // namespace flight
