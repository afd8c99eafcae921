/*
 * Steps one shared state with xorshift and maps each 32-bit result onto the range asked for. Every
 * draw moves that same state, so adding or dropping a call changes the results after it.
 */
#include "engine/core/random.h"

namespace engine {

Random::State Random::state_{123456789u, 362436069u, 521288629u, 88675123u};

void Random::InitState(std::uint32_t seed) {
    // Spread the seed over the four words the way a Mersenne-Twister init does.
    std::uint32_t s[4];
    s[0] = seed;
    for (std::uint32_t i = 1; i < 4; ++i) s[i] = 1812433253u * (s[i - 1] ^ (s[i - 1] >> 30)) + i;
    state_ = {s[0], s[1], s[2], s[3]};
    // From an all-zero state Next would return 0 forever.
    if ((state_.x | state_.y | state_.z | state_.w) == 0) state_.w = 1;
}

std::uint32_t Random::Next() {
    std::uint32_t t = state_.x ^ (state_.x << 11);
    state_.x = state_.y;
    state_.y = state_.z;
    state_.z = state_.w;
    state_.w = state_.w ^ (state_.w >> 19) ^ t ^ (t >> 8);
    return state_.w;
}

int Random::Range(int lo, int hi) {
    // An empty range takes no draw and leaves the sequence where it was.
    if (hi <= lo) return lo;
    // The span of two ints can exceed an int, hence 64 bits. For 3 and 7 the span is 4, and a draw
    // of 10 gives 3 + 10 % 4 = 5.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    return static_cast<int>(lo + static_cast<std::int64_t>(Next() % span));
}

// Keeps 23 bits, which a float holds exactly, so the largest draw divides to exactly 1.
float Random::value() { return static_cast<float>(Next() & 0x7FFFFFu) / 8388607.0f; }

float Random::Range(float lo, float hi) { return lo + (hi - lo) * value(); }

}  // namespace engine
