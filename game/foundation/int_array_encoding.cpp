/*
 * Turns a list of ints into Base64 text and back. Encoding first lays out a byte block, the kind
 * byte and then four bytes per element, and then writes it in groups of three bytes. Decoding goes
 * the other way and stops at the first problem, leaving the values empty and the reason in the
 * error string. For example {1} becomes the bytes 1, 1, 0, 0, 0 and the text "AQEAAAA=".
 */
#include "game/foundation/int_array_encoding.h"

#include <array>
#include <cstdint>

namespace game {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives 0 to 63 in the order of kAlphabet, or -1 for any other character, '=' included; padding is
// left to the caller.
int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text, std::string* error) {
    if (text.size() % 4 != 0) {
        *error = "a length that is not a multiple of 4";
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::array<int, 4> v{};
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            const bool lastQuad = i + 4 == text.size();
            // Padding counts only in the third and fourth place of the last group; anywhere else
            // '=' falls through and is refused as a bad character.
            if (c == '=' && lastQuad && k >= 2) {
                ++pad;
                v[k] = 0;
                continue;
            }
            // Once a '=' was seen, nothing but another '=' may follow, so "AQ=A" is refused.
            if (pad > 0 || (v[k] = SextetOf(c)) < 0) {
                *error = "a character that is not Base64";
                return std::nullopt;
            }
        }
        const std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        // Two '=' leave one byte in the group and one leaves two, so the zero bits that stood in
        // for padding are not output.
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
    }
    return out;
}

}  // namespace

std::string EncodeIntArray(std::span<const int> values) {
    std::vector<std::uint8_t> block;
    block.reserve(1 + 4 * values.size());
    block.push_back(1);
    for (int v : values) {
        // Unsigned, so that the shifts below split a negative value into its plain two's
        // complement bytes: -2 gives FE FF FF FF.
        const auto u = static_cast<std::uint32_t>(v);
        for (int b = 0; b < 4; ++b) block.push_back(static_cast<std::uint8_t>(u >> (8 * b)));
    }
    std::string out;
    // Each started group of three bytes takes four characters: 5 bytes give (5 + 2) / 3 * 4 = 8.
    out.reserve((block.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < block.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, block.size() - i);
        std::uint32_t chunk = block[i] << 16;
        if (n > 1) chunk |= block[i + 1] << 8;
        if (n > 2) chunk |= block[i + 2];
        out += kAlphabet[(chunk >> 18) & 63];
        out += kAlphabet[(chunk >> 12) & 63];
        out += n > 1 ? kAlphabet[(chunk >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[chunk & 63] : '=';
    }
    return out;
}

DecodedIntArray DecodeIntArray(std::string_view text) {
    DecodedIntArray result;
    auto block = DecodeBase64(text, &result.error);
    if (!block) return result;
    // Empty text decodes to an empty block and is refused here, while an empty array still has its
    // kind byte: "AQ==" gives zero values.
    if (block->empty() || (block->size() - 1) % 4 != 0) {
        result.error = "a block of " + std::to_string(block->size()) + " bytes, which is not 1 + 4n";
        return result;
    }
    if ((*block)[0] != 1) {
        result.error = "the array kind " + std::to_string((*block)[0]) + " instead of 1";
        return result;
    }
    std::vector<int> values;
    values.reserve((block->size() - 1) / 4);
    for (std::size_t i = 1; i < block->size(); i += 4) {
        const std::uint32_t u = (*block)[i] | ((*block)[i + 1] << 8) | ((*block)[i + 2] << 16) |
                                (static_cast<std::uint32_t>((*block)[i + 3]) << 24);
        values.push_back(static_cast<int>(u));
    }
    result.values = std::move(values);
    return result;
}

}  // namespace game
