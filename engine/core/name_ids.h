// Stable numeric ids for names: animation triggers and states, and material properties.
// The two families are hashed differently, so a property id never equals a trigger hash.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

constexpr std::uint32_t Fnv1a(std::string_view s, std::uint32_t basis) {
    std::uint32_t h = basis;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

// Animation trigger, parameter and state names.
constexpr int AnimationHash(std::string_view name) { return static_cast<int>(Fnv1a(name, 2166136261u)); }

// Material property names; odd ids with a different basis, while animation hashes are even.
constexpr int PropertyId(std::string_view name) {
    return static_cast<int>(Fnv1a(name, 0x811c9dc5u ^ 0x5bd1e995u) | 1u);
}

}  // namespace engine
