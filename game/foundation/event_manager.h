// The integer-keyed event bus through which hit detectors tell the round what a stone touched.
// Dispatch works on the listeners as they stood when the publish began.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "game/foundation/common.h"

namespace game {

// A parameterless callback bound to one object and one of its member functions. Two listeners
// made separately for the same object and function are equal.
class Listener {
    template <class T>
    struct MemberOf;
    template <class C>
    struct MemberOf<void (C::*)()> {
        using Class = C;
    };

public:
    template <auto F>
    static Listener Of(typename MemberOf<decltype(F)>::Class* object) {
        using C = typename MemberOf<decltype(F)>::Class;
        return Listener(object, [](void* o) { (static_cast<C*>(o)->*F)(); }, &Identity<F>);
    }

    void operator()() const { thunk_(object_); }
    bool operator==(const Listener& other) const { return object_ == other.object_ && id_ == other.id_; }

private:
    template <auto F>
    static inline const char Identity = 0;

    Listener(void* object, void (*thunk)(void*), const void* id) : object_(object), thunk_(thunk), id_(id) {}

    void* object_;
    void (*thunk_)(void*);
    const void* id_;
};

// Sees every publish as it starts, before its listeners run (the headless trace). Installed on
// the session: `session.SetObserver<EventObserver>(&observer)`.
class EventObserver {
public:
    virtual ~EventObserver() = default;
    virtual void OnPublish(int eventNumber) = 0;
};

class EventManager : public Component {
public:
    // The bus of the active scene; looked up on first use and again once its object is gone.
    static EventManager* instance();

    void Init();
    static void StartListening(int eventNumber, Listener listener);
    static void StopListening(int eventNumber, Listener listener);
    static void TriggerEvent(int eventNumber);

    int ListenerCount(int eventNumber) const;

private:
    static EventManager* Live();

    std::optional<std::map<int, std::vector<Listener>>> eventDictionary;
    // Snapshots of the lists being dispatched; nested publishes stack theirs on top.
    std::vector<Listener> dispatch_;

    static inline EventManager* eventManager = nullptr;
    static inline ObjectHandle eventManagerObject;
};

}  // namespace game
