/*
 * Turns files under assets/ into the engine's textures, sounds, fonts and texts, and registers the
 * set that needs no drawing. SVG pictures have two loaders: one reads only the size from the root
 * element and leaves the pixels empty, the other rasterizes at a scale. ReadSvgSize and ReadWav
 * work on bytes already in memory and report a bad input through a false return and one sentence,
 * which the loaders pass on to the asset cache.
 */
#include "engine/assets/standard_loaders.h"

#include "engine/art/svg_rasterizer.h"

#include <pugixml.hpp>

#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// A length in pixels: a plain number or one ending in "px"; nothing else (em, %, mm ...).
bool ParsePixels(std::string_view text, double& out) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // The length test leaves a bare "px" whole, and the number parse then refuses it.
    if (text.size() > 2 && text.substr(text.size() - 2) == "px") text.remove_suffix(2);
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // Stopping short of the end means a leftover unit, so "12.5px" gives 12.5 while "10em" and
    // "50%" are refused.
    return ec == std::errc() && ptr == end && std::isfinite(out) && out > 0.0;
}

// Halves round away from zero, so 12.5 becomes 13, and 0.3 is lifted to 1 so that no side is
// empty.
int WholePixels(double v) { return std::max(1, static_cast<int>(std::lround(v))); }

}  // namespace

// Prefers the root's own width and height and falls back to the viewBox. The outputs are written
// only on success.
bool ReadSvgSize(std::string_view svgText, int& width, int& height, std::string& error) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(svgText.data(), svgText.size());
    if (!parsed) {
        error = std::string("not valid XML (") + parsed.description() + ")";
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "svg") {
        error = "not an SVG document (its root is <" + std::string(root.name()) + ">)";
        return false;
    }
    double w = 0.0, h = 0.0;
    const bool hasW = ParsePixels(root.attribute("width").value(), w);
    const bool hasH = ParsePixels(root.attribute("height").value(), h);
    if (hasW && hasH) {
        width = WholePixels(w);
        height = WholePixels(h);
        return true;
    }
    // viewBox="minX minY width height", separated by spaces or commas.
    std::string box = root.attribute("viewBox").value();
    // strtod skips spaces but stops at a comma, so one separator is enough for the loop below.
    for (char& c : box)
        if (c == ',') c = ' ';
    double v[4] = {};
    const char* p = box.c_str();
    int n = 0;
    for (; n < 4; ++n) {
        char* next = nullptr;
        v[n] = std::strtod(p, &next);
        // No progress means no number was found; n then stays below 4 and the box is refused.
        if (next == p) break;
        p = next;
    }
    if (n == 4 && v[2] > 0.0 && v[3] > 0.0 && std::isfinite(v[2]) && std::isfinite(v[3])) {
        // With width and height both "100%", a viewBox of "0 0 200 100" gives 200 by 100.
        width = WholePixels(hasW ? w : v[2]);
        height = WholePixels(hasH ? h : v[3]);
        return true;
    }
    error = "the SVG gives no size in pixels (width and height, or a viewBox)";
    return false;
}

namespace {

// Built byte by byte, so neither the machine's byte order nor the pointer's alignment matters: 44
// AC 00 00 in hex reads as 44100.
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool ReadWav(std::span<const std::uint8_t> bytes, std::string_view name, AudioClip& out, std::string& error) {
    const std::uint8_t* b = bytes.data();
    // The length is tested first so that both comparisons stay inside the buffer.
    if (bytes.size() < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    int format = 0, channels = 0, rate = 0, bits = 0;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    // Chunks: "fmt " and "data"; others are skipped; sizes are checked against the file.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::size_t size = Le32(b + at + 4);
        // The loop condition guarantees at least eight bytes after at, so this subtraction cannot
        // wrap, whereas adding an untrusted size to at could where size_t is 32 bits.
        if (size > bytes.size() - at - 8) {
            error = "a chunk runs past the end of the file";
            return false;
        }
        // Sixteen bytes of content are needed because the last field read, the bit depth, ends at
        // byte 24 of the chunk, counting its 8-byte header.
        if (std::memcmp(b + at, "fmt ", 4) == 0 && size >= 16) {
            format = Le16(b + at + 8);
            channels = Le16(b + at + 10);
            rate = static_cast<int>(Le32(b + at + 12));
            bits = Le16(b + at + 22);
        } else if (std::memcmp(b + at, "data", 4) == 0) {
            data = b + at + 8;
            dataSize = size;
        }
        // Chunks are padded to an even length that their size leaves out: a size of 5 advances 8 +
        // 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    const bool pcm16 = format == 1 && bits == 16;
    const bool float32 = format == 3 && bits == 32;
    if (!pcm16 && !float32) {
        error = "only 16-bit integer and 32-bit float samples are read";
        return false;
    }
    // A rate too large for int has turned negative by now and is refused here as well. A data
    // chunk of size zero passes and gives a clip without samples.
    if (channels < 1 || rate < 1 || !data) {
        error = "no sample rate, channels or samples";
        return false;
    }
    const std::size_t width = pcm16 ? 2 : 4;
    // Counts samples over all channels together; the division drops an incomplete one at the end,
    // so 7 bytes of 16-bit data give 3.
    std::vector<float> samples(dataSize / width);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::uint8_t* p = data + i * width;
        if (pcm16) {
            // The signed cast brings back negative values before scaling: -32768 becomes -1.0 and
            // 32767 just under 1.0.
            samples[i] = static_cast<float>(static_cast<std::int16_t>(Le16(p))) / 32768.0f;
        } else {
            const std::uint32_t u = Le32(p);
            float f;
            std::memcpy(&f, &u, sizeof f);
            // A NaN or infinity becomes silence, so it cannot spread through later mixing.
            samples[i] = std::isfinite(f) ? f : 0.0f;
        }
    }
    out = AudioClip(std::string(name), rate, channels, std::move(samples));
    return true;
}

AssetCache::Loader<Texture> SvgSizeTextureLoader() {
    return [](const AssetSource& source, Texture& out, std::string& error) {
        // The ending is compared exactly, so ".SVG" is refused too.
        if (!source.path.ends_with(".svg")) {
            error = "only the size of an SVG picture can be read without drawing it";
            return false;
        }
        auto text = source.ReadText();
        if (!text) {
            error = "the file is missing or unreadable";
            return false;
        }
        if (!ReadSvgSize(*text, out.width, out.height, error)) return false;
        out.path = std::string(source.path);
        out.format = TextureFormat::RGBA8;
        out.pixels.clear();
        return true;
    };
}

AssetCache::Loader<Texture> RasterizingTextureLoader(double scale) {
    // The scale is fixed when the loader is made; drawing at another size takes a new loader,
    // which is why RescalePictures is given one.
    return [scale](const AssetSource& source, Texture& out, std::string& error) {
        auto text = source.ReadText();
        if (!text) {
            error = "the file is missing or unreadable";
            return false;
        }
        SvgSize nominal;
        if (!SvgIntrinsicSize(*text, &nominal, &error)) return false;
        const double k = std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
        const int width = std::max(1, static_cast<int>(std::lround(nominal.width * k)));
        const int height = std::max(1, static_cast<int>(std::lround(nominal.height * k)));
        RasterImage image = RasterizeSvg(*text, width, height, &error);
        if (!image) return false;
        out.path = std::string(source.path);
        out.width = image.width;
        out.height = image.height;
        // The nominal size stays unscaled beside the pixel size: a 300 by 150 picture at 0.5 has
        // 150 by 75 pixels and still reports 300 by 150.
        out.nominal = glm::vec2(static_cast<float>(nominal.width), static_cast<float>(nominal.height));
        out.format = TextureFormat::RGBA8;
        out.pixels = std::move(image.pixels);
        return true;
    };
}

void RegisterHeadlessLoaders(AssetCache& cache) {
    // Texts and shader sources are a file's text as it stands.
    auto readText = [](const AssetSource& source, auto& out, std::string& error) {
        auto text = source.ReadText();
        if (!text) {
            error = "the file is missing or unreadable";
            return false;
        }
        out.text = std::move(*text);
        return true;
    };
    // The generic parameter lets one lambda serve both types, since each has a text member. An
    // empty file is a valid text, unlike an empty font below.
    cache.RegisterLoader<TextAsset>(readText);
    cache.RegisterLoader<ShaderSource>(readText);
    cache.RegisterLoader<FontData>([](const AssetSource& source, FontData& out, std::string& error) {
        auto bytes = source.ReadBytes();
        if (!bytes || bytes->empty()) {
            error = "the font file is missing, unreadable or empty";
            return false;
        }
        out.bytes = std::move(*bytes);
        return true;
    });
    cache.RegisterLoader<AudioClip>([](const AssetSource& source, AudioClip& out, std::string& error) {
        auto bytes = source.ReadBytes();
        if (!bytes) {
            error = "the file is missing or unreadable";
            return false;
        }
        return ReadWav(*bytes, source.path, out, error);
    });
    // Textures registered here carry a size but no pixels; registering another texture loader
    // later replaces this one.
    cache.RegisterLoader<Texture>(SvgSizeTextureLoader());
}

}  // namespace engine
