#include "engine/text/utf8.h"

namespace engine {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

char32_t DecodeUtf8At(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // The lead byte fixes the length and the range of the second byte; narrowing the second
    // byte's range rules out overlong forms, surrogates and values past U+10FFFF in one place.
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        ++pos;  // a continuation byte on its own, C0, C1 or F5..FF
        return REPLACEMENT_CHARACTER;
    }
    std::size_t next = pos + 1;
    for (int k = 1; k < length; ++k, ++next) {
        if (next >= text.size()) {
            pos = next;
            return REPLACEMENT_CHARACTER;
        }
        const unsigned char b = byte(next);
        const bool inRange = k == 1 ? (b >= low && b <= high) : IsContinuation(b);
        if (!inRange) {
            pos = next;  // the offending byte starts the next character
            return REPLACEMENT_CHARACTER;
        }
        value = (value << 6) | (b & 0x3F);
    }
    pos = next;
    return value;
}

std::size_t DecodeUtf8(std::string_view text, std::span<char32_t> out, bool* complete) {
    std::size_t pos = 0, count = 0;
    while (pos < text.size() && count < out.size()) out[count++] = DecodeUtf8At(text, pos);
    if (complete) *complete = pos >= text.size();
    return count;
}

}  // namespace engine
