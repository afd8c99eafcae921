// The drawing load of the frames our benchmarks time, kept in one place: the reference programs
// beside this file draw exactly this straight on SDL + GL, and the game's own `--bench` draws its
// real play and menu frames and is compared with them, so both must agree on these numbers.
// Also the two measurements every benchmark reports the same way: time since the process started
// and peak resident memory. Plain C++ and POSIX only, so anything may include it.
#pragma once

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace frame_load {

// The picture measured: a phone's portrait screen.
inline constexpr int kWidth = 1080;
inline constexpr int kHeight = 1920;
inline constexpr int kFrames = 600;
inline constexpr int kWarmupFrames = 30;  // first uses of shaders and states cost 10–50 ms here

// A round in play: the world drawn straight to the screen.
inline constexpr int kBackdropTextureWidth = 540;  // one opaque quad over the whole screen
inline constexpr int kBackdropTextureHeight = 960;
inline constexpr int kSprites = 40;         // alpha-blended, in back-to-front order
inline constexpr int kSpriteSize = 256;     // their side on screen and their textures' side
inline constexpr int kSpriteTextures = 8;   // neighbours in depth order differ: one draw per sprite
inline constexpr int kLines = 2;            // the rubber bands: one draw each
inline constexpr int kLineSegments = 16;
inline constexpr float kLineWidth = 12.0f;
inline constexpr int kPlayGlyphs = 40;      // score, pop-ups, stones: one draw from one atlas
inline constexpr int kGlyphWidth = 48;      // on screen, and the cell's size in the atlas
inline constexpr int kGlyphHeight = 64;
inline constexpr int kGlyphAtlasSide = 512;
inline constexpr float kGlyphOutline = 2.0f;  // texels of outline around every glyph

// The main panel over the blurred field: the same world into a full-size target, then the blur,
// then the panel.
inline constexpr int kBlurDownRes = 4;      // the blur works at a quarter of the screen's size
inline constexpr int kBlurIterations = 3;   // each a horizontal and a vertical pass (5 taps)
inline constexpr int kPanelWidth = 960;     // one sliced panel: 9 quads, one draw
inline constexpr int kPanelHeight = 1400;
inline constexpr int kButtons = 6;          // one draw, one texture
inline constexpr int kButtonWidth = 400;
inline constexpr int kButtonHeight = 140;
inline constexpr int kMenuGlyphs = 60;      // one draw

// Milliseconds since the kernel started this process (its start time has a resolution of one
// clock tick, 10 ms on Linux): what a player waits from launch, loading of libraries included.
inline double MillisecondsSinceProcessStart() {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1.0;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return -1.0;
    // Fields after the command name (which may hold spaces) start past the last ')'.
    const char* p = std::strrchr(line, ')');
    if (!p) return -1.0;
    unsigned long long start = 0;
    int field = 2;
    for (const char* token = p + 1; *token && field < 22; ++token) {
        if (*token == ' ') {
            ++field;
            if (field == 22) start = std::strtoull(token + 1, nullptr, 10);
        }
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (now.tv_sec + now.tv_nsec * 1e-9 - static_cast<double>(start) / ticks) * 1000.0;
}

// The process's peak resident memory (VmHWM) in MB; -1 when it cannot be read.
inline double PeakResidentMegabytes() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1.0;
    char line[256];
    double kb = -1.0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtod(line + 6, nullptr);
    }
    std::fclose(f);
    return kb < 0 ? -1.0 : kb / 1024.0;
}

// The median and the 95th percentile of frame times (sorted in place).
struct Summary {
    double median = 0.0;
    double p95 = 0.0;
};
inline Summary Summarize(std::vector<double>& ms) {
    if (ms.empty()) return {};
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * (ms.size() - 1) + 0.5))]; };
    return {at(0.5), at(0.95)};
}

}  // namespace frame_load
