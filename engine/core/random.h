// The game's one random generator (xorshift128), seeded once. Integer ranges exclude the upper
// bound, real ranges include both bounds.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    static void InitState(std::uint32_t seed);
    // lo .. hi-1; lo when hi <= lo.
    static int Range(int lo, int hi);
    // lo .. hi, both included.
    static float Range(float lo, float hi);
    // 0 .. 1, both included.
    static float value();

    struct State {
        std::uint32_t x, y, z, w;
    };
    static State GetState() { return state_; }
    static void SetState(State s) { state_ = s; }

private:
    static std::uint32_t Next();
    static State state_;
};

}  // namespace engine
