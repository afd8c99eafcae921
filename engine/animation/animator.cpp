/*
 * Plays a controller's states on an object and the objects below it. The first call that finds a
 * new controller resolves the tracks of all its states into bindings, flat records with a curve, a
 * pointer to what it drives and the value found there. Each LateUpdate then takes at most one
 * pending trigger, advances the state's time, writes the curves through the bindings and moves on
 * if the state has ended. Disabling writes the stored values back. Entry points that need the
 * controller call EnsureBound first, because trigger bits, state indices and bindings have a
 * meaning only for the controller they were made from.
 */
#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/animated_target.h"
#include "engine/animation/animation_clip.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/ui/widgets.h"
#include "platform/log/log.h"

namespace engine {

namespace {

// Sums of frame times miss a clip's length by rounding; a state this close to its end has ended.
constexpr double END_EPSILON = 1e-6;

// Euler angles compose z first, then x, then y: q = qy * qx * qz. The forward axis q * (0, 0, 1)
// does not depend on z, so x and y come back from it and only z is replaced.
glm::quat WithEulerZ(const glm::quat& q, float zDegrees) {
    // For angles x and y this axis is (sin y cos x, -sin x, cos y cos x), which gives the two
    // lines below. A turn of 90 degrees about y yields (1, 0, 0), so x is 0 and y is atan2(1, 0),
    // again 90 degrees. The clamp keeps a component that rounding pushed past 1 from making asin
    // return NaN.
    const glm::vec3 f = q * glm::vec3(0.0f, 0.0f, 1.0f);
    const float x = std::asin(std::clamp(-f.y, -1.0f, 1.0f));
    const float y = std::atan2(f.x, f.z);
    return glm::angleAxis(y, glm::vec3(0.0f, 1.0f, 0.0f)) * glm::angleAxis(x, glm::vec3(1.0f, 0.0f, 0.0f)) *
           glm::angleAxis(glm::radians(zDegrees), glm::vec3(0.0f, 0.0f, 1.0f));
}

}  // namespace

void Animator::SetTrigger(int hash) {
    // Binding comes first because it clears the pending mask; a bit set before it would be lost.
    if (!EnsureBound()) return;
    const int index = bound_->FindTrigger(hash);
    // The trigger stays pending until a transition takes it, it is reset, or the animator is
    // enabled again or bound to another controller. A hash the controller does not know is
    // ignored. The 64-bit one matters, as shifting a plain int would fail for high indices.
    if (index >= 0) pending_ |= std::uint64_t{1} << index;
}

void Animator::ResetTrigger(int hash) {
    if (!EnsureBound()) return;
    const int index = bound_->FindTrigger(hash);
    if (index >= 0) pending_ &= ~(std::uint64_t{1} << index);
}

void Animator::Play(int stateHash) {
    if (!EnsureBound()) return;
    const int state = bound_->FindState(stateHash);
    if (state == AnimatorController::NO_STATE) {
        platform::Log::Warning("Animator on '" + gameObject().name() + "' has no state with hash " +
                               std::to_string(stateHash));
        return;
    }
    // Restarts the state even if it is the current one. Pending triggers are kept, and the new
    // pose is written by the next LateUpdate, not here.
    Enter(state);
}

Animator::StateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    // A const query cannot bind, so until the current controller has been bound it answers with an
    // empty info, as it does for layers other than 0.
    if (layer != 0 || !bound_ || bound_ != controller || current_ == AnimatorController::NO_STATE) return {};
    const AnimatorController::State& s = bound_->state(current_);
    StateInfo info;
    info.shortNameHash = s.nameHash;
    if (s.clip && s.clip->length > 0.0f) {
        // The state's time is not wrapped, so this counts passes: 2.5 s into a looping 1 s clip
        // gives 2.5.
        info.normalizedTime = static_cast<float>(stateTime_ / s.clip->length);
        // The length as played at the state's speed: a 2 s clip at speed 4 reports 0.5 s. The
        // animator's own `speed` is not part of it.
        info.length = s.speed != 0.0f ? s.clip->length / std::abs(s.speed) : s.clip->length;
    }
    return info;
}

void Animator::OnEnable() {
    // Triggers left from before the object was disabled must not fire now.
    pending_ = 0;
    current_ = AnimatorController::NO_STATE;
    if (!EnsureBound()) return;
    // EnsureBound enters the default state just when it binds anew, so an animator enabled a
    // second time needs this call to start over.
    Enter(bound_->defaultState());
    // The first pose now: an object shown in the middle of a frame is drawn in that frame as its
    // clip starts, not as it was built.
    if (current_ != AnimatorController::NO_STATE && bound_->state(current_).clip) Apply(0.0f);
}

void Animator::Start() { EnsureBound(); }

void Animator::OnDisable() {
    if (bound_ && bound_ == controller) RestoreDefaults();
}

void Animator::RestoreDefaults() {
    // Puts back the driven component alone, so an x track leaves y and z as other code has set
    // them. EulerZ is the exception and restores the whole rotation. Custom properties have no
    // stored value and are left as they are. Bindings whose path was not found have no transform
    // and are skipped.
    for (const Binding& b : bindings_) {
        if (!b.transform) continue;
        Transform& t = *b.transform;
        switch (b.channel) {
            case Channel::PositionX: t.localPosition.x = b.defaultVector.x; break;
            case Channel::PositionY: t.localPosition.y = b.defaultVector.y; break;
            case Channel::PositionZ: t.localPosition.z = b.defaultVector.z; break;
            case Channel::ScaleX: t.localScale.x = b.defaultVector.x; break;
            case Channel::ScaleY: t.localScale.y = b.defaultVector.y; break;
            case Channel::ScaleZ: t.localScale.z = b.defaultVector.z; break;
            case Channel::Scale: t.localScale = b.defaultVector; break;
            case Channel::EulerZ: t.localRotation = b.defaultRotation; break;
            case Channel::ColorR: b.color->r = b.defaultColor.r; break;
            case Channel::ColorG: b.color->g = b.defaultColor.g; break;
            case Channel::ColorB: b.color->b = b.defaultColor.b; break;
            case Channel::ColorA: b.color->a = b.defaultColor.a; break;
            case Channel::Picture: *b.sprite = b.defaultSprite; break;
            case Channel::Custom:
            case Channel::None: break;
        }
    }
}

bool Animator::EnsureBound() {
    if (!controller) {
        bound_ = nullptr;
        current_ = AnimatorController::NO_STATE;
        return false;
    }
    const auto count = static_cast<std::size_t>(controller->StateCount());
    if (bound_ != controller) {
        bound_ = controller;
        // Counts the tracks up front so that the bindings are stored with a single allocation.
        std::size_t tracks = 0;
        for (int i = 0; i < controller->StateCount(); ++i)
            if (const AnimationClip* clip = controller->state(i).clip) tracks += clip->tracks.size();
        stateBindings_.assign(count, StateBindings{});
        bindings_.clear();
        bindings_.reserve(tracks);
        pending_ = 0;
        // Every state's tracks now, while the objects still hold the values to put back.
        for (int i = 0; i < controller->StateCount(); ++i) ResolveState(i);
        Enter(controller->defaultState());
    } else if (stateBindings_.size() != count) {
        // The ranges of the earlier states stay valid; Apply resolves a new state when it first
        // plays.
        stateBindings_.resize(count);  // states added after the animator first ran
    }
    return true;
}

void Animator::Enter(int state) {
    // Time restarts with the state. No pose is written here, so callers that want one at once must
    // call Apply.
    current_ = state;
    stateTime_ = 0.0;
}

void Animator::ConsumeTrigger() {
    if (pending_ == 0) return;
    const auto transitions = bound_->transitions();
    // Any-state transitions come first, as in the order the controller promises.
    for (int pass = 0; pass < 2; ++pass) {
        const bool any = pass == 0;
        for (const AnimatorController::Transition& t : transitions) {
            if (t.fromAnyState != any || t.to == AnimatorController::NO_STATE) continue;
            if (!any && t.from != current_) continue;
            const std::uint64_t bit = std::uint64_t{1} << t.trigger;
            if ((pending_ & bit) == 0) continue;
            pending_ &= ~bit;
            Enter(t.to);
            return;
        }
    }
}

void Animator::LateUpdate() {
    if (!EnsureBound() || current_ == AnimatorController::NO_STATE) return;
    // Runs before the state is looked up, so a newly entered state is advanced and drawn in this
    // same frame.
    ConsumeTrigger();
    const AnimatorController::State& s = bound_->state(current_);
    const float dt = updateMode == AnimatorUpdateMode::UnscaledTime ? time().unscaledDeltaTime : time().deltaTime;
    // Summed in double to keep the rounding of many small frame steps low. Both speeds multiply: a
    // 0.02 s frame at animator speed 1 and state speed 2 adds 0.04 s.
    stateTime_ += static_cast<double>(dt) * speed * s.speed;

    const AnimationClip* clip = s.clip;
    const double length = clip ? clip->length : 0.0;
    double clipTime;
    bool ended = false;
    if (clip && clip->loop) {
        // Rounding down wraps negative time as well: with a length of 1 s, 2.5 becomes 0.5 and
        // -0.25 becomes 0.75. The length test avoids a division by zero.
        clipTime = length > 0.0 ? stateTime_ - std::floor(stateTime_ / length) * length : 0.0;
    } else {
        // Playing backwards stops at the start and builds up no negative time that would have to
        // be made up later.
        stateTime_ = std::max(stateTime_, 0.0);
        clipTime = std::min(stateTime_, length);
        // For a 1 s clip, 0.9999995 s already counts as ended. Without a clip the length is 0, so
        // the state ends on its first update.
        ended = stateTime_ >= length - END_EPSILON;
    }
    // The closing pose is written before the state changes. The next state starts at 0 in the
    // following frame, and time past the end is dropped.
    if (clip) Apply(static_cast<float>(clipTime));
    if (ended && s.next != AnimatorController::NO_STATE) Enter(s.next);
}

void Animator::ResolveState(int state) {
    StateBindings& sb = stateBindings_[static_cast<std::size_t>(state)];
    sb.resolved = true;
    // A state owns the run of bindings from `first` on: if 5 exist and its clip has 3 tracks, it
    // gets 5 to 7. Nothing else may be added in between.
    sb.first = static_cast<std::uint32_t>(bindings_.size());
    const AnimationClip* clip = bound_->state(state).clip;
    if (!clip) return;
    for (const AnimationTrack& track : clip->tracks) {
        Binding b;
        // Points into the clip, so the clip and its track list must stay in place while the
        // animator is bound.
        b.curve = &track.curve;
        b.propertyId = track.propertyId;
        b.transform = FindPath(track.path);
        // The binding is added even so, with no transform, and later steps pass over it. One bad
        // path costs its own track and the rest of the clip still plays.
        if (!b.transform) {
            platform::Log::Warning("Animator on '" + gameObject().name() + "': clip '" + clip->name +
                                   "' drives '" + track.path + "', which is not below it");
        } else {
            namespace p = animated_property;
            b.defaultRotation = b.transform->localRotation;
            switch (track.propertyId) {
                case p::LOCAL_POSITION_X: b.channel = Channel::PositionX; break;
                case p::LOCAL_POSITION_Y: b.channel = Channel::PositionY; break;
                case p::LOCAL_POSITION_Z: b.channel = Channel::PositionZ; break;
                case p::LOCAL_SCALE_X: b.channel = Channel::ScaleX; break;
                case p::LOCAL_SCALE_Y: b.channel = Channel::ScaleY; break;
                case p::LOCAL_SCALE_Z: b.channel = Channel::ScaleZ; break;
                case p::LOCAL_SCALE: b.channel = Channel::Scale; break;
                case p::LOCAL_EULER_ANGLES_Z: b.channel = Channel::EulerZ; break;
                case p::COLOR_R:
                case p::COLOR_G:
                case p::COLOR_B:
                case p::COLOR_A:
                case p::SPRITE: BindDrawable(b, *clip); break;
                default: b.channel = Channel::Custom; break;
            }
            const bool position = b.channel == Channel::PositionX || b.channel == Channel::PositionY ||
                                  b.channel == Channel::PositionZ;
            // One field serves both kinds of vector, and RestoreDefaults picks the meaning by
            // channel.
            b.defaultVector = position ? b.transform->localPosition : b.transform->localScale;
        }
        bindings_.push_back(b);
    }
    sb.count = static_cast<std::uint32_t>(bindings_.size()) - sb.first;
}

void Animator::BindDrawable(Binding& b, const AnimationClip& clip) {
    // The drawables' own colour and picture; an object without one may still take the property
    // as an AnimatedTarget.
    GameObject& o = b.transform->gameObject();
    glm::vec4* color = nullptr;
    const Sprite** sprite = nullptr;
    // The first match wins, so a group hides the colour of an image or text on the same object.
    // The pointers found here are written through on later frames, so the components must live as
    // long as the bindings.
    if (auto* group = o.GetComponent<CanvasGroup>()) {
        // A group fades (or tints) everything below it; a picture track still drives its image.
        color = &group->color;
        if (auto* image = o.GetComponent<Image>()) sprite = &image->sprite;
    } else if (auto* r = o.GetComponent<SpriteRenderer>()) {
        color = &r->color;
        sprite = &r->sprite;
    } else if (auto* image = o.GetComponent<Image>()) {
        // A label on its own plate (the score on its pill): the colour is the label's.
        auto* text = o.GetComponent<Text>();
        color = text ? &text->color : &image->color;
        sprite = &image->sprite;
    } else if (auto* text = o.GetComponent<Text>()) {
        color = &text->color;
    } else if (auto* mesh = o.GetComponent<TextMesh>()) {
        color = &mesh->color;
    }
    namespace p = animated_property;
    if (b.propertyId == p::SPRITE) {
        if (!sprite) {
            b.channel = Channel::Custom;
            return;
        }
        b.channel = Channel::Picture;
        b.sprite = sprite;
        b.defaultSprite = *sprite;
        // The curve yields indices into this clip's own sprite list, so the binding has to
        // remember which clip it came from.
        b.clip = &clip;
        return;
    }
    if (!color) {
        b.channel = Channel::Custom;
        return;
    }
    b.color = color;
    b.defaultColor = *color;
    // ResolveState sends just the four colour components and the sprite here, and the sprite has
    // returned above, so what remains is alpha.
    b.channel = b.propertyId == p::COLOR_R   ? Channel::ColorR
                : b.propertyId == p::COLOR_G ? Channel::ColorG
                : b.propertyId == p::COLOR_B ? Channel::ColorB
                                             : Channel::ColorA;
}

Transform* Animator::FindPath(std::string_view path) const {
    Transform* at = &transform();
    // Goes down one level per name, and an empty path gives the animator's own transform. For
    // "arm/hand" it finds child "arm", then "hand" among that one's children. If siblings share a
    // name, the first is taken.
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        Transform* found = nullptr;
        for (Transform* child : at->children()) {
            if (child->gameObject().name() == name) {
                found = child;
                break;
            }
        }
        if (!found) return nullptr;
        at = found;
    }
    return at;
}

void Animator::Apply(float clipTime) {
    StateBindings& sb = stateBindings_[static_cast<std::size_t>(current_)];
    // Resolving appends to the bindings and may move them, so references into the list are taken
    // after this.
    if (!sb.resolved) ResolveState(current_);
    for (std::uint32_t i = sb.first; i < sb.first + sb.count; ++i) {
        Binding& b = bindings_[i];
        if (b.channel == Channel::None) continue;
        const float v = b.curve->Evaluate(clipTime);
        Transform& t = *b.transform;
        switch (b.channel) {
            case Channel::PositionX: t.localPosition.x = v; break;
            case Channel::PositionY: t.localPosition.y = v; break;
            case Channel::PositionZ: t.localPosition.z = v; break;
            case Channel::ScaleX: t.localScale.x = v; break;
            case Channel::ScaleY: t.localScale.y = v; break;
            case Channel::ScaleZ: t.localScale.z = v; break;
            case Channel::Scale: t.localScale = glm::vec3(v); break;
            // Starts from the rotation the object has now, so tilts about x and y set by other
            // code remain.
            case Channel::EulerZ: t.localRotation = WithEulerZ(t.localRotation, v); break;
            // A curve can swing past its keys when slopes are steep, so colours are limited here
            // and not just in the document.
            case Channel::ColorR: b.color->r = std::clamp(v, 0.0f, 1.0f); break;
            case Channel::ColorG: b.color->g = std::clamp(v, 0.0f, 1.0f); break;
            case Channel::ColorB: b.color->b = std::clamp(v, 0.0f, 1.0f); break;
            case Channel::ColorA: b.color->a = std::clamp(v, 0.0f, 1.0f); break;
            case Channel::Picture: {
                const auto& sprites = b.clip->sprites;
                // The negated test refuses negative values and NaN, which must not be converted to
                // an unsigned index. Adding a half rounds, so 0.9999 picks picture 1, and an index
                // past the end is held at the last picture.
                if (sprites.empty() || !(v >= 0.0f)) break;
                const auto index = std::min(static_cast<std::size_t>(v + 0.5f), sprites.size() - 1);
                *b.sprite = sprites[index];
                break;
            }
            case Channel::Custom: ApplyCustom(b, v); break;
            case Channel::None: break;
        }
    }
}

void Animator::ApplyCustom(Binding& binding, float value) {
    // The component that took the property last time is asked first, which spares the search below
    // on most frames.
    if (binding.target) {
        if (binding.target->SetAnimatedFloat(binding.propertyId, value)) return;
        binding.target = nullptr;  // it gave the property up; look again
    }
    // The components are tried in order and the first to accept the property keeps it. Accepting
    // also applies the value, so nothing more is written after a match.
    for (const auto& component : binding.transform->gameObject().components()) {
        auto* target = dynamic_cast<AnimatedTarget*>(component.get());
        if (target && target->SetAnimatedFloat(binding.propertyId, value)) {
            binding.target = target;
            return;
        }
    }
    platform::Log::Warning("Animator on '" + gameObject().name() + "': nothing on '" +
                           binding.transform->gameObject().name() + "' takes animated property " +
                           std::to_string(binding.propertyId));
    // Switches the binding off, so the warning appears once and not on each frame. It stays off
    // until the animator binds a controller anew.
    binding.channel = Channel::None;
}

}  // namespace engine
