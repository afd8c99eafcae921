// Cost of laying out text as the renderer and the menus do, with the real face: a button's
// label, a long Russian sentence wrapped in a window, and the shrink-to-fit measure of the fit
// test. Each reports what its loop allocates, through operator new and through malloc (so
// HarfBuzz's and FreeType's too), and fails if a text whose glyphs are in the atlas allocates.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/text_layout.h"
#include "engine/text/ui_fonts.h"

namespace {

using engine::TextAlign;
using engine::TextVerticalAlign;

const char* const LABEL = "Режимы игры";
const char* const SENTENCE =
    "С твоего согласия наши партнёры смогут показывать тебе рекламу с учётом твоих интересов.";

engine::UiFonts* Fonts(benchmark::State& state) {
    static engine::UiFonts fonts;
    static std::string error;
    static const bool loaded = fonts.Load("", "", &error);
    if (!loaded) state.SkipWithError(error.c_str());
    return loaded ? &fonts : nullptr;
}

class Allocations {
public:
    explicit Allocations(benchmark::State& state)
        : state_(state), news_(AllocationCount()), mallocs_(MallocCount()) {}
    ~Allocations() {
        const double iterations = static_cast<double>(state_.iterations());
        const double news = static_cast<double>(AllocationCount() - news_);
        const double mallocs = static_cast<double>(MallocCount() - mallocs_);
        state_.counters["allocs_per_iter"] = iterations > 0 ? news / iterations : 0.0;
        state_.counters["mallocs_per_iter"] = iterations > 0 ? mallocs / iterations : 0.0;
        if (news > 0 || mallocs > 0) state_.SkipWithError("laying out a text already in the atlas allocated");
    }

private:
    benchmark::State& state_;
    std::size_t news_, mallocs_;
};

bool CounterReady(benchmark::State& state) {
    if (AllocationCounterInstalled() && MallocCounterInstalled()) return true;
    state.SkipWithError("the allocation counters of bench/alloc_counter.cpp are not in use");
    return false;
}

// One layout per iteration into the text's own buffer, after a first one that fills the atlas.
void RunLayout(benchmark::State& state, const char* text, const engine::TextStyle& style, const engine::TextRect& box) {
    engine::GlyphAtlas atlas;
    engine::TextLayout layout(&atlas);
    std::vector<engine::GlyphQuad> quads(256);
    const engine::TextLayoutResult first = layout.Layout(text, style, box, quads);
    const std::uint64_t rasterized = atlas.stats().rasterized;
    engine::TextLayoutResult last;
    {
        Allocations allocations(state);
        for (auto _ : state) {
            last = layout.Layout(text, style, box, quads);
            benchmark::DoNotOptimize(quads.data());
        }
    }
    if (last.quadCount != first.quadCount || last.quadCount == 0 || atlas.stats().rasterized != rasterized)
        state.SkipWithError("the layout changed between iterations");
    state.counters["quads"] = last.quadCount;
    state.counters["lines"] = last.lines;
    state.counters["size"] = last.size;
}

void BM_LayoutButtonLabel(benchmark::State& state) {
    if (!CounterReady(state)) return;
    engine::UiFonts* fonts = Fonts(state);
    if (!fonts) return;
    // A 1080-wide canvas shown 608 pixels wide, as a 9:16 window on a 1080p display.
    RunLayout(state, LABEL,
              {.font = fonts->bold.get(), .size = 72, .minSize = 40, .align = TextAlign::Center,
               .verticalAlign = TextVerticalAlign::Middle, .language = "ru", .outline = state.range(0) ? 4.0f : 0.0f,
               .rasterScale = 608.0f / 1080.0f},
              {{240, 900}, {840, 1020}});
}
BENCHMARK(BM_LayoutButtonLabel)->ArgName("outline")->Arg(0)->Arg(1);

void BM_LayoutLongRussianSentence(benchmark::State& state) {
    if (!CounterReady(state)) return;
    engine::UiFonts* fonts = Fonts(state);
    if (!fonts) return;
    RunLayout(state, SENTENCE,
              {.font = fonts->regular.get(), .size = 48, .align = TextAlign::Center, .rasterScale = 608.0f / 1080.0f},
              {{90, 600}, {990, 1300}});
}
BENCHMARK(BM_LayoutLongRussianSentence);

// The fit test's call: shrink the sentence from 64 to fit a small window, measuring only.
void BM_MeasureShrinkToFit(benchmark::State& state) {
    if (!CounterReady(state)) return;
    engine::UiFonts* fonts = Fonts(state);
    if (!fonts) return;
    engine::TextLayout layout;
    const engine::TextStyle style{.font = fonts->regular.get(), .size = 64, .minSize = 24};
    const engine::TextRect box{{0, 0}, {700, 260}};
    engine::TextLayoutResult result = layout.Measure(SENTENCE, style, box);
    {
        Allocations allocations(state);
        for (auto _ : state) {
            result = layout.Measure(SENTENCE, style, box);
            benchmark::DoNotOptimize(result);
        }
    }
    if (!result.fits) state.SkipWithError("the sentence did not fit");
    state.counters["size"] = result.size;
    state.counters["lines"] = result.lines;
}
BENCHMARK(BM_MeasureShrinkToFit);

}  // namespace
