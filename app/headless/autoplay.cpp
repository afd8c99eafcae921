#include "app/headless/autoplay.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "game/foundation/objects_pooler.h"
#include "game/menus/menu_controller.h"
#include "game/round/projectile.h"
#include "game/scene/game_scene.h"
#include "game/scene/service_overlay.h"
#include "game/targets/target_spawner.h"

namespace app::headless {

std::uint64_t BotRandom::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double BotRandom::Uniform() {
    return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double BotRandom::Gaussian() {
    // Box–Muller; 1 - u keeps the logarithm finite.
    const double u = 1.0 - Uniform();
    const double v = Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}

namespace {

constexpr std::size_t kSamples = 40;
constexpr float kStretch = 0.1f;      // seconds over which a speed is read
constexpr float kStillSpeed = 0.05f;  // world units per second a player cannot see move
// How much a steady motion's speed may change from one tenth of a second to the next (share).
constexpr float kSteadyChange = 0.05f;
constexpr float kStillSeconds = 0.05f;  // a target is seen standing after this long
// The pouch is at rest when it has moved less than this many pixels in kStillSeconds.
constexpr float kPouchRestPixels = 1.5f;
constexpr float kRetrySeconds = 0.1f;  // a shot out of reach is not looked for again sooner

// Frames in a stretch of `seconds`, at least one.
std::size_t FramesIn(float seconds, float frameSeconds) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(seconds / frameSeconds)));
}

bool Up(const engine::GameObject* o) {
    return o && o->activeInHierarchy();
}

}  // namespace

Autoplay::Autoplay(const game::GameSceneRefs& refs, AutoplaySettings settings, std::uint64_t seed, float frameSeconds)
    : refs_(refs), settings_(settings), random_(seed ^ 0x5EEDB0770000ull), frameSeconds_(frameSeconds) {
    settings_.skill = std::clamp(settings_.skill, 0.0f, 1.0f);
    samplesKept_ = std::max(kSamples, 3 * FramesIn(kStretch, frameSeconds_) + 2);
    pouchSamplesKept_ = FramesIn(kStillSeconds, frameSeconds_) + 2;
    target_.samples.reserve(samplesKept_);
    bonus_.samples.reserve(samplesKept_);
    pouchScreen_.reserve(pouchSamplesKept_);
}

void Autoplay::ReadLaunchModel() {
    model_ = headless::ReadLaunchModel(refs_);
    modelRead_ = refs_.stonePool && !refs_.stonePool->pooledObjects.empty();
}

const engine::GameObject* Autoplay::CurrentTarget() const {
    if (!refs_.targetPool) return nullptr;
    for (const engine::GameObject* t : refs_.targetPool->pooledObjects)
        if (Up(t)) return t;
    return nullptr;
}

void Autoplay::Observe(Track& track, const engine::GameObject* object, double time) {
    if (!Up(object)) {
        track.object = nullptr;
        track.samples.clear();
        return;
    }
    // What the eye gets is the point on screen and how far away it looks; back to the world.
    const engine::Camera& camera = *refs_.camera;
    const glm::vec3 screen = camera.WorldToScreenPoint(object->transform().position());
    const glm::vec3 seen = camera.ScreenToWorldPoint(screen);
    if (track.object != object ||
        (!track.samples.empty() && glm::length(seen - track.samples.back().position) > 3.0f)) {
        // A new target, or a pooled one put up again somewhere else.
        track.object = object;
        track.samples.clear();
        track.firstSeen = time;
        track.stillSince = -1.0;
    }
    if (track.samples.size() == samplesKept_) track.samples.erase(track.samples.begin());
    if (!track.samples.empty()) {
        const Sample& last = track.samples.back();
        const float speed = glm::length(seen - last.position) / static_cast<float>(std::max(time - last.time, 1e-6));
        if (speed < kStillSpeed) {
            if (track.stillSince < 0.0) track.stillSince = time;
        } else {
            track.stillSince = -1.0;
        }
    }
    track.samples.push_back({time, seen});
}

namespace {

// Folds a coordinate back into [lo, hi] as a swing that turns at the edges does.
float Reflect(float v, float lo, float hi) {
    if (hi <= lo) return lo;
    const float span = hi - lo;
    float u = std::fmod(v - lo, 2.0f * span);
    if (u < 0.0f) u += 2.0f * span;
    return lo + (u <= span ? u : 2.0f * span - u);
}

}  // namespace

std::optional<glm::vec3> Autoplay::Predict(const Track& track, float ahead) const {
    const std::size_t n = track.samples.size();
    if (n < 2) return std::nullopt;
    const glm::vec3 now = track.samples.back().position;
    // Seen over the last frame: a target that stands gets no lead, whatever it did before.
    const Sample& prev = track.samples[n - 2];
    const float lastStep = static_cast<float>(track.samples[n - 1].time - prev.time);
    if (lastStep > 0.0f && glm::length(now - prev.position) / lastStep < kStillSpeed) return now;

    // Three velocities over consecutive stretches of about 0.1 s: a target is led only while it
    // moves steadily (a swing); while it glides in, slows or turns, the bot watches on.
    const std::size_t gap = FramesIn(kStretch, frameSeconds_);
    if (n < 3 * gap + 1) return std::nullopt;
    const Sample& s0 = track.samples[n - 1 - 3 * gap];
    const Sample& s1 = track.samples[n - 1 - 2 * gap];
    const Sample& s2 = track.samples[n - 1 - gap];
    const Sample& s3 = track.samples[n - 1];
    if (s1.time <= s0.time || s2.time <= s1.time || s3.time <= s2.time) return std::nullopt;
    const glm::vec3 v0 = (s1.position - s0.position) / static_cast<float>(s1.time - s0.time);
    const glm::vec3 v1 = (s2.position - s1.position) / static_cast<float>(s2.time - s1.time);
    const glm::vec3 v2 = (s3.position - s2.position) / static_cast<float>(s3.time - s2.time);
    const float steady = kSteadyChange * std::max(glm::length(v2), 1.0f);
    if (glm::length(v1 - v0) > steady || glm::length(v2 - v1) > steady) return std::nullopt;
    glm::vec3 p = now + v2 * ahead;
    // Swings run between the field's edges and turn back there.
    if (const game::TargetSpawner* s = refs_.spawner) {
        p.x = Reflect(p.x, std::min(s->minX, s->maxX), std::max(s->minX, s->maxX));
        p.y = Reflect(p.y, std::min(s->minY, s->maxY), std::max(s->minY, s->maxY));
    }
    p.z = now.z;
    return p;
}

bool Autoplay::StoneInFlight(float planeZ) const {
    if (!refs_.stonePool) return false;
    const float floorY = refs_.projectile->transform().position().y - 3.0f;
    for (const engine::GameObject* stone : refs_.stonePool->pooledObjects) {
        if (!Up(stone)) continue;
        const glm::vec3 p = stone->transform().position();
        if (p.z < planeZ + 0.5f && p.y > floorY) return true;
    }
    return false;
}

bool Autoplay::PouchSettled() const {
    if (pouchScreen_.empty()) return false;
    const PouchSample& now = pouchScreen_.back();
    if (now.time - pouchScreen_.front().time < kStillSeconds - 1e-6) return false;
    for (const PouchSample& s : pouchScreen_)
        if (now.time - s.time <= kStillSeconds + 1e-6 && glm::length(now.screen - s.screen) > kPouchRestPixels)
            return false;
    return true;
}

bool Autoplay::TryShoot(InputFeed& feed, const Track& track, float aimZ, bool anyway) {
    if (!anyway && !Predict(track, 0.0f)) return false;  // its motion is changing: watch a little longer
    const engine::Camera& camera = *refs_.camera;
    const glm::vec3 pouch = refs_.projectile->transform().position();
    const glm::vec2 press = glm::vec2(camera.WorldToScreenPoint(pouch));
    const engine::Screen& screen = engine::Screen::Of(camera.scene());
    const glm::vec2 screenMax(static_cast<float>(screen.width() - 1), static_cast<float>(screen.height() - 1));

    float pullSeconds = settings_.minPullSeconds +
                        static_cast<float>(random_.Uniform()) * (settings_.maxPullSeconds - settings_.minPullSeconds);
    const int steps = std::max(1, static_cast<int>(std::lround(pullSeconds / frameSeconds_)));
    pullSeconds = static_cast<float>(steps) * frameSeconds_;
    // Press, the drag steps, the release, then the first physics step that moves the stone.
    const float untilLaunch = static_cast<float>(steps + 2) * frameSeconds_;

    // The aim wanders by skill: a fixed slip of the eye for this shot.
    const float spread = settings_.aimSpread * std::pow(1.0f - settings_.skill, 0.8f);
    const glm::vec2 slip(static_cast<float>(random_.Gaussian()) * spread,
                         static_cast<float>(random_.Gaussian()) * spread);

    AimResult result;
    float flight = 0.6f;
    for (int pass = 0; pass < 3; ++pass) {
        std::optional<glm::vec3> predicted = Predict(track, untilLaunch + flight);
        if (!predicted && anyway) predicted = track.samples.back().position;  // where it is seen
        if (!predicted) return false;
        glm::vec3 aim = *predicted;
        aim.x += slip.x;
        aim.y += slip.y;
        aim.z = aimZ;
        result = SolvePull(model_, camera, pouch, press, aim, glm::vec2(0.0f), screenMax);
        if (!result.ok) break;
        if (std::fabs(result.seconds - flight) < 0.005f) break;
        flight = result.seconds;
    }
    if (!anyway && !result.ok && result.miss > 0.5f) return false;  // out of reach: a player would not try
    feed.Pull(result.drag, pullSeconds);
    ++pulls_;
    return true;
}

void Autoplay::BeforeFrame(double time, InputFeed& feed) {
    if (!refs_.camera || !refs_.projectile || !refs_.menuController) return;
    if (!modelRead_) ReadLaunchModel();

    const glm::vec2 pouch = glm::vec2(refs_.camera->WorldToScreenPoint(refs_.projectile->transform().position()));
    if (pouchScreen_.size() == pouchSamplesKept_) pouchScreen_.erase(pouchScreen_.begin());
    pouchScreen_.push_back({time, pouch});
    Observe(target_, CurrentTarget(), time);
    Observe(bonus_, refs_.bonus, time);

    const game::MenuController& menu = *refs_.menuController;
    // A service's own screen covers everything: the house ad is closed once it has been looked
    // at, a list closed; a reward clip is watched to its end for its reward; the chooser is the
    // settings' and never opened here.
    using Screen = game::ServiceOverlay::Screen;
    const Screen screen = refs_.serviceOverlay ? refs_.serviceOverlay->showing() : Screen::None;
    if (screen != Screen::None) {
        if (overlaySince_ < 0.0) overlaySince_ = time;
        const char* close = screen == Screen::HouseAd                                        ? "AdCloseButton"
                            : screen == Screen::Achievements || screen == Screen::Leaderboards ? "ServiceScreenCloseButton"
                                                                                               : nullptr;
        if (close && !feed.Busy() && time - overlaySince_ >= settings_.menuPause) {
            feed.Click(close);
            ++clicks_;
            overlaySince_ = time;  // looked at afresh if it is still there
        }
        panelSince_ = -1.0;  // the panel below is looked at afresh once the screen has gone
        readySince_ = -1.0;
        return;
    }
    overlaySince_ = -1.0;
    if (Up(menu.mainPanel)) {
        readySince_ = -1.0;
        if (panelSince_ < 0.0) {
            panelSince_ = time;
            clickedThisShowing_ = false;
        }
        // The consent question first, as a player must: no personalised ads. The panel is looked
        // at afresh once its window has gone.
        if (Up(menu.consentWindow)) {
            if (consentSince_ < 0.0) consentSince_ = time;
            if (!feed.Busy() && time - consentSince_ >= settings_.menuPause &&
                (!answeredConsent_ || time - lastClick_ >= settings_.reclickAfter)) {
                feed.Click("DisagreeButton");
                answeredConsent_ = true;
                lastClick_ = time;
            }
            panelSince_ = time;
            return;
        }
        consentSince_ = -1.0;
        const bool firstTry = !clickedThisShowing_ && time - panelSince_ >= settings_.menuPause;
        const bool retry = clickedThisShowing_ && time - lastClick_ >= settings_.reclickAfter;
        if ((firstTry || retry) && !feed.Busy()) {
            feed.Click("PlayButton");
            ++clicks_;
            lastClick_ = time;
            clickedThisShowing_ = true;
        }
        return;
    }
    panelSince_ = -1.0;
    const Track* aimAt = bonus_.object ? &bonus_ : target_.object ? &target_ : nullptr;
    // Paused, the slingshot gone dead because the round is over, a pull under way, or nothing
    // to shoot at: nothing to do, and no waiting counted.
    if (Up(menu.pausedPanel) || feed.Busy() || !refs_.projectile->isActive || !aimAt || aimAt->samples.empty()) {
        readySince_ = -1.0;
        return;
    }
    if (readySince_ < 0.0) readySince_ = time;
    const float planeZ = aimAt->samples.back().position.z;
    // A stone meets a target at its front, where its centre zone reaches out first: aim there.
    const float aimZ = aimAt == &target_ ? planeZ - settings_.targetFrontDepth : planeZ;
    auto shoot = [&](bool anyway) {
        if (!TryShoot(feed, *aimAt, aimZ, anyway)) return false;
        lastStoneSeen_ = time;
        readySince_ = -1.0;
        return true;
    };
    // It has waited long enough for every reason it had (a pouch held where a pull was cut short
    // by the round's end, a motion it cannot read, a point out of its reach): it shoots now.
    if (time - readySince_ >= settings_.patience) {
        shoot(true);
        return;
    }
    if (StoneInFlight(planeZ)) {
        lastStoneSeen_ = time;
        return;
    }
    if (lastStoneSeen_ >= 0.0 && time - lastStoneSeen_ < settings_.pauseAfterShot) return;
    if (!PouchSettled()) return;
    // Let a target finish gliding in: shoot once it has stood still a moment or been watched long enough.
    const bool still = aimAt->stillSince >= 0.0 && time - aimAt->stillSince >= kStillSeconds - 1e-6;
    if (!still && time - aimAt->firstSeen < settings_.settleSeconds) return;
    if (aimAt->samples.size() < 3) return;
    if (time < retryAfter_) return;
    if (!shoot(false)) retryAfter_ = time + kRetrySeconds;
}

}  // namespace app::headless
