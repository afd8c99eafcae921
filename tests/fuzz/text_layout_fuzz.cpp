// Feeds arbitrary bytes to the text layout as a label's text, with the UI's real face: it must
// lay them out within its limits and the caller's buffer, never crash or read out of bounds,
// and keep every quad inside the atlas page it names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/glyph_atlas.h"
#include "engine/text/text_layout.h"
#include "engine/text/ui_fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::UiFonts fonts;
    static const bool loaded = [] {
        std::string error;
        return fonts.Load("", "", &error);
    }();
    if (!loaded) std::abort();
    static engine::GlyphAtlas atlas({.pageSize = 256, .maxPages = 2});
    static engine::TextLayout layout(&atlas, {.maxCharacters = 256, .maxLines = 8});
    static std::vector<engine::GlyphQuad> quads(64);
    if (size < 2) return 0;

    // The first two bytes pick the style, the rest is the text.
    const engine::TextStyle style{.font = data[0] & 1 ? fonts.bold.get() : fonts.regular.get(),
                                  .size = static_cast<float>(8 + (data[0] >> 1)),
                                  .minSize = data[1] & 1 ? 6.0f : 0.0f,
                                  .align = static_cast<engine::TextAlign>(data[1] % 3),
                                  .verticalAlign = static_cast<engine::TextVerticalAlign>((data[1] >> 2) % 3),
                                  .wrap = (data[1] & 16) != 0,
                                  .outline = data[1] & 32 ? 2.0f : 0.0f};
    atlas.BeginFrame();
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const engine::TextLayoutResult r = layout.Layout(text, style, {{0, 0}, {300, 120}}, quads);
    if (r.quadCount > static_cast<int>(quads.size()) || r.lines > 8) __builtin_trap();
    for (int i = 0; i < r.quadCount; ++i) {
        const engine::GlyphQuad& q = quads[static_cast<std::size_t>(i)];
        if (q.page >= atlas.pageCount() || q.uvTopLeft.x < 0 || q.uvBottomRight.x > 1 || q.uvTopLeft.y < 0 ||
            q.uvBottomRight.y > 1)
            __builtin_trap();
    }
    for (int i = 0; i < layout.lineCount(); ++i) {
        const engine::TextLine line = layout.line(i);
        if (line.byteBegin < 0 || line.byteBegin > line.byteEnd || static_cast<std::size_t>(line.byteEnd) > text.size())
            __builtin_trap();
    }
    return 0;
}
