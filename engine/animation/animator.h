// The component that plays an AnimatorController on its object: hashed triggers move it between
// states, and each frame the current state's clip sets the values of its tracks.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/animator_controller.h"
#include "engine/core/component.h"

namespace engine {

class AnimatedTarget;
class AnimationClip;
class AnimationCurve;
class Transform;
struct Sprite;

enum class AnimatorUpdateMode : std::uint8_t {
    Normal,        // game time: stands still while the time scale is 0
    UnscaledTime,  // real time: menus that animate during a pause
};

// Runs in LateUpdate, after Update and the frame's sequences, so a trigger set by either this
// frame takes effect this frame. Every time it becomes active and enabled it starts over in the
// default state with no trigger pending, and sets that state's first pose at once. When it stops being active and enabled it puts back every
// transform value, colour and picture its clips drive as they were when it was first bound, so a
// pooled effect or a panel that faded itself away comes back as the scene built it.
class Animator : public Component {
public:
    struct StateInfo {
        int shortNameHash = 0;       // AnimationHash of the state's name; 0 without a state
        float normalizedTime = 0.0f;  // clip seconds played / clip length; counts loops, passes 1
                                      // on a clip held at its end; 0 for an empty state
        float length = 0.0f;         // seconds the state takes at its own speed (0 when empty)
    };

    // Shared, owned by the scene; read when the animator is enabled (and again if it changes).
    const AnimatorController* controller = nullptr;
    float speed = 1.0f;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    // A trigger stays set until a transition from the state the animator is in (or from any
    // state) uses it up; one that no transition of the controller uses is ignored.
    void SetTrigger(int hash);
    void ResetTrigger(int hash);
    // Enters the state at its start at once, whatever triggers are pending.
    void Play(int stateHash);
    // Layer 0 is the only layer; any other gives an empty StateInfo.
    StateInfo GetCurrentAnimatorStateInfo(int layer) const;

    void OnEnable() override;
    void Start() override;  // picks up a controller set after the animator was enabled
    void LateUpdate() override;
    void OnDisable() override;

private:
    enum class Channel : std::uint8_t {
        None,
        PositionX,
        PositionY,
        PositionZ,
        ScaleX,
        ScaleY,
        ScaleZ,
        Scale,
        EulerZ,
        ColorR,
        ColorG,
        ColorB,
        ColorA,
        Picture,
        Custom,
    };
    // A track tied to the object it drives, with that property's value when it was bound. Every
    // state's tracks are bound when the controller is, never per frame.
    struct Binding {
        const AnimationCurve* curve = nullptr;
        const AnimationClip* clip = nullptr;  // Picture: its sprites
        Transform* transform = nullptr;
        AnimatedTarget* target = nullptr;  // Custom: found by the first value it accepts
        glm::vec4* color = nullptr;        // Color*: the drawable's colour
        const Sprite** sprite = nullptr;     // Picture: the drawable's sprite
        int propertyId = 0;
        Channel channel = Channel::None;
        glm::vec3 defaultVector{0.0f};  // position or scale
        glm::quat defaultRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec4 defaultColor{1.0f};
        const Sprite* defaultSprite = nullptr;
    };
    struct StateBindings {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        bool resolved = false;
    };

    bool EnsureBound();  // true once the tables match `controller`; resets when it changed
    void Enter(int state);
    void ConsumeTrigger();
    void ResolveState(int state);
    void BindDrawable(Binding& b, const AnimationClip& clip);
    void RestoreDefaults();
    void Apply(float clipTime);
    void ApplyCustom(Binding& binding, float value);
    Transform* FindPath(std::string_view path) const;

    const AnimatorController* bound_ = nullptr;
    std::vector<StateBindings> stateBindings_;
    std::vector<Binding> bindings_;
    std::uint64_t pending_ = 0;  // bit i: the controller's trigger i
    int current_ = AnimatorController::NO_STATE;
    double stateTime_ = 0.0;  // clip seconds since the state was entered
};

}  // namespace engine
