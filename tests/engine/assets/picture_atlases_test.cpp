// A window's pictures in atlas pages: each picture a view of its page at its scaled size, a second
// build read from the disk cache, a rescale that keeps every address the scene holds while the
// sizes and versions move on, and one clear sentence for a source that cannot be read.
#include "engine/assets/picture_atlases.h"

#include <gtest/gtest.h>

#include "engine/assets/standard_loaders.h"
#include "platform/files/files.h"
#include "tests/support/test_platform.h"

namespace engine {
namespace {

using test_support::TempDir;

// Builds atlas pages from small SVG files in a temporary folder and looks at them through an
// AssetCache, as a scene would. Build comes first, since Loader then answers requests from the
// pages and passes paths they lack to the rasterizing loader it was given. The tests hold on to
// texture and page pointers across a rescale to show that the objects change in place. The last
// test spoils a source file between two steps and checks that the earlier page survives the
// failure.
constexpr const char* kDisc =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50' viewBox='0 0 100 50'>"
    "<rect width='100' height='50' fill='#ff0000'/></svg>";
constexpr const char* kSquare =
    "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'><rect width='40' height='40' fill='#0000ff'/></svg>";

struct Fixture {
    Fixture() {
        assets.Write("art/a.svg", kDisc);
        assets.Write("art/b.svg", kSquare);
        assets.Write("art/own.svg", kSquare);
    }
    // Members are initialised in the order they are declared, so assets has to stand before
    // resources, which asks for its path. The files are written afterwards, in the constructor's
    // body.
    TempDir assets;
    TempDir cacheDir;
    platform::Resources resources{assets.path()};
    // art/own.svg is left out on purpose, so that one picture belongs to no page.
    std::vector<PictureGroup> groups{{"field", {"art/a.svg", "art/b.svg"}}};
};

TEST(PictureAtlasesTest, PicturesAreViewsOfTheirPageAtTheirScaledSizeAndASecondBuildComesFromTheCache) {
    Fixture f;
    PictureAtlases art(f.resources, ArtCache(f.cacheDir.path()), 2);
    std::string error;
    ASSERT_TRUE(art.Build(f.groups, 0.5, &error)) << error;
    ASSERT_EQ(art.pageCount(), 1u);
    const Texture& page = art.page(0);
    EXPECT_EQ(page.pixels.size(), static_cast<std::size_t>(page.width) * page.height * 4);
    EXPECT_FALSE(art.reports()[0].fromCache);

    AssetCache cache(f.resources);
    // The fallback loader gets the same scale as Build, so pictures on a page and pictures drawn
    // alone come out in proportion.
    cache.RegisterLoader<Texture>(art.Loader(RasterizingTextureLoader(0.5)));
    const Texture* a = cache.GetResource<Texture>("art/a.svg").get();
    ASSERT_NE(a, nullptr);
    // The 100 by 50 picture at scale 0.5 is 50 by 25, while its nominal size below stays unscaled.
    EXPECT_EQ(glm::ivec2(a->width, a->height), glm::ivec2(50, 25));
    EXPECT_EQ(a->nominal, glm::vec2(100.0f, 50.0f));
    EXPECT_EQ(a->atlas, &page);
    EXPECT_TRUE(a->pixels.empty()) << "its pixels are the page's";
    // The page's pixels at the picture's uv are the picture's own.
    const glm::vec2 mid = a->PageUv({0.5f, 0.5f});
    // PageUv turns a position within the picture into one within the page, both from 0 to 1, so
    // multiplying by the page's size gives the pixel.
    const int px = static_cast<int>(mid.x * static_cast<float>(page.width));
    const int py = static_cast<int>(mid.y * static_cast<float>(page.height));
    const std::uint8_t* rgba = &page.pixels[(static_cast<std::size_t>(py) * page.width + px) * 4];
    EXPECT_EQ(glm::ivec4(rgba[0], rgba[1], rgba[2], rgba[3]), glm::ivec4(255, 0, 0, 255));
    // A path no page holds is drawn on its own.
    const Texture* own = cache.GetResource<Texture>("art/own.svg").get();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->atlas, nullptr);
    EXPECT_EQ(own->width, 20);

    // A new object over the same cache folder shares no memory with the first, so what it reuses
    // must come from disk.
    PictureAtlases again(f.resources, ArtCache(f.cacheDir.path()), 2);
    ASSERT_TRUE(again.Build(f.groups, 0.5, &error)) << error;
    EXPECT_TRUE(again.reports()[0].fromCache);
    EXPECT_EQ(again.page(0).pixels, page.pixels);

    // This comes last because the checks above still read the page's pixels.
    art.ReleasePixels();
    EXPECT_EQ(art.pixelBytes(), 0u);
}

TEST(PictureAtlasesTest, ARescaleKeepsEveryAddressAndMovesSizesAndVersionsOn) {
    Fixture f;
    PictureAtlases art(f.resources, ArtCache(f.cacheDir.path()));
    std::string error;
    ASSERT_TRUE(art.Build(f.groups, 1.0, &error)) << error;
    AssetCache cache(f.resources);
    cache.RegisterLoader<Texture>(art.Loader(RasterizingTextureLoader(1.0)));
    const Texture* a = cache.GetResource<Texture>("art/a.svg").get();
    const Texture* own = cache.GetResource<Texture>("art/own.svg").get();
    const Texture* page = &art.page(0);
    // Copied by value before the rescale: the pointers see the changed objects afterwards, so
    // comparing through them alone would compare the new values with themselves.
    const std::uint32_t pageVersion = page->version, ownVersion = own->version;
    const int pageWidth = page->width;

    ASSERT_TRUE(art.RescalePictures(cache, 0.25, RasterizingTextureLoader(0.25), &error)) << error;
    EXPECT_EQ(cache.GetResource<Texture>("art/a.svg").get(), a) << "the same asset, changed in place";
    EXPECT_EQ(&art.page(0), page);
    // 100 * 0.25 is 25, and 50 * 0.25 is 12.5, which is rounded up to 13.
    EXPECT_EQ(glm::ivec2(a->width, a->height), glm::ivec2(25, 13));
    EXPECT_EQ(a->atlas, page);
    EXPECT_LT(page->width, pageWidth);
    EXPECT_NE(page->version, pageVersion) << "the renderer uploads the page again";
    EXPECT_EQ(own->width, 10) << "a picture drawn on its own is drawn for the new size too";
    EXPECT_NE(own->version, ownVersion);
}

TEST(PictureAtlasesTest, ASourceThatCannotBeReadIsOneSentenceAndThePagesStayAsTheyWere) {
    Fixture f;
    PictureAtlases art(f.resources, ArtCache(""));
    std::string error;
    ASSERT_TRUE(art.Build(f.groups, 1.0, &error)) << error;
    const int width = art.page(0).width;
    // The source is spoiled only after a good build, so the failure comes from the rescale reading
    // it again.
    f.assets.Write("art/b.svg", "not a picture at all");
    EXPECT_FALSE(art.Rescale(0.5, &error));
    // Finding the text at position 0 checks only how the sentence starts; what follows may vary.
    EXPECT_EQ(error.rfind("The picture art/b.svg is not a drawable SVG", 0), 0u) << error;
    EXPECT_EQ(art.page(0).width, width);

    PictureAtlases missing(f.resources, ArtCache(""));
    const std::vector<PictureGroup> groups{{"field", {"art/none.svg"}}};
    EXPECT_FALSE(missing.Build(groups, 1.0, &error));
    EXPECT_EQ(error, "The picture art/none.svg is missing or unreadable.");
}

}  // namespace
}  // namespace engine
