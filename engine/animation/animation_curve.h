// A value over time given by keyframes joined with cubic Hermite segments, as a curve editor draws it.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <limits>
#include <span>
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;   // slope (value per second) arriving at this key from the left
    float outTangent = 0.0f;  // slope leaving this key to the right
};

// Keys are kept sorted by time, at most one key per time. Outside the key range the curve holds
// the nearest end key's value; it does not extrapolate the end tangents.
class AnimationCurve {
public:
    // A tangent of this value (or any infinite one) on either side of a segment makes the segment
    // hold its left key's value until the right key's time: a stepped key.
    static constexpr float STEPPED_TANGENT = std::numeric_limits<float>::infinity();

    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys);

    // A straight line: both keys carry the segment's slope. With t0 == t1 the curve is the
    // single key (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Flat at both ends, smooth in between (zero tangents).
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float value);

    // Inserts the key in time order and returns its index. A key already at that exact time is
    // replaced, so a curve never has two keys at one time.
    std::size_t AddKey(const Keyframe& key);
    void RemoveKey(std::size_t index);
    void Clear() { keys_.clear(); }

    std::span<const Keyframe> Keys() const { return keys_; }
    std::size_t KeyCount() const { return keys_.size(); }

    // Exact at key times (a key's time gives back exactly its value); 0 for a curve without keys.
    // Never allocates. A NaN time gives the first key's value.
    float Evaluate(float t) const;

    // The last key's time; 0 without keys.
    float Duration() const;

private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
