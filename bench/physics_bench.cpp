// Cost of one physics step in a round in play, and proof that a step allocates nothing (counted
// by the replacement operator new of bench/alloc_counter.cpp).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/alloc_counter.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace {

using namespace engine;

class EnterCounter : public Component {
public:
    explicit EnterCounter(std::uint64_t& count) : count_(count) {}
    void OnTriggerEnter(Collider&) override { ++count_; }

private:
    std::uint64_t& count_;
};

BoxCollider& TriggerBox(GameObject& o, glm::vec3 size) {
    auto& box = o.AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = true;
    return box;
}

// A round at its busiest: three stones in flight towards the target's centre, the bonus and the
// miss zone; each is thrown again from the pouch once it has landed or passed the target.
struct Round {
    static constexpr int STONES = 3;
    static constexpr glm::vec3 POUCH{0.0f, 1.0f, 0.0f};
    const glm::vec3 throws[STONES] = {{0.0f, 7.64f, 30.0f}, {6.25f, 12.5f, 25.0f}, {-3.0f, 2.0f, 12.0f}};

    Scene scene;
    PhysicsWorld world{scene};
    std::uint64_t enters = 0;
    Rigidbody* stones[STONES] = {};

    Round() {
        Scene::Construction block(scene);
        for (int i = 0; i < STONES; ++i) {
            GameObject& stone = scene.CreateObject("stone");
            stones[i] = &stone.AddComponent<Rigidbody>();
            stone.AddComponent<SphereCollider>().radius = 0.15f;
            stone.AddComponent<EnterCounter>(enters);
        }
        GameObject& target = scene.CreateObject("target");
        target.transform().localPosition = {0.0f, 3.0f, 10.0f};
        target.AddComponent<Rigidbody>().isKinematic = true;
        TriggerBox(target, {1.2f, 1.2f, 0.2f});
        auto& stand = target.AddComponent<CapsuleCollider>();
        stand.isTrigger = true;
        stand.radius = 0.1f;
        stand.height = 2.0f;
        stand.center = {0.0f, -1.4f, 0.0f};
        target.AddComponent<EnterCounter>(enters);
        GameObject& centre = scene.CreateObject("centre", &target.transform());
        TriggerBox(centre, {0.3f, 0.3f, 0.4f});
        centre.AddComponent<EnterCounter>(enters);

        GameObject& bonus = scene.CreateObject("bonus");
        bonus.transform().localPosition = {2.0f, 4.5f, 8.0f};
        TriggerBox(bonus, {0.6f, 0.6f, 0.6f});
        bonus.AddComponent<EnterCounter>(enters);

        GameObject& miss = scene.CreateObject("miss zone");
        miss.transform().localPosition = {0.0f, -1.0f, 10.0f};
        TriggerBox(miss, {40.0f, 0.5f, 40.0f});
        miss.AddComponent<EnterCounter>(enters);

        for (int i = 0; i < STONES; ++i) Throw(i, 0.1f * i);
    }

    // Puts the stone where it would be `flown` seconds after leaving the pouch.
    void Throw(int i, float flown) {
        const glm::vec3 v = throws[i] + world.gravity * flown;
        stones[i]->transform().SetPosition(POUCH + throws[i] * flown + 0.5f * world.gravity * flown * flown);
        stones[i]->velocity = v;
    }

    void Step() {
        world.Step(0.02f);
        for (int i = 0; i < STONES; ++i) {
            const glm::vec3 p = stones[i]->transform().position();
            if (p.y < -2.0f || p.z > 14.0f) Throw(i, 0.0f);
        }
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    if (!AllocationCounterInstalled()) {
        state.SkipWithError("the allocation counter of bench/alloc_counter.cpp is not in use");
        return;
    }
    Round round;
    for (int i = 0; i < 500; ++i) round.Step();  // several throws each: every table has its size
    const std::uint64_t entersBefore = round.enters;
    const std::size_t allocationsBefore = AllocationCount();
    for (auto _ : state) {
        round.Step();
        benchmark::ClobberMemory();
    }
    const double steps = static_cast<double>(state.iterations());
    state.counters["allocations_per_step"] = static_cast<double>(AllocationCount() - allocationsBefore) / steps;
    state.counters["enters_per_step"] = static_cast<double>(round.enters - entersBefore) / steps;
}
BENCHMARK(BM_PhysicsStep);

}  // namespace
