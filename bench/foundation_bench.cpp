// Cost of the game's two busiest foundation calls in play, a bus publish and a pool request,
// and proof that neither allocates: each reports the allocations of its loop per iteration.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/alloc_counter.h"
#include "engine/core/application.h"
#include "engine/core/scene.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/objects_pooler.h"

namespace {

using engine::GameObject;
using engine::Scene;

// Reports the loop's allocations per iteration, or fails the benchmark when nothing counts them.
class AllocationsPerIteration {
public:
    explicit AllocationsPerIteration(benchmark::State& state) : state_(state), before_(AllocationCount()) {}
    ~AllocationsPerIteration() {
        const double iterations = static_cast<double>(state_.iterations());
        state_.counters["allocs_per_iter"] =
            iterations > 0 ? static_cast<double>(AllocationCount() - before_) / iterations : 0.0;
    }

private:
    benchmark::State& state_;
    std::size_t before_;
};

bool CounterReady(benchmark::State& state) {
    if (AllocationCounterInstalled()) return true;
    state.SkipWithError("the allocation counter of bench/alloc_counter.cpp is not in use: another bench file "
                        "replaces operator new");
    return false;
}

struct Ear {
    void Heard() { ++heard; }
    std::uint64_t heard = 0;
};

void BM_TriggerEventThreeListeners(benchmark::State& state) {
    if (!CounterReady(state)) return;
    Scene scene;
    engine::Application::SetActiveScene(&scene);
    scene.CreateObject("EventManager").AddComponent<game::EventManager>();
    Ear ears[3];
    for (Ear& ear : ears)
        game::EventManager::StartListening(game::Constants::EVENT_TARGET_HIT, game::Listener::Of<&Ear::Heard>(&ear));
    game::EventManager::TriggerEvent(game::Constants::EVENT_TARGET_HIT);  // the first publish finds the bus
    {
        AllocationsPerIteration allocations(state);
        for (auto _ : state) {
            game::EventManager::TriggerEvent(game::Constants::EVENT_TARGET_HIT);
            benchmark::ClobberMemory();
        }
    }
    if (ears[2].heard != static_cast<std::uint64_t>(state.iterations()) + 1)
        state.SkipWithError("a listener missed a publish");
    engine::Application::SetActiveScene(nullptr);
}
BENCHMARK(BM_TriggerEventThreeListeners);

// A stone's hooks, so that taking and returning one costs what it costs in play.
class Stone : public engine::Component {
public:
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
    std::uint64_t enables = 0;
    std::uint64_t disables = 0;
};

// Argument: how many clones are out (active) already, so the request walks past them.
void BM_PoolRequestOfTen(benchmark::State& state) {
    if (!CounterReady(state)) return;
    Scene scene;
    auto& pool = scene.CreateObject("StonesPool").AddComponent<game::ObjectsPooler>();
    pool.pooledAmount = 10;
    pool.willGrow = true;
    pool.pooledObject = [](Scene& s, engine::Transform* parent) -> GameObject& {
        GameObject& stone = s.CreateObject("Stone", parent);
        stone.AddComponent<Stone>();
        return stone;
    };
    pool.Init("Projectile");
    const auto busy = static_cast<std::size_t>(state.range(0));
    for (std::size_t i = 0; i < busy; ++i) pool.pooledObjects[i]->SetActive(true);
    GameObject* expected = pool.pooledObjects[busy];
    bool sameClone = true;
    {
        AllocationsPerIteration allocations(state);
        for (auto _ : state) {
            GameObject* stone = pool.GetPooledObject();
            sameClone = sameClone && stone == expected;
            stone->SetActive(true);
            benchmark::DoNotOptimize(stone);
            stone->SetActive(false);  // returned, as the previous user does before the next request
        }
    }
    if (!sameClone || pool.pooledObjects.size() != 10) state.SkipWithError("the pool handed out the wrong clone");
}
BENCHMARK(BM_PoolRequestOfTen)->Arg(0)->Arg(9);

}  // namespace
