// One hour of game time played by the autoplay bot, headless: how much faster than real time it
// runs, how much memory it holds (and whether that stays flat from minute 10 to minute 60), and
// how many heap allocations a frame of steady play makes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/headless/headless.h"
#include "bench/alloc_counter.h"

namespace {

// Resident memory now, from /proc, in MiB.
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_HeadlessHourOfPlay(benchmark::State& state) {
    if (!AllocationCounterInstalled()) {
        state.SkipWithError("the allocation counter is not linked in");
        return;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tarvonix-hour-bench";
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        app::headless::HeadlessOptions options;
        options.dataDir = dir.string();
        options.seed = 7;
        options.autoplay = true;
        options.skill = 0.8f;
        options.seconds = 3600.0;

        double rssAt10 = 0.0, rssAt60 = 0.0, rssPeak = 0.0;
        double nextSample = 0.0;
        std::size_t allocAt10 = 0, allocAt60 = 0;
        std::uint64_t frameAt10 = 0, frameAt60 = 0;
        options.afterFrame = [&](std::uint64_t frame, double seconds) {
            if (seconds >= nextSample) {  // once a game minute
                rssPeak = std::max(rssPeak, ResidentMiB());
                nextSample += 60.0;
            }
            if (frameAt10 == 0 && seconds >= 600.0) {
                frameAt10 = frame;
                allocAt10 = AllocationCount();
                rssAt10 = ResidentMiB();
            }
            if (seconds >= 3600.0 - 1e-6 && frameAt60 == 0) {
                frameAt60 = frame;
                allocAt60 = AllocationCount();
                rssAt60 = ResidentMiB();
            }
        };
        const auto start = std::chrono::steady_clock::now();
        const app::headless::RunResult result = app::headless::Run(options);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result.exitCode != 0) {
            state.SkipWithError(("the run ended with code " + std::to_string(result.exitCode)).c_str());
            return;
        }
        if (frameAt60 == 0) frameAt60 = frameAt10;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["wall_s"] = wall;
        state.counters["times_real_time"] = 3600.0 / wall;
        // The process's peak includes whatever benchmarks ran before; the run's own is sampled.
        state.counters["process_peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
        state.counters["run_peak_rss_MiB"] = rssPeak;
        state.counters["rss_min10_MiB"] = rssAt10;
        state.counters["rss_min60_MiB"] = rssAt60;
        state.counters["allocs_per_frame_min10_to_60"] =
            frameAt60 > frameAt10 ? static_cast<double>(allocAt60 - allocAt10) / static_cast<double>(frameAt60 - frameAt10)
                                  : 0.0;
        state.counters["allocs_min10_to_60"] = static_cast<double>(allocAt60 - allocAt10);
        std::fprintf(stderr, "%s\n", result.summary.c_str());
    }
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_HeadlessHourOfPlay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
