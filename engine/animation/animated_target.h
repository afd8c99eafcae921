// The face a component shows to animation clips so that they can drive its own float properties
// (a renderer's "color.a", a sprite frame index), beside the transform values the animator sets itself.
#pragma once

namespace engine {

// Implemented by components alongside Component. The animator offers a track's value to the
// components of the track's object in the order they were added; the first one that returns true
// gets that track's values from then on (and is asked first again each frame).
class AnimatedTarget {
public:
    virtual ~AnimatedTarget() = default;

    // Sets the property with this id (engine::PropertyId(name)) and returns true; returns false
    // and changes nothing when the component has no such property.
    virtual bool SetAnimatedFloat(int propertyId, float value) = 0;
};

}  // namespace engine
