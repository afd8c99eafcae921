/*
 * Holds an animation state machine as growing lists of states, transitions and triggers, linked
 * first by name hash and then by index. Every state or transition that is added ends in Resolve,
 * so names may refer forward and the indices match the lists after each call. Nothing here removes
 * or reorders entries, so an index that was handed out stays good. Check belongs after the last
 * addition, because before that an unmatched name may just not have been added yet.
 */
#include "engine/animation/animator_controller.h"

#include <algorithm>
#include <utility>

#include "engine/core/name_ids.h"
#include "platform/log/log.h"

namespace engine {

AnimatorController& AnimatorController::AddState(AnimatorStateDef def) {
    State s;
    s.nameHash = AnimationHash(def.name);
    s.name = std::move(def.name);
    s.clip = def.clip;
    s.speed = def.speed;
    s.hasNext = !def.next.empty();
    s.nextHash = s.hasNext ? AnimationHash(def.next) : 0;
    s.nextName = std::move(def.next);
    // Looked up before the push, or the new state would find itself. A duplicate is still stored,
    // but lookups by hash stop at the earlier one.
    if (FindState(s.nameHash) != NO_STATE)
        platform::Log::Warning("Animator controller '" + name + "' has two states named '" + s.name +
                               "'; the first one is used");
    states_.push_back(std::move(s));
    Resolve();
    return *this;
}

AnimatorController& AnimatorController::AddTransition(std::string_view from, std::string_view trigger,
                                                      std::string_view to) {
    const int triggerHash = AnimationHash(trigger);
    int index = FindTrigger(triggerHash);
    if (index < 0) {
        // Only a trigger not seen before counts against the limit. With 64 known, indices 0 to 63
        // are taken, and a transition on a 65th is dropped whole.
        if (TriggerCount() >= MAX_TRIGGERS) {
            platform::Log::Error("Animator controller '" + name + "' has too many triggers; '" +
                                 std::string(trigger) + "' is ignored");
            return *this;
        }
        index = TriggerCount();
        triggers_.push_back(triggerHash);
    }
    Transition t;
    t.fromAnyState = from.empty();
    t.fromHash = t.fromAnyState ? 0 : AnimationHash(from);
    t.triggerHash = triggerHash;
    t.toHash = AnimationHash(to);
    t.trigger = index;
    t.fromName = from;
    t.toName = to;
    transitions_.push_back(t);
    Resolve();
    return *this;
}

AnimatorController& AnimatorController::AddAnyStateTransition(std::string_view trigger, std::string_view to) {
    return AddTransition({}, trigger, to);
}

void AnimatorController::SetDefaultState(std::string_view stateName) {
    defaultName_ = stateName;
    defaultHash_ = AnimationHash(stateName);
    hasDefault_ = true;
}

int AnimatorController::FindState(int nameHash) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].nameHash == nameHash) return static_cast<int>(i);
    return NO_STATE;
}

int AnimatorController::defaultState() const {
    // A default that was named but matches no state gives NO_STATE; it does not fall back to state
    // 0.
    if (hasDefault_) return FindState(defaultHash_);
    return states_.empty() ? NO_STATE : 0;
}

int AnimatorController::FindTrigger(int hash) const {
    auto at = std::find(triggers_.begin(), triggers_.end(), hash);
    return at == triggers_.end() ? -1 : static_cast<int>(at - triggers_.begin());
}

// Recomputes every index from its hash. A transition to a state not yet added holds -1 and gets
// its index once that state arrives. An any-state transition also has from at NO_STATE, so only
// fromAnyState tells it from an unmatched name.
void AnimatorController::Resolve() {
    for (State& s : states_) s.next = s.hasNext ? FindState(s.nextHash) : NO_STATE;
    for (Transition& t : transitions_) {
        t.from = t.fromAnyState ? NO_STATE : FindState(t.fromHash);
        t.to = FindState(t.toHash);
    }
}

bool AnimatorController::Check() const {
    bool ok = true;
    // Records the failure and carries on, so one run logs every broken name.
    auto report = [&](const std::string& what) {
        platform::Log::Error("Animator controller '" + name + "': " + what);
        ok = false;
    };
    if (states_.empty()) report("has no states");
    if (hasDefault_ && FindState(defaultHash_) == NO_STATE) report("no default state '" + defaultName_ + "'");
    for (const State& s : states_)
        if (s.hasNext && s.next == NO_STATE) report("no state '" + s.nextName + "' for state '" + s.name + "' to go on to");
    for (const Transition& t : transitions_) {
        if (!t.fromAnyState && t.from == NO_STATE) report("no state '" + t.fromName + "' to leave");
        if (t.to == NO_STATE) report("no state '" + t.toName + "' to enter");
    }
    return ok;
}

}  // namespace engine
