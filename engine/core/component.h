// The base of every behaviour attached to a scene object, and the contract of its hooks.
#pragma once

#include <string_view>

#include "engine/sequence/sequence.h"

namespace engine {

class Collider;
class GameObject;
class Scene;
class Transform;
struct Time;

class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    Scene& scene() const;
    const Time& time() const;

    // A disabled component gets no Update, FixedUpdate or pointer hooks; its sequences go on.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    // Hooks. Each runs on the main loop; ordering guarantees:
    // Awake runs once, when the component's object is first active in the hierarchy after the
    //   construction block that created it ended (so every object of a scene or a clone exists).
    virtual void Awake() {}
    // OnEnable runs right after Awake, and whenever the component becomes active and enabled again.
    virtual void OnEnable() {}
    // Start runs once before the component's first Update, at the start of the next frame,
    //   after every component of the scene has run Awake.
    virtual void Start() {}
    // FixedUpdate runs before each physics step of 0.02 s of game time (none at time scale 0).
    virtual void FixedUpdate() {}
    // OnTriggerEnter runs after the physics step in which another collider entered one of this
    //   object's trigger volumes (or this object's collider entered another's); contacts of one
    //   step arrive in a fixed order, earliest first.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    // Pointer hooks run after the physics steps, before Update: Down when a press lands on this
    //   object's collider, Drag every frame that pointer stays down, Up when it goes up.
    virtual void OnPointerDown() {}
    virtual void OnPointerDrag() {}
    virtual void OnPointerUp() {}
    // Update runs once per frame; sequences resume after it; LateUpdate after those.
    virtual void Update() {}
    virtual void LateUpdate() {}
    // OnDisable runs when the component stops being active and enabled; when it is because the
    //   object became inactive, its sequences have already been stopped.
    virtual void OnDisable() {}
    // OnApplicationQuit runs once for every awakened component when the application quits.
    virtual void OnApplicationQuit() {}
    // OnDestroy runs when the object is destroyed at the end of a frame.
    virtual void OnDestroy() {}

    // Timed sequences owned by this component: they run at once up to their first wait, and all
    // end when the object becomes inactive. Started on an inactive object they do not run.
    void StartSequence(Sequence sequence);
    void StartSequence(std::string_view name, Sequence sequence);
    void StopSequence(std::string_view name);
    void StopAllSequences();

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Scene;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awakened_ = false;
    bool started_ = false;
    bool startQueued_ = false;  // in the scene's list of components to start
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
};

}  // namespace engine
