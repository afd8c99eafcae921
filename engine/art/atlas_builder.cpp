#include "engine/art/atlas_builder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <numeric>
#include <thread>

namespace engine {

const AtlasEntry* AtlasPage::Find(std::string_view name) const {
    for (const AtlasEntry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

void AtlasPage::Uv(const AtlasEntry& e, float* u0, float* v0, float* u1, float* v1) const {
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
    for (int i = 0; i < 8; ++i) {
        hash_ ^= static_cast<std::uint64_t>(value >> (i * 8)) & 0xffu;
        hash_ *= 1099511628211ull;
    }
    return *this;
}

std::string ArtKey::Hex() const {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash_));
    return buf;
}

void AtlasBuilder::AddSvg(std::string name, std::string svg, int width, int height) {
    items_.push_back({std::move(name), std::move(svg), width, height, {}});
}

void AtlasBuilder::AddImage(std::string name, RasterImage image) {
    const int w = image.width, h = image.height;
    items_.push_back({std::move(name), {}, w, h, std::move(image)});
}

std::uint64_t AtlasBuilder::Key() const {
    ArtKey key;
    key.Add(RasterizerVersion()).Add(PADDING).Add(maxSide_);
    for (const Item& item : items_) {
        key.Add(item.name).Add(item.width).Add(item.height);
        if (item.svg.empty()) {
            key.Add(std::string_view(reinterpret_cast<const char*>(item.image.pixels.data()), item.image.pixels.size()));
        } else {
            key.Add(item.svg);
        }
    }
    return key.value();
}

bool AtlasBuilder::Build(AtlasPage* page, std::vector<std::string>* errors, int threads) const {
    std::vector<RasterImage> rendered(items_.size());
    std::vector<std::string> failures(items_.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < items_.size(); i = next++) {
            const Item& item = items_[i];
            if (item.svg.empty()) continue;
            rendered[i] = RasterizeSvg(item.svg, item.width, item.height, &failures[i]);
            if (!rendered[i]) rendered[i] = FallbackImage(std::max(1, item.width), std::max(1, item.height));
        }
    };
    const int workers = std::clamp(threads, 1, static_cast<int>(std::max<std::size_t>(1, items_.size())));
    std::vector<std::thread> pool;
    for (int t = 1; t < workers; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();

    std::vector<std::string> names;
    std::vector<const RasterImage*> images;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        names.push_back(items_[i].name);
        images.push_back(items_[i].svg.empty() ? &items_[i].image : &rendered[i]);
        if (errors && !failures[i].empty()) errors->push_back(items_[i].name + ": " + failures[i]);
    }
    std::string error;
    if (!PackAtlas(names, images, maxSide_, page, &error)) {
        if (errors) errors->push_back(error);
        return false;
    }
    return true;
}

namespace {

// Shelf packing of padded cells in the order given (tallest first); false when a shelf would
// run past the page's bottom.
bool Shelves(const std::vector<std::size_t>& order, const std::vector<const RasterImage*>& images, int pageW, int pageH,
             std::vector<std::pair<int, int>>* at) {
    const int pad2 = 2 * AtlasBuilder::PADDING;
    int x = 0, y = 0, shelf = 0;
    for (std::size_t i : order) {
        const int w = images[i]->width + pad2, h = images[i]->height + pad2;
        if (w > pageW) return false;
        if (x + w > pageW) {
            y += shelf;
            x = 0;
            shelf = 0;
        }
        if (y + h > pageH) return false;
        (*at)[i] = {x, y};
        x += w;
        shelf = std::max(shelf, h);
    }
    return true;
}

}  // namespace

bool PackAtlas(const std::vector<std::string>& names, const std::vector<const RasterImage*>& images, int maxSide,
               AtlasPage* page, std::string* error) {
    *page = {};
    const int pad = AtlasBuilder::PADDING;
    std::int64_t area = 0;
    for (const RasterImage* img : images) area += std::int64_t(img->width + 2 * pad) * (img->height + 2 * pad);
    std::vector<std::size_t> order(images.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return images[a]->height != images[b]->height ? images[a]->height > images[b]->height
                                                      : images[a]->width > images[b]->width;
    });

    std::vector<std::pair<int, int>> at(images.size());
    int w = 1, h = 1;
    while (std::int64_t(w) * h < area) (w <= h ? w : h) *= 2;
    bool placed = false;
    while (w <= maxSide && h <= maxSide) {
        if (Shelves(order, images, w, h, &at)) {
            placed = true;
            break;
        }
        (w <= h ? w : h) *= 2;
    }
    if (!placed) {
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
        if (!img) continue;
        // Each padded texel takes the nearest texel of the picture: its edge, repeated outwards.
        for (int y = -pad; y < img.height + pad; ++y) {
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
