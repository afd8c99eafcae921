// What the game's sounds cost at start: reading every definition and rendering every clip, as
// SoundBank::Load does before the scene is built.
#include <benchmark/benchmark.h>

#include <string>

#include "game/scene/sound_bank.h"
#include "platform/files/files.h"

namespace {

void BM_RenderEverySound(benchmark::State& state) {
    const platform::Resources resources(TARVONIX_ASSETS_DIR);
    double seconds = 0;
    std::size_t clips = 0;
    for (auto _ : state) {
        std::string error;
        auto bank = game::SoundBank::Load(resources, &error);
        if (!bank) {
            state.SkipWithError(error.c_str());
            return;
        }
        clips = bank->entries().size();
        seconds = 0;
        for (const auto& e : bank->entries()) seconds += e.clip->length();
        benchmark::DoNotOptimize(bank);
    }
    state.counters["clips"] = static_cast<double>(clips);
    state.counters["sound_seconds"] = seconds;
}
BENCHMARK(BM_RenderEverySound)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
