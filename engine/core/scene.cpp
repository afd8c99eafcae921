/*
 * Owns the scene's objects and drives their components through each frame. New components wait in
 * pendingAwake_, then in pendingStart_, and get frame hooks only once started. Tick runs a frame
 * in a fixed order: starts, physics steps, input, updates, sequences, late updates, rendering,
 * end-of-frame sequences and destruction. Destroy only queues an object, and the end of Tick frees
 * it. The list of live scenes with their serials lets a handle find out that its scene is gone.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/application.h"
#include "engine/core/session.h"

namespace engine {

namespace {

// A static inside the function exists as soon as the first scene asks for it, even if that scene
// is built during static initialisation.
std::vector<const Scene*>& LiveScenes() {
    static std::vector<const Scene*> live;
    return live;
}
std::uint64_t nextSerial = 1;

template <class T>
void EraseValue(std::vector<T>& v, const T& value) {
    v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

}  // namespace

Scene::Scene() : Scene(nullptr) {}

Scene::Scene(Session& session) : Scene(&session) {}

// Without a session the scene makes and owns one; otherwise it only points at the caller's, which
// must outlive its use here. session_ reads ownSession_, so ownSession_ has to be declared before
// it in the class.
Scene::Scene(Session* session)
    : ownSession_(session ? nullptr : std::make_unique<Session>()),
      session_(session ? session : ownSession_.get()),
      serial_(nextSerial++),
      scheduler_(time_) {
    LiveScenes().push_back(this);
    objects_.reserve(1024);
    components_.reserve(4096);
    pendingStart_.reserve(1024);
    startingNow_.reserve(1024);
    pendingDestroy_.reserve(16);
}

Scene::~Scene() {
    // Leaving the list first makes every ObjectHandle into this scene read as empty from here on.
    EraseValue(LiveScenes(), static_cast<const Scene*>(this));
    if (Application::activeScene() == this) Application::SetActiveScene(nullptr);
    // Sequences belong to components, so they end before the objects free those. This path calls
    // neither OnDisable nor OnDestroy.
    scheduler_.StopEverything();
    components_.clear();
    // Children first would not matter: nothing runs in destructors of components.
    objects_.clear();
}

// Clears the system from both lists, since an entry left in either would still point at it after
// its owner frees it.
void Scene::RemoveSystem(SceneSystem& system) {
    EraseValue(systems_, &system);
    typedSystems_.erase(std::remove_if(typedSystems_.begin(), typedSystems_.end(),
                                       [&](const auto& entry) { return entry.second == &system; }),
                        typedSystems_.end());
}

// A new scene can get the address of an old one; the serial tells them apart. The pointer passed
// in is only compared, never followed, so it may dangle.
bool Scene::IsLive(const Scene* scene, std::uint64_t serial) {
    for (const Scene* s : LiveScenes())
        if (s == scene) return s->serial_ == serial;
    return false;
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    // Rising ids and appending at the end keep objects_ sorted by id, which FindById relies on.
    const std::uint32_t id = nextId_++;
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name), id));
    GameObject& object = *objects_.back();
    if (parent) object.transform().SetParent(parent);
    return object;
}

GameObject& Scene::Instantiate(const Prefab& prefab, Transform* parent) {
    // While the block is open, new components only queue for Awake, so their hooks later find the
    // whole clone built.
    Construction block(*this);
    return prefab(*this, parent);
}

GameObject* Scene::FindById(std::uint32_t id) const {
    // Ids grow with creation order and objects_ keeps that order, so a binary search finds it.
    auto it = std::lower_bound(objects_.begin(), objects_.end(), id,
                               [](const std::unique_ptr<GameObject>& o, std::uint32_t v) { return o->id() < v; });
    if (it == objects_.end() || (*it)->id() != id || (*it)->destroyed_) return nullptr;
    return it->get();
}

// Scans in creation order, so the oldest active object wins when several share the tag.
GameObject* Scene::FindWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (!o->destroyed_ && o->tag_ == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* Scene::FindByName(std::string_view name, bool includeInactive) const {
    for (auto& o : objects_)
        if (!o->destroyed_ && o->name_ == name && (includeInactive || o->activeInHierarchy())) return o.get();
    return nullptr;
}

void Scene::Register(Component& component) {
    components_.push_back(&component);
    pendingAwake_.push_back(&component);
    if (constructionDepth_ == 0) FlushAwake();
}

void Scene::AwakeAndEnable(Component& c) {
    // Taken off the list and marked awakened before the hook runs, so a hook that causes another
    // activation cannot awaken it twice.
    EraseValue(pendingAwake_, &c);
    c.awakened_ = true;
    QueueStart(c);
    c.Awake();
    // Awake may have disabled the component, deactivated its object, or switched it off and on so
    // that OnEnable already ran; each of these skips the call here.
    if (c.enabled_ && !c.enabledCalled_ && c.gameObject_->activeInHierarchy()) {
        c.enabledCalled_ = true;
        c.OnEnable();
    }
}

void Scene::FlushAwake() {
    // Awake in creation order; a hook that makes new objects appends to the list, and the
    // scan starts over so nothing is skipped. Components of inactive objects stay pending.
    if (flushing_) return;  // the running pass will reach what a hook just made
    flushing_ = true;
    for (std::size_t i = 0; i < pendingAwake_.size();) {
        Component* c = pendingAwake_[i];
        if (c->awakened_ || c->gameObject_->destroyed_) {
            pendingAwake_.erase(pendingAwake_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (c->gameObject_->activeInHierarchy()) {
            AwakeAndEnable(*c);
            i = 0;
            continue;
        }
        ++i;
    }
    flushing_ = false;
}

void Scene::RunStarts() {
    if (pendingStart_.empty()) return;
    // After the swap, whatever a Start hook queues goes into the other list and waits for the next
    // frame, and this loop's list does not change under it.
    startingNow_.swap(pendingStart_);
    for (std::size_t i = 0; i < startingNow_.size(); ++i) {
        Component* c = startingNow_[i];
        // Cleared even when Start is not run, so the component can be queued again once it is
        // active and enabled.
        c->startQueued_ = false;
        if (c->started_ || c->gameObject_->destroyed_) continue;
        // One that is not active and enabled comes back here when it becomes so.
        if (c->isActiveAndEnabled()) {
            c->started_ = true;
            c->Start();
        }
    }
    startingNow_.clear();
}

void Scene::Tick(float dt) {
    ++time_.frameCount;
    time_.unscaledDeltaTime = dt;
    time_.unscaledTime += dt;
    // The cap applies before the scale: with a maximum of 0.1 and a scale of 0.5, a frame of 0.4 s
    // advances game time by 0.05 s.
    const float scaled = std::min(dt, time_.maximumDeltaTime) * time_.timeScale;
    const double frameTime = time_.time + scaled;

    if (onFrameStart) onFrameStart();
    RunStarts();

    // Physics steps catch game time up in steps of fixedDeltaTime.
    while (time_.fixedTime + time_.fixedDeltaTime <= frameTime + 1e-9) {
        // With steps of 0.02 from 0, a frame ending at 0.05 runs steps at 0.02 and 0.04; the
        // remaining 0.01 carries over to the next frame. The small tolerance in the condition
        // keeps rounding from delaying a step that is just due.
        time_.fixedTime += time_.fixedDeltaTime;
        time_.time = time_.fixedTime;
        time_.deltaTime = time_.fixedDeltaTime;
        time_.inFixedStep = true;
        // The count is taken before the loop and entries are read by index, because a hook may add
        // components and make the vector reallocate. Those added wait for a later pass.
        const std::size_t n = components_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = components_[i];
            if (c->started_ && c->isActiveAndEnabled()) c->FixedUpdate();
        }
        for (SceneSystem* s : systems_) s->PhysicsStep(*this);
    }
    time_.inFixedStep = false;
    // The steps set time and deltaTime to their own values; both go back to the frame's before
    // input and Update read them.
    time_.time = frameTime;
    time_.deltaTime = scaled;

    for (SceneSystem* s : systems_) s->Input(*this);

    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c->started_ && c->isActiveAndEnabled()) c->Update();
    }
    scheduler_.ResumeFrame();
    const std::size_t m = components_.size();
    for (std::size_t i = 0; i < m; ++i) {
        Component* c = components_[i];
        if (c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
    }
    for (SceneSystem* s : systems_) s->Render(*this);
    scheduler_.ResumeEndOfFrame();
    // Comes last, so an object destroyed during the frame stays valid for the loops above.
    DestroyPending();
}

void Scene::Quit() {
    if (quitting_) return;
    quitting_ = true;
    // The size is read again each round, so awakened components that a quit hook adds are told as
    // well.
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (components_[i]->awakened_) components_[i]->OnApplicationQuit();
}

void Scene::Destroy(GameObject& object) {
    if (object.destroyed_) return;
    if (std::find(pendingDestroy_.begin(), pendingDestroy_.end(), &object) == pendingDestroy_.end())
        pendingDestroy_.push_back(&object);
}

void Scene::DestroyPending() {
    // The last one queued goes first, and objects that hooks queue on the way are destroyed in the
    // same call.
    while (!pendingDestroy_.empty()) {
        GameObject* o = pendingDestroy_.back();
        pendingDestroy_.pop_back();
        if (!o->destroyed_) DestroyNow(*o);
    }
}

void Scene::DestroyNow(GameObject& object) {
    // Deactivating first stops the sequences and runs OnDisable throughout the subtree before any
    // OnDestroy. Children then go before their parent's own components.
    if (object.activeInHierarchy()) object.SetActive(false);
    while (!object.transform().children().empty()) DestroyNow(object.transform().children().back()->gameObject());
    for (auto& c : object.components_) {
        scheduler_.StopAll(c.get());
        if (c->awakened_) c->OnDestroy();
        // The scene's lists hold plain pointers, so they must drop this component before erasing
        // the object frees it.
        EraseValue(components_, c.get());
        EraseValue(pendingAwake_, c.get());
        EraseValue(pendingStart_, c.get());
    }
    object.destroyed_ = true;
    StructureChanged();
    // A child may be queued on its own as well; it goes here with its parent, so its queued
    // pointer must not outlive it.
    EraseValue(pendingDestroy_, &object);
    // The parent's loop over its children ends only when each destroyed child has left its list.
    object.transform().SetParent(nullptr);
    const std::uint32_t id = object.id();
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](auto& p) { return p.get() == &object; });
    // Frees the object and its components, so object must not be used after this.
    if (it != objects_.end()) objects_.erase(it);
    (void)id;
}

}  // namespace engine
