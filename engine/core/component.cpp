/*
 * Links a component to its object's scene and turns changes of its enabled flag into OnEnable and
 * OnDisable calls. The scene, time and sequence calls go through gameObject_, which is null until
 * GameObject::Attach sets it, so a component's constructor must not use them.
 */
#include "engine/core/component.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "platform/log/log.h"

namespace engine {

Transform& Component::transform() const { return gameObject_->transform(); }
Scene& Component::scene() const { return gameObject_->scene(); }
const Time& Component::time() const { return gameObject_->scene().time(); }

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // Before Awake, or under an inactive object, only the flag changes; AwakeAndEnable or
    // PropagateActivation reads it later.
    if (!awakened_ || !gameObject_->activeInHierarchy()) return;
    if (value && !enabledCalled_) {
        // Set before the hook runs, so a SetEnabled call inside OnEnable sees the current state
        // and the two hooks stay paired.
        enabledCalled_ = true;
        scene().QueueStart(*this);
        OnEnable();
    } else if (!value && enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

void Component::StartSequence(Sequence sequence) { StartSequence({}, std::move(sequence)); }

void Component::StartSequence(std::string_view name, Sequence sequence) {
    if (!gameObject_->activeInHierarchy()) {
        platform::Log::Error("Sequence couldn't be started because the game object '" + gameObject_->name() +
                             "' is inactive!");
        return;
    }
    scene().scheduler().Start(this, name, std::move(sequence));
}

void Component::StopSequence(std::string_view name) { scene().scheduler().StopByName(this, name); }

void Component::StopAllSequences() { scene().scheduler().StopAll(this); }

}  // namespace engine
