/*
 * Builds atlas pages from groups of SVG sources and hands out each picture as a view into its
 * page. BuildAll does the slow work into a separate Built value; Rescale moves that into the
 * members only when every group succeeded, and Build is a Rescale that starts from no pages. The
 * views from Find hold pointers to the page textures, so a rescale refills those textures in place
 * and raises a shared generation number that marks pages and views as changed.
 */
#include "engine/assets/picture_atlases.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/art/svg_rasterizer.h"
#include "engine/assets/standard_loaders.h"
#include "platform/files/files.h"
#include "platform/log/log.h"

namespace engine {

namespace {

// Rounds to the nearest pixel but never below one, so a tiny picture still gets a cell: 100 at
// 0.5625 gives 56, and 0.3 at 1.0 gives 1.
int Scaled(double nominal, double scale) { return std::max(1, static_cast<int>(std::lround(nominal * scale))); }

}  // namespace

bool PictureAtlases::BuildAll(double scale, Built& out, std::string* error, bool logNow) {
    using Clock = std::chrono::steady_clock;
    for (const PictureGroup& group : groups_) {
        const auto started = Clock::now();
        AtlasBuilder builder;
        // Runs parallel to group.paths: every path adds one size or ends the build, so the same
        // index serves both below.
        std::vector<glm::vec2> nominals;
        for (const std::string& path : group.paths) {
            std::optional<std::string> svg = resources_.LoadText(path);
            if (!svg) {
                *error = "The picture " + path + " is missing or unreadable.";
                return false;
            }
            // The root's own width and height, read without librsvg (a start reads every source);
            // librsvg's reading only where the root gives no plain pixels.
            SvgSize nominal;
            std::string why;
            int w = 0, h = 0;
            if (ReadSvgSize(*svg, w, h, why)) {
                nominal = {static_cast<double>(w), static_cast<double>(h)};
            } else if (!SvgIntrinsicSize(*svg, &nominal, &why) || nominal.width <= 0.0 || nominal.height <= 0.0) {
                *error = "The picture " + path + " is not a drawable SVG (" + why + ").";
                return false;
            }
            nominals.emplace_back(static_cast<float>(nominal.width), static_cast<float>(nominal.height));
            builder.AddSvg(path, std::move(*svg), Scaled(nominal.width, scale), Scaled(nominal.height, scale));
        }
        AtlasPage page;
        ArtCache::Outcome outcome;
        const bool built = cache_.LoadOrBuild(group.slot, builder, &page, threads_, &outcome, logNow);
        // Taken over before the result is looked at, so a failed build's lines also wait for
        // FlushLog.
        for (auto& line : outcome.log) pendingLog_.push_back(std::move(line));
        if (!built) {
            *error = "The pictures of " + group.slot + " do not fit one page at this window's size.";
            return false;
        }
        // The page is appended only at the end of this pass, so the current count is the index it
        // will get.
        const std::size_t index = out.pages.size();
        for (std::size_t i = 0; i < group.paths.size(); ++i) {
            const AtlasEntry* e = page.Find(group.paths[i]);
            if (!e) continue;
            Entry entry{.path = group.paths[i], .page = index, .size = {e->width, e->height}, .nominal = nominals[i]};
            page.Uv(*e, &entry.uv.x, &entry.uv.y, &entry.uv.z, &entry.uv.w);
            out.entries.push_back(std::move(entry));
        }
        out.reports.push_back({.slot = group.slot,
                               .pictures = static_cast<int>(group.paths.size()),
                               .size = {page.image.width, page.image.height},
                               .fromCache = outcome.fromCache,
                               .milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - started).count()});
        out.pages.push_back(std::move(page));
    }
    // Find searches by halves and depends on this order across the pictures of all groups.
    std::sort(out.entries.begin(), out.entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
    return true;
}

bool PictureAtlases::Build(std::span<const PictureGroup> groups, double scale, std::string* error, bool logNow) {
    // The groups are copied because later rescales draw from them after the caller's span is gone.
    groups_.assign(groups.begin(), groups.end());
    // Unlike a rescale, this destroys the page textures, so views handed out earlier must not be
    // used after a new Build.
    pages_.clear();
    entries_.clear();
    scale_ = 0.0;
    return Rescale(scale, error, logNow);
}

void PictureAtlases::FlushLog() {
    for (const auto& [isError, line] : pendingLog_) {
        if (isError) platform::Log::Error(line);
        else platform::Log::Warning(line);
    }
    pendingLog_.clear();
}

bool PictureAtlases::Rescale(double scale, std::string* error) { return Rescale(scale, error, true); }

bool PictureAtlases::Rescale(double scale, std::string* error, bool logNow) {
    if (!std::isfinite(scale) || scale <= 0.0) scale = 1.0;
    // Everything is drawn into a local first, so a failure returns with pages, entries and scale
    // untouched.
    Built built;
    if (!BuildAll(scale, built, error, logNow)) return false;
    ++generation_;
    while (pages_.size() < built.pages.size()) pages_.emplace_back();
    // Pages are overwritten by index and new ones are only added at the deque's end, which leaves
    // references to existing elements valid.
    for (std::size_t i = 0; i < built.pages.size(); ++i) {
        Texture& t = pages_[i].texture;
        RasterImage& image = built.pages[i].image;
        t.path = groups_[i].slot;
        t.width = image.width;
        t.height = image.height;
        t.format = TextureFormat::RGBA8;
        t.pixels = std::move(image.pixels);
        t.version = generation_;
    }
    entries_ = std::move(built.entries);
    reports_ = std::move(built.reports);
    scale_ = scale;
    return true;
}

bool PictureAtlases::RescalePictures(AssetCache& cache, double scale, AssetCache::Loader<Texture> fallback,
                                     std::string* error) {
    if (!Rescale(scale, error)) return false;
    // The order matters: Reload runs whichever loader is registered, so the new fallback must be
    // in place first, and the pages must already hold their new places for Find to report.
    cache.RegisterLoader<Texture>(Loader(std::move(fallback)));
    // Pictures drawn on their own are drawn again too: their version moves on with the pages'.
    cache.Reload<Texture>([generation = generation_](const Texture&, Texture& after) {
        if (!after.atlas) after.version = generation;
    });
    return true;
}

bool PictureAtlases::Find(std::string_view path, Texture& out) const {
    // Finds the first entry not less than the path; the check after it tells an exact match from a
    // mere neighbour.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                               [](const Entry& e, std::string_view p) { return e.path < p; });
    if (it == entries_.end() || it->path != path) return false;
    out = Texture{};
    out.path = it->path;
    out.width = it->size.x;
    out.height = it->size.y;
    out.nominal = it->nominal;
    out.atlas = &pages_[it->page].texture;
    out.atlasUv = it->uv;
    out.version = generation_;
    return true;
}

AssetCache::Loader<Texture> PictureAtlases::Loader(AssetCache::Loader<Texture> fallback) const {
    // The loader keeps a pointer to this object, which must therefore outlive every cache or
    // detached loader that holds it.
    return [this, fallback = std::move(fallback)](const AssetSource& source, Texture& out, std::string& error) {
        if (Find(source.path, out)) return true;
        return fallback ? fallback(source, out, error) : false;
    };
}

void PictureAtlases::ReleasePixels() {
    for (Page& p : pages_) {
        // Clearing alone would keep the capacity; the shrink asks for the memory itself back.
        // Width, height and version stay, so views still resolve.
        p.texture.pixels.clear();
        p.texture.pixels.shrink_to_fit();
    }
}

std::size_t PictureAtlases::pixelBytes() const {
    std::size_t n = 0;
    for (const Page& p : pages_) n += p.texture.pixels.size();
    return n;
}

}  // namespace engine
