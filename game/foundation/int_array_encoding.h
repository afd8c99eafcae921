// The stored form of an integer array: Base64 (standard alphabet, padded) of a byte block
// holding a kind byte 1 and then each element as a little-endian signed 32-bit integer.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game {

std::string EncodeIntArray(std::span<const int> values);

// Nothing, with the reason, when the text is not valid Base64, its block length is not
// 1 + 4n, or its kind byte is not 1.
struct DecodedIntArray {
    std::optional<std::vector<int>> values;
    std::string error;
};
DecodedIntArray DecodeIntArray(std::string_view text);

}  // namespace game
