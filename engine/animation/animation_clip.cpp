/*
 * Each call appends one track, storing the property as an id, and returns the clip for chaining.
 */
#include "engine/animation/animation_clip.h"

#include <utility>

namespace engine {

AnimationClip& AnimationClip::AddTrack(std::string path, std::string_view property, AnimationCurve curve) {
    tracks.push_back(AnimationTrack{std::move(path), PropertyId(property), std::move(curve)});
    return *this;
}

}  // namespace engine
