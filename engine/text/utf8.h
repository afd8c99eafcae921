// UTF-8 decoding for text from files and the user: never reads past the input, never fails.
// Each maximal ill-formed subsequence (a stray continuation byte, a truncated, overlong or
// surrogate sequence, a value past U+10FFFF) decodes to one U+FFFD, as Unicode recommends, so
// the same bytes always give the same characters.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace engine {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// The code point starting at text[pos]; pos moves past it (at least one byte). pos < size.
char32_t DecodeUtf8At(std::string_view text, std::size_t& pos);

// Decodes into out, stopping when it is full; returns the code points written. *complete (when
// given) tells whether the whole text fitted.
std::size_t DecodeUtf8(std::string_view text, std::span<char32_t> out, bool* complete = nullptr);

}  // namespace engine
