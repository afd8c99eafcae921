// What the pictures cost at a start on a 1080 x 1920 screen: the field atlas and a backdrop
// rendered from their SVG sources (a first start), and read back from the disk cache (every
// later start). The one-process, truly cold figure comes from `tarvonix art cache`. And what a
// skin costs when it is chosen: its frame alone, and every skin's icon for the menus.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/art_tools.h"
#include "engine/art/art_cache.h"
#include "engine/art/svg_rasterizer.h"

namespace {

engine::AtlasBuilder Field() {
    engine::AtlasBuilder b;
    std::string error;
    if (!app::FieldAtlas(TARVONIX_ASSETS_DIR, 1920, &b, &error)) std::fprintf(stderr, "%s\n", error.c_str());
    return b;
}

engine::AtlasBuilder OneBackdrop() {
    engine::AtlasBuilder b;
    std::string error;
    if (!app::Backdrop(TARVONIX_ASSETS_DIR, "meadow_day", 1920, &b, &error)) std::fprintf(stderr, "%s\n", error.c_str());
    return b;
}

void BM_RenderFieldAtlas(benchmark::State& state) {
    const engine::AtlasBuilder b = Field();
    for (auto _ : state) {
        engine::AtlasPage page;
        benchmark::DoNotOptimize(b.Build(&page, nullptr, static_cast<int>(state.range(0))));
    }
    state.counters["pictures"] = static_cast<double>(b.size());
}
BENCHMARK(BM_RenderFieldAtlas)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderBackdrop(benchmark::State& state) {
    const engine::AtlasBuilder b = OneBackdrop();
    for (auto _ : state) {
        engine::AtlasPage page;
        benchmark::DoNotOptimize(b.Build(&page, nullptr, static_cast<int>(state.range(0))));
    }
}
BENCHMARK(BM_RenderBackdrop)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFromCache(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("tarvonix-art-bench-" + std::to_string(::getpid()));
    const engine::ArtCache cache(dir.string());
    const engine::AtlasBuilder field = Field(), backdrop = OneBackdrop();
    engine::AtlasPage page;
    cache.LoadOrBuild("field", field, &page, 4);
    cache.LoadOrBuild("backdrop", backdrop, &page, 1);
    for (auto _ : state) {
        engine::AtlasPage a, b;
        // The key hashes every source byte: it is part of each warm start's cost.
        benchmark::DoNotOptimize(cache.Load("field", field.Key(), &a));
        benchmark::DoNotOptimize(cache.Load("backdrop", backdrop.Key(), &b));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<std::string> SkinPictures(const char* key) {
    std::ifstream in(std::string(TARVONIX_ASSETS_DIR) + "/art/skins/skins.json");
    std::ostringstream text;
    text << in.rdbuf();
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    std::vector<std::string> files;
    if (doc.is_discarded() || !doc.contains("skins")) return files;
    for (const auto& s : doc["skins"]) files.push_back(s[key].get<std::string>());
    return files;
}

std::string ReadAsset(const std::string& file) {
    std::ifstream in(std::string(TARVONIX_ASSETS_DIR) + "/" + file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One skin's frame at its size on a 1080 x 1920 screen, as it is rendered when the skin is applied.
void BM_RenderSkinFrame(benchmark::State& state) {
    const std::vector<std::string> frames = SkinPictures("frame");
    const auto id = static_cast<std::size_t>(state.range(0));
    if (id >= frames.size()) {
        state.SkipWithError("no such skin");
        return;
    }
    const std::string svg = ReadAsset(frames[id]);
    for (auto _ : state) benchmark::DoNotOptimize(engine::RasterizeSvg(svg, 560, 784));
}
BENCHMARK(BM_RenderSkinFrame)->DenseRange(0, 15)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every skin's icon at the reveal's 280 px, packed into one page for the menus.
void BM_RenderSkinIcons(benchmark::State& state) {
    engine::AtlasBuilder b;
    for (const std::string& file : SkinPictures("icon")) b.AddSvg(file, ReadAsset(file), 280, 280);
    for (auto _ : state) {
        engine::AtlasPage page;
        benchmark::DoNotOptimize(b.Build(&page, nullptr, static_cast<int>(state.range(0))));
    }
    state.counters["pictures"] = static_cast<double>(b.size());
}
BENCHMARK(BM_RenderSkinIcons)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
