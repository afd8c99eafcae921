// A clip: keyframed float tracks over a fixed length, each driving one property of one object
// below the animator (its transform values, its drawable's colour or picture, or a component's
// AnimatedTarget property).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/core/name_ids.h"

namespace engine {

struct Sprite;

// Properties the animator sets itself; any other id goes to an AnimatedTarget.
namespace animated_property {
inline constexpr int LOCAL_POSITION_X = PropertyId("localPosition.x");
inline constexpr int LOCAL_POSITION_Y = PropertyId("localPosition.y");
inline constexpr int LOCAL_POSITION_Z = PropertyId("localPosition.z");
inline constexpr int LOCAL_SCALE_X = PropertyId("localScale.x");
inline constexpr int LOCAL_SCALE_Y = PropertyId("localScale.y");
inline constexpr int LOCAL_SCALE_Z = PropertyId("localScale.z");
inline constexpr int LOCAL_SCALE = PropertyId("localScale");  // uniform: sets all three axes
// Degrees about z, keeping the x and y Euler angles (z first, then x, then y, as editors show them).
inline constexpr int LOCAL_EULER_ANGLES_Z = PropertyId("localEulerAngles.z");
// The colour of the object's sprite renderer, UI image, UI text or world text (the first it has).
inline constexpr int COLOR_R = PropertyId("color.r");
inline constexpr int COLOR_G = PropertyId("color.g");
inline constexpr int COLOR_B = PropertyId("color.b");
inline constexpr int COLOR_A = PropertyId("color.a");
// The picture of the object's sprite renderer or UI image: the curve's value, rounded, is an index
// into the clip's `sprites`.
inline constexpr int SPRITE = PropertyId("sprite");
}  // namespace animated_property

struct AnimationTrack {
    // Object names from the animator's object down, joined by '/'; "" is the animator's own object.
    std::string path;
    int propertyId = 0;  // PropertyId(name)
    AnimationCurve curve;
};

// Clips are built by the scene and shared by every animator whose controller plays them; they must
// outlive those animators and not change once an animator has played them.
class AnimationClip {
public:
    std::string name;
    // Seconds. This, not the keys, decides when the clip ends or wraps, so a sequence that waits for
    // the clip can read its length up front.
    float length = 0.0f;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    // The pictures sprite tracks show, by index; owned by whoever made the sprites (the scene).
    std::vector<const Sprite*> sprites;

    AnimationClip& AddTrack(std::string path, std::string_view property, AnimationCurve curve);
};

}  // namespace engine
