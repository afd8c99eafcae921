// What the round scenarios share: recorders of what the game reports (trace, sounds, analytics,
// achievements) and a player who waits for targets and shoots them through real pulls.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/headless/aim.h"

#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/constants.h"
#include "game/foundation/game_trace.h"
#include "game/round/projectile.h"
#include "game/targets/target_animation.h"
#include "game/targets/target_spawner.h"
#include "platform/analytics/analytics.h"
#include "platform/games_service/games_service.h"
#include "platform/games_service/scripted_games_service.h"
#include "platform/loop/main_loop_queue.h"
#include "tests/support/game_harness.h"

namespace rounds {

// Delays read off two reports hold to within one frame.
inline constexpr double kFrame = test_support::GameHarness::kDt + 1e-6;

// One thing the game reported, with the game time of the frame it came in.
struct Report {
    std::string kind;  // "score", "popup", "stones", "stars", "timer", "start", "result", "stop",
                       // "spawning", "shot", "target", "bonus", "panel", "file", "sound", "analytics"
    std::string text;  // popup text, timer text, entry, panel name, file, sound op, event name
    std::string move;  // target motion
    int value = 0;     // score, stones, stars, mode, monster; panel: 1 shown, 0 hidden
    int extra = 0;     // points of a score, score of a result/stop, star of a target
    glm::vec4 color{0.0f};
    glm::vec2 from{0.0f}, to{0.0f};
    double time = 0.0;           // game seconds
    double elapsed = 0.0;        // real seconds
    std::uint64_t rendered = 0;  // frames the renderer had drawn by then
};

// Installs itself as the game's trace sink, sound observer and analytics observer while alive.
class Recorder final : public game::GameTraceSink, public game::SoundObserver, public platform::AnalyticsObserver {
public:
    explicit Recorder(test_support::TestPlatform& platform) : platform_(platform) {
        platform_.session.SetObserver<game::GameTraceSink>(this);
        platform_.session.SetObserver<game::SoundObserver>(this);
        platform_.analytics.SetObserver(this);
    }
    ~Recorder() override {
        platform_.session.SetObserver<game::GameTraceSink>(nullptr);
        platform_.session.SetObserver<game::SoundObserver>(nullptr);
        platform_.analytics.SetObserver(nullptr);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void Score(int value, int points) override { Add({.kind = "score", .value = value, .extra = points}); }
    void Popup(std::string_view text, glm::vec4 color) override {
        Add({.kind = "popup", .text = std::string(text), .color = color});
    }
    void Stones(int count) override { Add({.kind = "stones", .value = count}); }
    void Stars(int count) override { Add({.kind = "stars", .value = count}); }
    void TimerText(std::string_view text) override { Add({.kind = "timer", .text = std::string(text)}); }
    void RoundStart(int mode) override { Add({.kind = "start", .value = mode}); }
    void RoundResult(int mode, int score) override { Add({.kind = "result", .value = mode, .extra = score}); }
    void RoundStop(int mode, int score) override { Add({.kind = "stop", .value = mode, .extra = score}); }
    void Spawning(bool on) override { Add({.kind = "spawning", .value = on ? 1 : 0}); }
    void Shot(glm::vec3, float) override { Add({.kind = "shot"}); }
    void TargetCreated(std::string_view entry, std::string_view move, int monster, bool star, glm::vec2 from,
                       glm::vec2 to) override {
        Add({.kind = "target",
             .text = std::string(entry),
             .move = std::string(move),
             .value = monster,
             .extra = star ? 1 : 0,
             .from = from,
             .to = to});
    }
    void BonusPlaced(std::string_view type, glm::vec2 pos) override {
        Add({.kind = "bonus", .text = std::string(type), .from = pos});
    }
    void Panel(std::string_view name, bool active) override {
        Add({.kind = "panel", .text = std::string(name), .value = active ? 1 : 0});
    }
    void File(std::string_view relativePath) override { Add({.kind = "file", .text = std::string(relativePath)}); }
    void OnSound(std::string_view op) override { Add({.kind = "sound", .text = std::string(op)}); }
    void OnAnalyticsEvent(std::string_view name, std::span<const platform::AnalyticsParam>) override {
        Add({.kind = "analytics", .text = std::string(name)});
    }

    std::vector<Report> Of(std::string_view kind, std::size_t from = 0) const {
        std::vector<Report> out;
        for (std::size_t i = from; i < reports.size(); ++i)
            if (reports[i].kind == kind) out.push_back(reports[i]);
        return out;
    }
    int Count(std::string_view kind, std::string_view text, std::size_t from = 0) const {
        int n = 0;
        for (std::size_t i = from; i < reports.size(); ++i)
            if (reports[i].kind == kind && reports[i].text == text) ++n;
        return n;
    }
    // Sound operations since `from`, in order, without the ones every shot makes.
    std::vector<std::string> Sounds(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < reports.size(); ++i) {
            const Report& r = reports[i];
            if (r.kind != "sound") continue;
            if (r.text == "PlayRubberSound" || r.text == "StopRubberSound" || r.text == "PlayShotSound" ||
                r.text == "PlayMonsterSound" || r.text == "StopMonsterSound")
                continue;
            out.push_back(r.text);
        }
        return out;
    }
    // Sound operations reported in the frame that ran until real time `elapsed`, in order.
    std::vector<std::string> SoundsAt(double elapsed) const {
        std::vector<std::string> out;
        for (const Report& r : reports)
            if (r.kind == "sound" && r.elapsed == elapsed) out.push_back(r.text);
        return out;
    }
    // The first report of this kind (and text, when given) since `from`; null if none.
    const Report* First(std::string_view kind, std::string_view text = {}, std::size_t from = 0) const {
        for (std::size_t i = from; i < reports.size(); ++i)
            if (reports[i].kind == kind && (text.empty() || reports[i].text == text)) return &reports[i];
        return nullptr;
    }
    // The first showing of a panel since `from`; null if none.
    const Report* Shown(std::string_view panel, std::size_t from = 0) const {
        for (std::size_t i = from; i < reports.size(); ++i)
            if (reports[i].kind == "panel" && reports[i].text == panel && reports[i].value == 1) return &reports[i];
        return nullptr;
    }
    std::size_t Mark() const { return reports.size(); }

    std::vector<Report> reports;

private:
    void Add(Report r) {
        if (engine::Scene* scene = engine::Application::activeScene()) {
            r.time = scene->time().time;
            r.elapsed = scene->time().unscaledTime;
            if (const engine::Renderer* renderer = engine::Renderer::Of(*scene)) r.rendered = renderer->stats().frames;
        }
        reports.push_back(std::move(r));
    }
    test_support::TestPlatform& platform_;
};

struct RecordingQueue {
    platform::MainLoopQueue queue;
};

// The games service as a test sees it: every report asked, answered at once with `succeed`.
class RecordingGamesService final : private RecordingQueue, public platform::ScriptedGamesService {
public:
    RecordingGamesService() : platform::ScriptedGamesService(RecordingQueue::queue) {}
    void ReportProgress(std::string_view achievementId, double progress, std::function<void(bool)> done) override {
        asked.emplace_back(achievementId);
        progresses.push_back(progress);
        if (done) done(succeed);
    }
    std::vector<std::string> asked;
    std::vector<double> progresses;
    bool succeed = true;
};

// What a JPEG file's markers say: it starts with SOI and ends with EOI, and its frame header
// gives the picture's size.
struct JpegInfo {
    bool startsWithSoi = false;
    bool endsWithEoi = false;
    int width = 0;
    int height = 0;
};

inline JpegInfo ReadJpegMarkers(const std::vector<std::uint8_t>& b) {
    JpegInfo info;
    if (b.size() < 4) return info;
    info.startsWithSoi = b[0] == 0xFF && b[1] == 0xD8;
    info.endsWithEoi = b[b.size() - 2] == 0xFF && b[b.size() - 1] == 0xD9;
    // Walk the segments after SOI up to the first start-of-frame (baseline or progressive).
    std::size_t i = 2;
    while (i + 9 < b.size() && b[i] == 0xFF) {
        const std::uint8_t marker = b[i + 1];
        const std::size_t length = (static_cast<std::size_t>(b[i + 2]) << 8) | b[i + 3];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            info.height = (b[i + 5] << 8) | b[i + 6];
            info.width = (b[i + 7] << 8) | b[i + 8];
            break;
        }
        i += 2 + length;
    }
    return info;
}

// What a shot did: nothing within 3 s, a plain hit, a bull's-eye, a miss, or it touched the
// bunny or a bonus.
enum class Outcome { None, Hit, Centre, Miss, Bunny, Bonus };

inline const char* OutcomeName(Outcome o) {
    constexpr const char* names[] = {"None", "Hit", "Centre", "Miss", "Bunny", "Bonus"};
    return names[static_cast<int>(o)];
}
inline void PrintTo(Outcome o, std::ostream* os) { *os << OutcomeName(o); }

// A player at the slingshot: waits for targets, pulls, and reads what the shot did.
class Player {
public:
    Player(test_support::GameHarness& game, test_support::EventRecorder& events) : game_(game), events_(events) {}

    game::TargetSpawner& spawner() const { return *game_.refs().spawner; }

    // The target most recently put up, while it is in play.
    engine::GameObject* Target() const {
        engine::GameObject* t = spawner().target;
        return t && t->activeInHierarchy() ? t : nullptr;
    }

    // Frames until a target is in play and has finished its approach.
    engine::GameObject* WaitForStandingTarget(float maxSeconds = 3.0f) {
        const int frames = static_cast<int>(maxSeconds / test_support::GameHarness::kDt);
        for (int i = 0; i <= frames; ++i) {
            if (engine::GameObject* t = Target()) {
                const auto* motion = t->GetComponent<game::TargetAnimation>();
                if (!motion || !motion->sideMove) return t;
            }
            game_.Frames(1);
        }
        return nullptr;
    }

    // Waits until the next target stands, then shoots it `offset` units right of its centre
    // (0 for a bull's-eye, 0.6 for a plain hit). The target must stand still.
    Outcome ShootStanding(float offset) {
        engine::GameObject* t = WaitForStandingTarget();
        if (!t) return Outcome::None;
        return ShootAt(t->transform().position() + Offset(offset));
    }

    // A stone past the field's left edge and under it, where no target or bonus can be, into
    // the miss zone.
    Outcome Miss() { return ShootAt(glm::vec3(spawner().minX - 2.5f, spawner().minY - 1.5f, spawner().z)); }

    // Shoots the current target wherever it moves: its place at the stone's arrival is read off
    // its motion (straight legs between its two end points, turning back at each; a slow
    // approach taken as straight). `standing` waits for the approach to end first.
    Outcome ShootMoving(float offset = 0.0f, bool standing = true) {
        engine::GameObject* t = standing ? WaitForStandingTarget() : WaitForTarget();
        if (!t) return Outcome::None;
        const auto* motion = t->GetComponent<game::TargetAnimation>();
        const glm::vec3 before = t->transform().position();
        game_.Frames(1);
        const glm::vec3 now = t->transform().position();
        const glm::vec3 velocity = (now - before) / test_support::GameHarness::kDt;
        const bool legs = motion && !motion->sideMove;
        // The pull takes its frames, the flight its time: find the point the two agree on.
        glm::vec3 aim = now;
        for (int it = 0; it < 6; ++it) {
            const float seconds = PullSeconds() + FlightSeconds(game_.AimAt(aim), aim.z);
            aim = (legs ? Along(motion, now, velocity, seconds) : now + velocity * seconds) + Offset(offset);
        }
        return ShootAt(aim);
    }

    // Frames until a target is in play and inside the field, where a player sees it, moving or not.
    engine::GameObject* WaitForTarget(float maxSeconds = 10.0f) {
        const int frames = static_cast<int>(maxSeconds / test_support::GameHarness::kDt);
        for (int i = 0; i <= frames; ++i) {
            if (engine::GameObject* t = Target()) {
                const glm::vec3 p = t->transform().localPosition;
                const auto& s = spawner();
                if (p.x >= s.minX && p.x <= s.maxX && p.y >= s.minY && p.y <= s.maxY) return t;
            }
            game_.Frames(1);
        }
        return nullptr;
    }

    // Pulls so that the stone passes through `world`, then frames until the shot's outcome (at
    // most 3 s).
    Outcome ShootAt(glm::vec3 world) {
        using C = game::Constants;
        const std::size_t from = events_.ids.size();
        const glm::vec2 pull = game_.AimAt(world);
        const glm::vec2 end = game_.PouchOnScreen() + pull;
        const engine::Screen& screen = engine::Screen::Of(game_.scene());
        if (end.x < 0.0f || end.y < 0.0f || end.x >= static_cast<float>(screen.width()) ||
            end.y >= static_cast<float>(screen.height()))
            ADD_FAILURE() << "a pull off the screen, to " << end.x << ", " << end.y;
        game_.Pull(pull, kPullSeconds);
        for (int i = 0; i < 180; ++i) {
            const std::span<const int> since(events_.ids.data() + from, events_.ids.size() - from);
            auto seen = [&](int id) { return std::find(since.begin(), since.end(), id) != since.end(); };
            if (seen(C::EVENT_TARGET_HIT)) return seen(C::EVENT_TARGET_HIT_CENTER) ? Outcome::Centre : Outcome::Hit;
            if (seen(C::EVENT_TARGET_MISSED)) return Outcome::Miss;
            if (seen(C::EVENT_BUNNY_HIT)) return Outcome::Bunny;
            if (seen(C::EVENT_BONUS_STONE_HIT) || seen(C::EVENT_BONUS_TIME_HIT)) return Outcome::Bonus;
            game_.Frames(1);
        }
        return Outcome::None;
    }

    static constexpr float kPullSeconds = 0.2f;

    // Game seconds from the press of a pull to its release: the press frame, the drag frames and
    // the release frame.
    static float PullSeconds() {
        const int steps = std::max(1, static_cast<int>(kPullSeconds / test_support::GameHarness::kDt + 0.5f));
        return static_cast<float>(steps + 1) * test_support::GameHarness::kDt;
    }

    // Seconds from the release to the plane at depth z: the launch the pouch makes of this pull,
    // flown with the physics' own steps.
    float FlightSeconds(glm::vec2 pull, float z) const {
        const game::GameSceneRefs& r = game_.refs();
        const app::headless::LaunchModel model = app::headless::ReadLaunchModel(r);
        const app::headless::Launch launch = app::headless::LaunchFromPull(
            model, *r.camera, r.projectile->transform().position(), game_.PouchOnScreen(), pull);
        return app::headless::FlyToPlane(model, launch, z).seconds;
    }

private:
    // The point to aim at, from the target's centre. A bull's-eye passes the centre line in
    // front of the target's plane: a steep stone then meets the centre zone before the front of
    // a round monster's deep capsule.
    static glm::vec3 Offset(float offset) {
        return offset == 0.0f ? glm::vec3(0.0f, 0.0f, -0.6f) : glm::vec3(offset, 0.0f, 0.0f);
    }

    // Where a target moving at `velocity` from `now` is after `seconds`, turning back at its legs'
    // end points.
    static glm::vec3 Along(const game::TargetAnimation* motion, glm::vec3 now, glm::vec3 velocity, float seconds) {
        if (!motion || glm::length(velocity) < 1e-4f) return now;
        const glm::vec3 a = motion->pos1, b = motion->pos2;
        const float length = glm::length(b - a);
        if (length < 1e-4f) return now;
        const glm::vec3 axis = (b - a) / length;
        float s = glm::dot(now - a, axis) + glm::dot(velocity, axis) * seconds;
        while (s < 0.0f || s > length) s = s < 0.0f ? -s : 2.0f * length - s;
        return a + axis * s;
    }

    test_support::GameHarness& game_;
    test_support::EventRecorder& events_;
};

}  // namespace rounds
