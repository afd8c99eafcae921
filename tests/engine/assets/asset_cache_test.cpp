// The asset cache: one load per path and type, shared; a failure kept as a state with its reason;
// paths that climb out of the assets folder refused; and the headless picture loader, which reads
// an SVG's size without drawing it, over a table of documents and over every picture the game ships.
#include "engine/assets/asset_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/assets/standard_loaders.h"
#include "platform/files/files.h"
#include "tests/support/test_platform.h"

namespace engine {
namespace {

using test_support::TempDir;

// Each test fills a temporary folder or points at the shipped assets, puts platform::Resources
// over it and an AssetCache over that, then registers loaders before the first request. A request
// runs the loader for its type and hands back a reference to an entry that holds either the asset
// or an error, and later requests for that path and type get the same entry. The sound tests build
// their WAVE files byte by byte with Wav. ReadSvgSize is also tried directly on short documents,
// and the last test swaps the headless picture loader for the rasterizing one.
TEST(AssetCacheTest, LoadsOncePerPathAndTypeAndSharesIt) {
    TempDir dir;
    dir.Write("text/hello.txt", "hello");
    platform::Resources resources(dir.path());
    AssetCache cache(resources);
    int loads = 0;
    // The loader reports failure by returning false with the reason in error, and the counter
    // shows how often the cache really called it.
    cache.RegisterLoader<TextAsset>([&](const AssetSource& source, TextAsset& out, std::string& error) {
        ++loads;
        auto text = source.ReadText();
        if (!text) error = "missing";
        if (text) out.text = *text;
        return text.has_value();
    });
    const Asset<TextAsset>& a = cache.GetResource<TextAsset>("text/hello.txt");
    const Asset<TextAsset>& b = cache.GetResource<TextAsset>("text/hello.txt");
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(loads, 1);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a.get()->text, "hello");
    EXPECT_EQ(a.path(), "text/hello.txt");
    // The same path as another type is another asset.
    const Asset<ShaderSource>& other = cache.GetResource<ShaderSource>("text/hello.txt");
    // No loader was registered for ShaderSource, yet the request still gives a usable reference
    // whose state and error tell what happened.
    EXPECT_EQ(other.state(), AssetState::Failed);
    EXPECT_NE(other.error().find("no loader is registered"), std::string::npos) << other.error();
    // The failed entry counts as well: one TextAsset and one ShaderSource under the same path.
    EXPECT_EQ(cache.size(), 2u);
}

TEST(AssetCacheTest, AFailureIsAStateWithItsReasonAndIsNotRetried) {
    TempDir dir;
    platform::Resources resources(dir.path());
    AssetCache cache(resources);
    RegisterHeadlessLoaders(cache);
    const Asset<Texture>& missing = cache.GetResource<Texture>("sprites/none.svg");
    EXPECT_EQ(missing.state(), AssetState::Failed);
    EXPECT_EQ(missing.get(), nullptr);
    EXPECT_EQ(missing.error(), "the file is missing or unreadable");
    // A well-formed picture now stands at the path, so a second try would succeed; that the entry
    // stays failed shows that none was made.
    dir.Write("sprites/none.svg", "<svg width='10' height='10'/>");
    EXPECT_EQ(&cache.GetResource<Texture>("sprites/none.svg"), &missing);
    EXPECT_FALSE(missing.ok()) << "loaded once: a file that appears later is not read";
    // Asking twice for the same failed path lists it once.
    ASSERT_EQ(cache.failures().size(), 1u);
    EXPECT_EQ(cache.failures()[0], &missing);
}

TEST(AssetCacheTest, PathsThatLeaveTheAssetsFolderAreRefused) {
    TempDir dir;
    dir.Write("assets/in.txt", "in");
    dir.Write("out.txt", "secret");
    // The root is the inner folder, so out.txt really exists one level above it and a refusal
    // cannot be put down to a missing file.
    platform::Resources resources(dir.path() + "/assets");
    AssetCache cache(resources);
    RegisterHeadlessLoaders(cache);
    EXPECT_TRUE(cache.GetResource<TextAsset>("in.txt").ok());
    // The second path looks as if it starts inside: a/.. returns to the root and the next ..
    // climbs above it. The absolute path and the empty one are refused with the same reason.
    for (const char* path : {"../out.txt", "a/../../out.txt", "/etc/hostname", ""}) {
        const Asset<TextAsset>& a = cache.GetResource<TextAsset>(path);
        EXPECT_FALSE(a.ok()) << path;
        EXPECT_EQ(a.error(), "the path leaves the assets folder") << path;
    }
}

TEST(AssetCacheTest, FontsAreReadAsBytes) {
    TempDir dir;
    // The length of 8 is given because the bytes begin with a zero; without it the string would
    // end there and the file would be empty.
    dir.Write("fonts/face.ttf", std::string("\0\1\0\0OTTO", 8));
    dir.Write("fonts/empty.ttf", "");
    platform::Resources resources(dir.path());
    AssetCache cache(resources);
    RegisterHeadlessLoaders(cache);
    const Asset<FontData>& face = cache.GetResource<FontData>("fonts/face.ttf");
    ASSERT_TRUE(face.ok());
    EXPECT_EQ(face.get()->bytes.size(), 8u);
    EXPECT_EQ(face.get()->bytes[1], 1);
    // A font file with no bytes is a failure, not an empty font.
    EXPECT_FALSE(cache.GetResource<FontData>("fonts/empty.ttf").ok());
}

// A WAVE file of the given format chunk values and sample bytes.
std::string Wav(int format, int channels, int rate, int bits, const std::string& samples, bool truncated = false) {
    // Writes the low n bytes of v, lowest first, as WAVE files store numbers: le(22050, 4) gives
    // 22 56 00 00 in hex.
    auto le = [](std::uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
        return s;
    };
    // The fields add up to 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes, the chunk length written below. For
    // stereo float at 48000 the byte rate is 48000 * 2 * 32 / 8 = 384000 and a frame takes 8
    // bytes.
    std::string fmt = le(static_cast<std::uint32_t>(format), 2) + le(static_cast<std::uint32_t>(channels), 2) +
                      le(static_cast<std::uint32_t>(rate), 4) + le(static_cast<std::uint32_t>(rate * channels * bits / 8), 4) +
                      le(static_cast<std::uint32_t>(channels * bits / 8), 2) + le(static_cast<std::uint32_t>(bits), 2);
    // The LIST chunk between the format and the samples makes the reader step over a chunk it has
    // no use for. Its length is even, so no padding byte follows. When truncated is set, the data
    // chunk claims 100 bytes more than are there.
    std::string body = "WAVE" + std::string("fmt ") + le(16, 4) + fmt + "LIST" + le(2, 4) + "xy" + "data" +
                       le(static_cast<std::uint32_t>(samples.size() + (truncated ? 100 : 0)), 4) + samples;
    // The RIFF length counts what comes after it, so it covers the WAVE tag and the chunks but not
    // its own eight-byte header.
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

TEST(AssetCacheTest, SoundClipsAreReadFromWaveFiles) {
    TempDir dir;
    // Mono 16-bit: 0, half, -full; stereo float: one frame of (0.25, -0.5).
    dir.Write("sound/mono.wav", Wav(1, 1, 22050, 16, std::string("\0\0\0\x40\0\x80", 6)));
    float pair[2] = {0.25f, -0.5f};
    // The floats are copied as they lie in memory, which matches the file's byte order only on a
    // little-endian machine.
    dir.Write("sound/stereo.wav", Wav(3, 2, 48000, 32, std::string(reinterpret_cast<const char*>(pair), 8)));
    dir.Write("sound/eight.wav", Wav(1, 1, 8000, 8, "abcd"));
    dir.Write("sound/short.wav", Wav(1, 1, 8000, 16, "ab", true));
    platform::Resources resources(dir.path());
    AssetCache cache(resources);
    RegisterHeadlessLoaders(cache);
    const AudioClip* mono = cache.GetResource<AudioClip>("sound/mono.wav").get();
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->sampleRate(), 22050);
    EXPECT_EQ(mono->channels(), 1);
    // Integer samples are divided by 32768: 0x4000 is 16384 and gives 0.5, 0x8000 is -32768 and
    // gives exactly -1.
    EXPECT_EQ(mono->samples(), (std::vector<float>{0.0f, 0.5f, -1.0f}));
    EXPECT_FLOAT_EQ(mono->length(), 3.0f / 22050.0f);
    const AudioClip* stereo = cache.GetResource<AudioClip>("sound/stereo.wav").get();
    ASSERT_NE(stereo, nullptr);
    // A frame holds one sample for each channel, so two interleaved samples make one frame.
    EXPECT_EQ(stereo->frames(), 1);
    EXPECT_EQ(stereo->samples(), (std::vector<float>{0.25f, -0.5f}));
    EXPECT_EQ(cache.GetResource<AudioClip>("sound/eight.wav").error(),
              "only 16-bit integer and 32-bit float samples are read");
    EXPECT_EQ(cache.GetResource<AudioClip>("sound/short.wav").error(), "a chunk runs past the end of the file");
    EXPECT_EQ(cache.GetResource<AudioClip>("locale/none.wav").error(), "the file is missing or unreadable");
}

TEST(SvgSizeTest, ReadsTheSizeFromTheRootOrItsViewBox) {
    struct Case {
        const char* svg;
        int width, height;  // 0: refused
    };
    // Each side is settled by itself: in the row with 5mm the width falls back to the viewBox's 12
    // while the height keeps its own 40. Percentages fall back too, and 20.4 becomes 20. A zero
    // side, no size at all, another root element and an unclosed root are refused.
    const Case cases[] = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="160" height="80"/>)", 160, 80},
        {R"(<svg width="30px" height=" 20.4px "/>)", 30, 20},
        {R"(<svg viewBox="0 0 1024 1536"/>)", 1024, 1536},
        {R"(<svg width="100%" height="100%" viewBox="0,0,64,32"/>)", 64, 32},
        {R"(<svg width="5mm" viewBox="0 0 12 9" height="40"/>)", 12, 40},
        {R"(<svg width="0" height="10"/>)", 0, 0},
        {R"(<svg/>)", 0, 0},
        {R"(<html width="10" height="10"/>)", 0, 0},
        {R"(<svg width="10" height="10">)", 0, 0},
    };
    for (const Case& c : cases) {
        int w = -1, h = -1;
        std::string error;
        const bool ok = ReadSvgSize(c.svg, w, h, error);
        // A width of 0 in the table stands for a refusal, so a row that should succeed needs a
        // positive width.
        EXPECT_EQ(ok, c.width > 0) << c.svg << ": " << error;
        if (ok) {
            EXPECT_EQ(w, c.width) << c.svg;
            EXPECT_EQ(h, c.height) << c.svg;
        } else {
            EXPECT_FALSE(error.empty()) << c.svg;
        }
    }
}

TEST(SvgSizeTest, EveryPictureTheGameShipsHasASize) {
    platform::Resources resources(TARVONIX_ASSETS_DIR);
    AssetCache cache(resources);
    RegisterHeadlessLoaders(cache);
    int pictures = 0;
    const std::filesystem::path root(TARVONIX_ASSETS_DIR);
    for (const char* folder : {"art"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            if (entry.path().extension() != ".svg") continue;
            // The cache takes paths relative to the assets folder and refuses absolute ones, so
            // the root is taken off first.
            const std::string path = std::filesystem::relative(entry.path(), root).string();
            const Asset<Texture>& t = cache.GetResource<Texture>(path);
            // This has to stop the test, because get() is null for a failed asset and the next
            // lines dereference it.
            ASSERT_TRUE(t.ok()) << path << ": " << t.error();
            EXPECT_GT(t.get()->width, 0);
            EXPECT_GT(t.get()->height, 0);
            EXPECT_TRUE(t.get()->pixels.empty()) << "the headless loader draws nothing";
            ++pictures;
        }
    }
    // Without a lower bound, a folder with no pictures in it would pass with nothing checked.
    EXPECT_GE(pictures, 40);
    EXPECT_EQ(cache.GetResource<Texture>("art/targets/target_default.svg").get()->width, 192);
    EXPECT_EQ(cache.GetResource<Texture>("art/backdrops/hills_day.svg").get()->height, 1536);
    EXPECT_EQ(cache.GetResource<Texture>("art/ui/button.svg").get()->width, 480);
}

// What a window registers instead: the picture drawn at the size the screen shows it, its pixels
// uploaded once by the renderer.
TEST(AssetCacheTest, TheRasterizingLoaderDrawsThePictureAtItsScaledNominalSize) {
    platform::Resources resources(TARVONIX_ASSETS_DIR);
    AssetCache cache(resources);
    // The scale is 0.375, which turns 160 into 60.
    cache.RegisterLoader<Texture>(RasterizingTextureLoader(720.0 / 1920.0));
    const Asset<Texture>& stone = cache.GetResource<Texture>("art/field/stone.svg");
    ASSERT_TRUE(stone.ok()) << stone.error();
    EXPECT_EQ(stone.get()->width, 60);  // 160 nominal pixels on a 720 × 1280 window
    EXPECT_EQ(stone.get()->height, 60);
    ASSERT_EQ(stone.get()->pixels.size(), 60u * 60u * 4u);
    // A pixel starts at (y * width + x) * 4 and its alpha is the fourth byte, so this reads byte
    // 7323.
    EXPECT_EQ(stone.get()->pixels[(30 * 60 + 30) * 4 + 3], 255) << "the middle of the stone is opaque";
    EXPECT_EQ(stone.get()->pixels[3], 0) << "its corner is clear";
    EXPECT_FALSE(cache.GetResource<Texture>("locale/en/i18n_en").ok());
}

}  // namespace
}  // namespace engine
