// The state machine an Animator plays: named states with their clips, trigger transitions between
// them and a default state. Built once by the scene and shared by every animator that uses it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AnimationClip;

struct AnimatorStateDef {
    std::string name;
    const AnimationClip* clip = nullptr;  // null: an empty state that drives nothing
    float speed = 1.0f;
    // The state to go to when a non-looping clip has played to its end; "" stays on the last pose.
    std::string next;
};

class AnimatorController {
public:
    // Triggers are kept by an animator as bits, so one controller knows at most this many.
    static constexpr int MAX_TRIGGERS = 64;
    static constexpr int NO_STATE = -1;

    struct State {
        std::string name;
        int nameHash = 0;  // AnimationHash(name): the state's short name hash
        const AnimationClip* clip = nullptr;
        float speed = 1.0f;
        std::string nextName;
        int nextHash = 0;
        bool hasNext = false;
        int next = NO_STATE;  // index, once a state of that name exists
    };

    struct Transition {
        bool fromAnyState = false;
        int fromHash = 0;
        int triggerHash = 0;
        int toHash = 0;
        int from = NO_STATE;  // indices, resolved as states are added
        int to = NO_STATE;
        int trigger = 0;      // index into the controller's triggers
        std::string fromName, toName;  // for the messages of Check
    };

    std::string name;

    // The first state added is the default until SetDefaultState names another.
    AnimatorController& AddState(AnimatorStateDef def);
    // Names may refer to states added later. Transitions are tried in the order they were added,
    // those from any state before those from the current one; an any-state transition may lead
    // back into the current state, which restarts it.
    AnimatorController& AddTransition(std::string_view from, std::string_view trigger, std::string_view to);
    AnimatorController& AddAnyStateTransition(std::string_view trigger, std::string_view to);
    void SetDefaultState(std::string_view stateName);

    int StateCount() const { return static_cast<int>(states_.size()); }
    const State& state(int index) const { return states_[static_cast<std::size_t>(index)]; }
    int FindState(int nameHash) const;  // index or NO_STATE
    int defaultState() const;           // index or NO_STATE

    std::span<const Transition> transitions() const { return transitions_; }
    int TriggerCount() const { return static_cast<int>(triggers_.size()); }
    int FindTrigger(int hash) const;  // index or -1: a trigger no transition uses

    // Logs every name that leads nowhere (a transition's or a next state's, the default) and
    // returns whether there was none; for the scene builder to call once it is done.
    bool Check() const;

private:
    void Resolve();

    std::vector<State> states_;
    std::vector<Transition> transitions_;
    std::vector<int> triggers_;
    std::string defaultName_;
    int defaultHash_ = 0;
    bool hasDefault_ = false;
};

}  // namespace engine
