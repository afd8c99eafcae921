// The scene: owns every object, runs the frame loop and the lifecycle hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/sequence/sequence.h"

namespace engine {

class Scene;
class Session;

// A template object: a recipe that builds one clone under the given parent.
using Prefab = std::function<GameObject&(Scene&, Transform* parent)>;

// A runtime service that takes part in the frame (physics, input, rendering, audio).
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual void PhysicsStep(Scene&) {}  // after FixedUpdate, once per physics step
    virtual void Input(Scene&) {}        // after the physics steps, before Update
    virtual void Render(Scene&) {}       // after LateUpdate
};

class Scene {
public:
    // A scene on its own session (engine tests), or on the app's.
    Scene();
    explicit Scene(Session& session);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Objects made while a construction block is open get Awake/OnEnable when the outermost
    // block closes, so that a recipe can wire its objects together first.
    class Construction {
    public:
        explicit Construction(Scene& scene) : scene_(scene) { ++scene_.constructionDepth_; }
        ~Construction() {
            if (--scene_.constructionDepth_ == 0) scene_.FlushAwake();
        }
        Construction(const Construction&) = delete;
        Construction& operator=(const Construction&) = delete;

    private:
        Scene& scene_;
    };

    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    GameObject& Instantiate(const Prefab& prefab, Transform* parent = nullptr);
    // Deferred: the object and its children go at the end of the frame.
    void Destroy(GameObject& object);
    GameObject* FindById(std::uint32_t id) const;

    // The first active object with the tag, in creation order.
    GameObject* FindWithTag(std::string_view tag) const;
    GameObject* FindByName(std::string_view name, bool includeInactive = true) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto& o : objects_) {
            if (o->destroyed_ || (!includeInactive && !o->activeInHierarchy())) continue;
            if (auto* c = o->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    void AddSystem(SceneSystem& system) { systems_.push_back(&system); }
    // Takes the system into the frame as the scene's one system of type T, found again with
    // GetSystem<T>(); false (and nothing changes) when the scene has one already.
    template <class T>
    bool RegisterSystem(T& system) {
        if (GetSystem<T>()) return false;
        typedSystems_.emplace_back(std::type_index(typeid(T)), &system);
        AddSystem(system);
        return true;
    }
    template <class T>
    T* GetSystem() const {
        for (const auto& [type, system] : typedSystems_)
            if (type == std::type_index(typeid(T))) return static_cast<T*>(system);
        return nullptr;
    }
    // Takes a system out of the frame (a system that goes before its scene calls this).
    void RemoveSystem(SceneSystem& system);

    // One frame of dt real seconds: Start of new components, physics steps (FixedUpdate, step,
    // trigger enters), input, Update, sequences, LateUpdate, render, end-of-frame sequences,
    // deferred destruction.
    void Tick(float dt);
    // Runs OnApplicationQuit on every awakened component, in creation order.
    void Quit();

    // Whether a scene of this serial is still alive (handles outlive scenes in tests).
    static bool IsLive(const Scene* scene, std::uint64_t serial);
    std::uint64_t serial() const { return serial_; }
    // Grows whenever the hierarchy or a set of components changes, so lookups can be cached.
    std::uint64_t structureVersion() const { return structureVersion_; }
    void StructureChanged() { ++structureVersion_; }

    // The run this scene belongs to: its screen, cameras and observers.
    Session& session() const { return *session_; }

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Scheduler& scheduler() { return scheduler_; }

    // Phase hook for the app: work that must run at the start of each frame (main-loop queue).
    std::function<void()> onFrameStart;

private:
    friend class GameObject;
    friend class Component;
    explicit Scene(Session* session);
    void Register(Component& component);
    void QueueStart(Component& c) {
        if (c.started_ || c.startQueued_) return;
        c.startQueued_ = true;
        pendingStart_.push_back(&c);
    }
    void FlushAwake();
    void AwakeAndEnable(Component& c);
    void RunStarts();
    void DestroyPending();
    void DestroyNow(GameObject& object);

    // First, so that the session outlives every component (cameras leave it as they go).
    std::unique_ptr<Session> ownSession_;
    Session* session_;
    std::uint64_t serial_;
    std::uint64_t structureVersion_ = 0;
    Time time_;
    Scheduler scheduler_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;  // creation order
    std::vector<Component*> pendingAwake_;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> startingNow_;
    std::vector<GameObject*> pendingDestroy_;
    std::vector<SceneSystem*> systems_;
    std::vector<std::pair<std::type_index, SceneSystem*>> typedSystems_;
    std::uint32_t nextId_ = 1;
    int constructionDepth_ = 0;
    double fixedAccumulator_ = 0.0;
    bool quitting_ = false;
    bool flushing_ = false;
};

}  // namespace engine
