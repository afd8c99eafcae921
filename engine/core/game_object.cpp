/*
 * Keeps an object's active state in step with its parents and passes changes on to its components.
 * SetActive first recomputes the cached flags of the whole subtree and only then runs hooks, so
 * the first hook already finds them up to date. ObjectHandle looks its object up by scene, serial
 * and id instead of holding a pointer to it.
 */
#include "engine/core/game_object.h"

#include "engine/core/scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name, std::uint32_t id)
    : scene_(&scene), name_(std::move(name)), id_(id), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::RefreshHierarchyFlag() {
    const Transform* parent = transform_.parent();
    // Reads the parent's cached flag, so that one must be current first; the recursion therefore
    // runs from the top down.
    activeInHierarchy_ = activeSelf_ && !destroyed_ && (!parent || parent->gameObject().activeInHierarchy_);
    for (Transform* child : transform_.children()) child->gameObject().RefreshHierarchyFlag();
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    const bool wasActive = activeInHierarchy_;
    activeSelf_ = value;
    RefreshHierarchyFlag();
    if (wasActive != activeInHierarchy_) PropagateActivation(activeInHierarchy_);
}

void GameObject::PropagateActivation(bool nowActive) {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (nowActive) {
            if (!c.awakened_) {
                // Inside a construction block the component stays in the scene's pending list, to
                // be awakened by a later flush.
                if (scene_->constructionDepth_ == 0) scene_->AwakeAndEnable(c);
            } else if (c.enabled_ && !c.enabledCalled_) {
                c.enabledCalled_ = true;
                scene_->QueueStart(c);
                c.OnEnable();
            }
        } else {
            scene_->scheduler_.StopAll(&c);
            if (c.enabledCalled_) {
                c.enabledCalled_ = false;
                c.OnDisable();
            }
        }
        // A hook may have flipped this object again; the nested call did the rest.
        if (activeInHierarchy() != nowActive) return;
    }
    for (std::size_t i = 0; i < transform_.children().size(); ++i) {
        GameObject& child = transform_.children()[i]->gameObject();
        // A child that is switched off itself was inactive before and stays so, and its subtree
        // gets no hooks.
        if (child.activeSelf_) child.PropagateActivation(nowActive);
    }
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    // Must be set before Register, which may run Awake at once.
    component->gameObject_ = this;
    Component& ref = *component;
    components_.push_back(std::move(component));
    scene_->StructureChanged();
    scene_->Register(ref);
}

ObjectHandle::ObjectHandle(GameObject* object)
    : scene_(object ? &object->scene() : nullptr),
      serial_(object ? object->scene().serial() : 0),
      id_(object ? object->id() : 0) {}

GameObject* ObjectHandle::get() const {
    // The scene may be gone, so IsLive has to pass before scene_ is used.
    if (!scene_ || !Scene::IsLive(scene_, serial_)) return nullptr;
    return scene_->FindById(id_);
}

}  // namespace engine
