/*
 * Gathers pictures, hashes them into a cache key, renders the SVG ones on several threads and lays
 * everything out on one page. The builder only stores items until Build cuts the SVG ones into
 * jobs, waits for the workers, swaps failed pictures for placeholders and passes pointers to all
 * pixels to PackAtlas. PackAtlas runs Skyline once per candidate page width, keeps the best layout
 * and copies each picture in with its border. Job order, sorting and tie-breaks do not depend on
 * thread timing, so the same items give the same layout.
 */
#include "engine/art/atlas_builder.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <thread>

namespace engine {

// Linear search: with duplicate names the entry added first wins. The pointer refers into entries,
// so it is invalid once that vector reallocates or the page is reassigned.
const AtlasEntry* AtlasPage::Find(std::string_view name) const {
    for (const AtlasEntry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

void AtlasPage::Uv(const AtlasEntry& e, float* u0, float* v0, float* u1, float* v1) const {
    // An empty page has sides of 0; the floor of 1 avoids dividing by zero.
    const float w = static_cast<float>(std::max(1, image.width));
    const float h = static_cast<float>(std::max(1, image.height));
    *u0 = static_cast<float>(e.x) / w;
    *v0 = static_cast<float>(e.y) / h;
    *u1 = static_cast<float>(e.x + e.width) / w;
    *v1 = static_cast<float>(e.y + e.height) / h;
}

ArtKey& ArtKey::Add(std::string_view bytes) {
    Add(static_cast<std::int64_t>(bytes.size()));  // so "ab"+"c" and "a"+"bc" differ
    for (unsigned char c : bytes) {
        hash_ ^= c;
        hash_ *= 1099511628211ull;
    }
    return *this;
}

ArtKey& ArtKey::Add(std::int64_t value) {
    // Taking the bytes from the low end by shifting makes the key independent of the machine's
    // byte order: 0x0102 feeds 02, 01, then six zeros.
    for (int i = 0; i < 8; ++i) {
        hash_ ^= static_cast<std::uint64_t>(value >> (i * 8)) & 0xffu;
        hash_ *= 1099511628211ull;
    }
    return *this;
}

std::string ArtKey::Hex() const {
    // Sixteen digits and the terminating NUL; leading zeros are kept, so the length is fixed.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash_));
    return buf;
}

void AtlasBuilder::AddSvg(std::string name, std::string svg, int width, int height) {
    items_.push_back({std::move(name), true, std::move(svg), width, height, {}});
}

void AtlasBuilder::AddImage(std::string name, RasterImage image) {
    const int w = image.width, h = image.height;
    items_.push_back({std::move(name), false, {}, w, h, std::move(image)});
}

std::uint64_t AtlasBuilder::Key() const {
    ArtKey key;
    // Padding and the page limit shape the layout as much as the pictures do, so changing either
    // must change the key.
    key.Add(RasterizerVersion()).Add(PADDING).Add(maxSide_);
    for (const Item& item : items_) {
        // The size matters for ready images too: 2 x 8 and 4 x 4 pixels have equally long data.
        key.Add(item.name).Add(item.width).Add(item.height).Add(item.fromSvg ? 1 : 0);
        if (!item.fromSvg) {
            key.Add(std::string_view(reinterpret_cast<const char*>(item.image.pixels.data()), item.image.pixels.size()));
        } else {
            key.Add(item.svg);
        }
    }
    return key.value();
}

bool AtlasBuilder::Build(AtlasPage* page, std::vector<std::string>* errors, int threads) const {
    // Jobs are bands of rows, so one large picture (a backdrop) is shared among the workers too.
    constexpr std::int64_t kBandPixels = 256 * 1024;
    struct Job {
        std::size_t item;
        int firstRow, rows;
    };
    std::vector<Job> jobs;
    std::vector<RasterImage> rendered(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (!item.fromSvg) continue;
        const bool drawable = item.width > 0 && item.height > 0 && item.width <= MAX_RASTER_SIDE && item.height <= MAX_RASTER_SIDE;
        // Buffers are sized here, before any worker starts, because workers write through raw
        // pointers into them. A picture with an impossible size gets no buffer; its jobs fail the
        // size check in RasterizeSvgRows before the destination is touched, which also supplies
        // the reason.
        if (drawable) {
            rendered[i].width = item.width;
            rendered[i].height = item.height;
            rendered[i].pixels.resize(static_cast<std::size_t>(item.width) * item.height * 4);
        }
        // Bands never depend on the number of threads, so neither does the page.
        const int bandRows = drawable ? std::max<int>(1, static_cast<int>(kBandPixels / item.width)) : 1;
        // A picture 2048 wide gets bands of 262144 / 2048 = 128 rows, so a height of 300 gives
        // bands of 128, 128 and 44. A height of 0 or less still yields one job, so that its
        // failure is reported.
        for (int y = 0; y < std::max(1, item.height); y += bandRows)
            jobs.push_back({i, y, std::min(bandRows, std::max(1, item.height) - y)});
    }
    // One slot per job: no two workers write the same string, so no lock is needed.
    std::vector<std::string> failures(jobs.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic increment gives each index to exactly one worker, and bands of one picture
        // cover separate rows, so the shared pixel buffer needs no lock either.
        for (std::size_t j = next++; j < jobs.size(); j = next++) {
            const Job& job = jobs[j];
            const Item& item = items_[job.item];
            RasterImage& out = rendered[job.item];
            // The return value is dropped because a non-empty string marks the failure. This
            // relies on RasterizeSvgRows setting a reason on every path that returns false.
            RasterizeSvgRows(item.svg, item.width, item.height, job.firstRow, job.rows, out.pixels.data(), &failures[j]);
        }
    };
    // The upper bound is at least 1 even without jobs, since std::clamp needs its bounds in order.
    // A thread count of 0 or less becomes 1.
    const int workers = std::clamp(threads, 1, static_cast<int>(std::max<std::size_t>(1, jobs.size())));
    std::vector<std::thread> pool;
    for (int t = 1; t < workers; ++t) pool.emplace_back(work);
    work();
    // Every worker must have finished before failures and rendered are read below.
    for (std::thread& t : pool) t.join();

    // One reason per picture, the first band's; a picture with any failed band is the placeholder.
    std::vector<std::string> reasons(items_.size());
    // Jobs were queued by picture and then by row, so the reason kept is the topmost failed
    // band's, whichever thread ran first.
    for (std::size_t j = 0; j < jobs.size(); ++j)
        if (!failures[j].empty() && reasons[jobs[j].item].empty()) reasons[jobs[j].item] = failures[j];
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (!reasons[i].empty()) {
            const int w = items_[i].width, h = items_[i].height;
            const bool sane = w > 0 && h > 0 && w <= MAX_RASTER_SIDE && h <= MAX_RASTER_SIDE;
            // This discards bands that did succeed. The placeholder keeps the requested size where
            // it is valid, so the layout matches what a good render would have given.
            rendered[i] = sane ? FallbackImage(w, h) : FallbackImage(64, 64);
        }

    std::vector<std::string> names;
    std::vector<const RasterImage*> images;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        names.push_back(items_[i].name);
        // These pointers lead into rendered and items_, neither of which may be resized before
        // PackAtlas returns.
        images.push_back(items_[i].fromSvg ? &rendered[i] : &items_[i].image);
        if (errors && !reasons[i].empty()) errors->push_back(items_[i].name + ": " + reasons[i]);
    }
    std::string error;
    if (!PackAtlas(names, images, maxSide_, page, &error)) {
        if (errors) errors->push_back(error);
        return false;
    }
    return true;
}

namespace {

// Skyline packing of padded cells in the order given (tallest first): each cell goes where its
// top ends lowest, leftmost on a tie. False when one would run past the page's bottom.
bool Skyline(const std::vector<std::size_t>& order, const std::vector<const RasterImage*>& images, int pageW, int pageH,
             std::vector<std::pair<int, int>>* at) {
    const int pad2 = 2 * AtlasBuilder::PADDING;
    struct Segment {
        int x, y, width;
    };
    // The segments run left to right without gaps and together span the whole page width; y is the
    // first free row above each. The loops below depend on this.
    std::vector<Segment> sky{{0, 0, pageW}};
    for (std::size_t i : order) {
        const int w = images[i]->width + pad2, h = images[i]->height + pad2;
        int bestTop = INT32_MAX, bestX = 0;
        std::size_t bestSeg = 0;
        for (std::size_t s = 0; s < sky.size(); ++s) {
            const int x = sky[s].x;
            // Later segments start further right, so none of them can hold the cell either.
            if (x + w > pageW) break;
            int y = 0;
            // The cell rests on the highest segment beneath it. k needs no bounds check: the cell
            // ends within the page and the segments reach the page's right edge.
            for (std::size_t k = s, covered = 0; covered < static_cast<std::size_t>(w); ++k) {
                y = std::max(y, sky[k].y);
                covered = static_cast<std::size_t>(sky[k].x + sky[k].width - x);
            }
            if (y + h < bestTop) {
                bestTop = y + h;
                bestX = x;
                bestSeg = s;
            }
        }
        // bestTop is the lowest end possible for this cell, so if it passes the page's bottom, no
        // other position would fit.
        if (bestTop == INT32_MAX || bestTop > pageH) return false;
        (*at)[i] = {bestX, bestTop - h};
        // The new segment replaces what it covers; a partly covered segment keeps its rest.
        std::size_t k = bestSeg;
        // Example on a page 10 wide: cells of 6 x 5 and 4 x 3 leave segments (x 0, y 5, width 6)
        // and (6, 3, 4). An 8 x 2 cell rests at y 5 and ends at 7; the first segment is swallowed,
        // the second is cut to (8, 3, 2).
        const int end = bestX + w;
        while (k < sky.size() && sky[k].x + sky[k].width <= end) ++k;
        std::vector<Segment> next(sky.begin(), sky.begin() + static_cast<std::ptrdiff_t>(bestSeg));
        next.push_back({bestX, bestTop, w});
        if (k < sky.size()) {
            Segment rest = sky[k];
            if (rest.x < end) {
                rest.width -= end - rest.x;
                rest.x = end;
            }
            next.push_back(rest);
            next.insert(next.end(), sky.begin() + static_cast<std::ptrdiff_t>(k) + 1, sky.end());
        }
        sky = std::move(next);
    }
    return true;
}

}  // namespace

bool PackAtlas(const std::vector<std::string>& names, const std::vector<const RasterImage*>& images, int maxSide,
               AtlasPage* page, std::string* error) {
    *page = {};
    const int pad = AtlasBuilder::PADDING;
    std::vector<std::size_t> order(images.size());
    std::iota(order.begin(), order.end(), 0);
    // Only indices are sorted, so positions and entries stay in the caller's order. Stability
    // keeps pictures of equal size in the order given, which makes the layout repeatable.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return images[a]->height != images[b]->height ? images[a]->height > images[b]->height
                                                      : images[a]->width > images[b]->width;
    });

    // Widths tried: the widest picture's own and every power of two above it; the page's height
    // is what the skyline reaches. The squarest page wins, then the smallest.
    const int pad2 = 2 * pad;
    // Starting at 1 lets an empty list succeed with a 1 x 1 transparent page.
    int widest = 1;
    for (const RasterImage* img : images) widest = std::max(widest, img->width + pad2);
    std::vector<int> widths{widest};
    for (int p = 1; p <= maxSide; p *= 2)
        if (p > widest) widths.push_back(p);
    std::vector<std::pair<int, int>> at(images.size()), trial(images.size());
    int w = 0, h = 0;
    for (int tryW : widths) {
        if (tryW > maxSide || !Skyline(order, images, tryW, maxSide, &trial)) continue;
        int used = 1;
        for (std::size_t i = 0; i < images.size(); ++i) used = std::max(used, trial[i].second + images[i]->height + pad2);
        // The longer side decides first: 300 x 500 beats 512 x 260. On a tie the area does: 512 x
        // 200 beats 256 x 512. The area is computed in 64 bits so that it cannot overflow int.
        const bool better = w == 0 || std::max(tryW, used) < std::max(w, h) ||
                            (std::max(tryW, used) == std::max(w, h) && std::int64_t(tryW) * used < std::int64_t(w) * h);
        if (better) {
            w = tryW;
            h = used;
            at = trial;
        }
    }
    // No width worked, either because the widest padded picture exceeds maxSide or because each
    // layout ran too tall. The page was cleared at the start and stays empty.
    if (w == 0) {
        if (error) *error = std::to_string(images.size()) + " pictures do not fit into one " + std::to_string(maxSide) +
                            " x " + std::to_string(maxSide) + " page";
        return false;
    }

    page->image.width = w;
    page->image.height = h;
    page->image.pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const RasterImage& img = *images[i];
        const int x0 = at[i].first + pad, y0 = at[i].second + pad;
        page->entries.push_back({names[i], x0, y0, img.width, img.height});
        // An empty picture keeps its entry, so entries still match names by index, but it has no
        // edge texel to repeat.
        if (!img) continue;
        // Each padded texel takes the nearest texel of the picture: its edge, repeated outwards.
        for (int y = -pad; y < img.height + pad; ++y) {
            // For a height of 10, rows -2 and -1 read row 0, and rows 10 and 11 read row 9.
            const int sy = std::clamp(y, 0, img.height - 1);
            for (int x = -pad; x < img.width + pad; ++x) {
                const int sx = std::clamp(x, 0, img.width - 1);
                std::copy_n(img.At(sx, sy), 4, page->image.At(x0 + x, y0 + y));
            }
        }
    }
    return true;
}

}  // namespace engine
