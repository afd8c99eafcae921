/*
 * Turns taps, drags and back key presses into calls on the input system, tracing and recording
 * them on the way. Script lines go through the same public methods as direct callers. What lasts
 * longer than one frame is kept as a gesture, which StepGestures carries on. In a frame
 * StepGestures has to run before FeedScript: a key pressed by the script at frame 10 is then let
 * go at frame 11, while the other order would let it go at once.
 */
#include "app/headless/player_feed.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/headless/output_file.h"
#include "app/headless/run_observer.h"
#include "engine/core/scene.h"
#include "engine/core/session.h"
#include "engine/input/input_system.h"
#include "engine/render/camera.h"
#include "engine/ui/widgets.h"
#include "game/round/projectile.h"
#include "game/scene/game_scene.h"
#include "platform/log/log.h"

namespace app::headless {

namespace {

// The touch that taps buttons for `click`.
constexpr int kTapPointer = 1;

}  // namespace

// A step of zero or less becomes 1/60 s, because Pull and FrameOfTime divide by it. The session,
// scene, refs and observer are held by reference and must outlive the feed.
PlayerFeed::PlayerFeed(engine::Session& session, engine::Scene& scene, const game::GameSceneRefs& refs,
                       RunObserver& observer, OutputFile* record, Script script, double stepSeconds)
    : session_(session),
      scene_(scene),
      refs_(refs),
      observer_(observer),
      record_(record),
      script_(std::move(script)),
      stepSeconds_(stepSeconds > 0.0 ? stepSeconds : 1.0 / 60.0) {
    gestures_.reserve(8);
}

void PlayerFeed::Record(ScriptInput input) {
    if (!record_) return;
    // The session's time replaces whatever time the input had, so a replay feeds the line at the
    // moment it was really given.
    input.time = session_.time();
    record_->Write(FormatScriptInput(input) + "\n");
}

void PlayerFeed::RecordQuit() { Record({.kind = ScriptInput::Kind::Quit}); }

void PlayerFeed::TracePointer(std::string_view op, glm::vec2 position) {
    if (TraceWriter* t = observer_.trace())
        t->Begin("input").String("op", op).Number("x", position.x).Number("y", position.y).End();
}

void PlayerFeed::TraceKey(bool down) {
    if (TraceWriter* t = observer_.trace())
        t->Begin("input").String("op", "key").String("key", "back").Bool("down", down).End();
}

void PlayerFeed::Press(glm::vec2 position) {
    pointer_ = position;
    TracePointer("press", position);
    Record({.kind = ScriptInput::Kind::Press, .position = position});
    refs_.input->PointerDown(0, position);
}

void PlayerFeed::Move(glm::vec2 position) {
    pointer_ = position;
    TracePointer("move", position);
    Record({.kind = ScriptInput::Kind::Move, .position = position});
    refs_.input->PointerMove(0, position);
}

void PlayerFeed::Release() {
    // A release has no position of its own; it uses the last one given to Press or Move.
    TracePointer("release", pointer_);
    Record({.kind = ScriptInput::Kind::Release});
    refs_.input->PointerUp(0, pointer_);
}

bool PlayerFeed::Click(std::string_view name) {
    if (TraceWriter* t = observer_.trace()) t->Begin("input").String("op", "click").String("name", name).End();
    // Recorded before the button is looked up, so a refused tap is in the record too and a replay
    // repeats it.
    Record({.kind = ScriptInput::Kind::Click, .name = std::string(name)});
    // The first button of that name that is up; else the first of that name, which refuses.
    engine::Button* button = nullptr;
    // With a hidden button first and a shown one of the same name second, the second wins; a shown
    // first one is never replaced. Being interactable plays no part in the choice, only in the
    // check below.
    for (const auto& object : scene_.objects()) {
        if (object->destroyed() || object->name() != name) continue;
        auto* b = object->GetComponent<engine::Button>();
        if (!b) continue;
        if (!button || (!button->gameObject().activeInHierarchy() && object->activeInHierarchy())) button = b;
    }
    if (!button) {
        platform::Log::Warning(logPrefix_ + "no button is named " + std::string(name));
        return false;
    }
    const engine::RectTransform* rect = button->rectTransform();
    // A one-tap button that had its tap takes no other until it is shown again.
    const bool spent = button->oneTapPerShowing && button->tapped();
    if (!button->isActiveAndEnabled() || !button->interactable || spent || !rect) {
        platform::Log::Warning(logPrefix_ + "the button " + std::string(name) +
                               " is not up or not interactable; the tap did nothing");
        return false;
    }
    // A finger's tap on the button's centre, in this frame's input phase: a touch of its own, so
    // that a pull under way keeps pointer 0.
    const glm::vec2 at = rect->ScreenCenter();
    refs_.input->PointerDown(kTapPointer, at);
    refs_.input->PointerUp(kTapPointer, at);
    return true;
}

void PlayerFeed::KeyBack() {
    TraceKey(true);
    Record({.kind = ScriptInput::Kind::Key, .name = "back"});
    refs_.input->KeyDown(engine::Key::Back);
    gestures_.push_back({.type = Gesture::Type::KeyUp, .start = frame_});
}

void PlayerFeed::Pull(glm::vec2 drag, float seconds) {
    // Projected at the moment of the pull, since the projectile and the camera may have moved
    // since the script was written.
    const glm::vec3 pouch = refs_.camera->WorldToScreenPoint(refs_.projectile->transform().position());
    const glm::vec2 press(pouch);
    Press(press);
    if (seconds <= 0.0f) {
        Release();
        return;
    }
    // 0.2 seconds at 1/60 s a frame gives 12 steps. A time under half a frame rounds to 0 and is
    // raised to 1, as StepGestures divides by the steps.
    const int steps = std::max(1, static_cast<int>(std::lround(static_cast<double>(seconds) / stepSeconds_)));
    // Only the press, moves and release of a pull are recorded, not the pull itself, so a replay
    // follows the same pixels.
    gestures_.push_back({.type = Gesture::Type::Pull, .start = frame_, .press = press, .drag = drag, .steps = steps});
}

void PlayerFeed::StepGestures(std::uint64_t frame) {
    frame_ = frame;
    for (std::size_t i = 0; i < gestures_.size();) {
        Gesture& g = gestures_[i];
        const std::uint64_t k = frame_ - g.start;
        bool done = false;
        if (g.type == Gesture::Type::KeyUp) {
            TraceKey(false);
            refs_.input->KeyUp(engine::Key::Back);
            done = true;
        } else if (k <= static_cast<std::uint64_t>(g.steps)) {
            // With 12 steps, k = 1 moves a twelfth of the drag, k = 12 all of it, and k = 13
            // releases. Working from the press point each time keeps rounding errors from adding
            // up.
            Move(g.press + g.drag * (static_cast<float>(k) / static_cast<float>(g.steps)));
        } else {
            Release();
            done = true;
        }
        if (done)
            gestures_.erase(gestures_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

bool PlayerFeed::FeedScript(std::uint64_t frame, double time, bool byFrame) {
    frame_ = frame;
    // By frame, an input is due once its frame is reached or passed. By time, the 1e-9 absorbs the
    // rounding of a summed clock.
    auto due = [&](double at) { return byFrame ? FrameOfTime(at, stepSeconds_) <= frame : at <= time + 1e-9; };
    // All inputs due are fed in this one frame, in script order.
    while (nextInput_ < script_.inputs.size() && due(script_.inputs[nextInput_].time)) {
        const ScriptInput& in = script_.inputs[nextInput_++];
        switch (in.kind) {
            case ScriptInput::Kind::Press: Press(in.position); break;
            case ScriptInput::Kind::Move: Move(in.position); break;
            case ScriptInput::Kind::Release: Release(); break;
            case ScriptInput::Kind::Pull: Pull(in.position, in.seconds); break;
            case ScriptInput::Kind::Click: Click(in.name); break;
            case ScriptInput::Kind::Key: KeyBack(); break;
            // Lines after the quit are not fed by this call, and the quit is not recorded here:
            // RecordQuit does that.
            case ScriptInput::Kind::Quit: return false;
        }
    }
    return true;
}

}  // namespace app::headless
