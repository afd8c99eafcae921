#include "app/headless/autoplay.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "game/foundation/objects_pooler.h"
#include "game/menus/menu_controller.h"
#include "game/round/projectile.h"
#include "game/scene/game_scene.h"
#include "game/targets/target_spawner.h"

namespace app::headless {

std::uint64_t BotRandom::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double BotRandom::Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

double BotRandom::Gaussian() {
    // Box–Muller; 1 - u keeps the logarithm finite.
    const double u = 1.0 - Uniform();
    const double v = Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}

namespace {

constexpr std::size_t kSamples = 40;
constexpr std::size_t kPouchSamples = 8;
constexpr float kStillSpeed = 0.05f;  // world units per second a player cannot see move

bool Up(const engine::GameObject* o) { return o && o->activeInHierarchy(); }

}  // namespace

Autoplay::Autoplay(const game::GameSceneRefs& refs, AutoplaySettings settings, std::uint64_t seed, float frameSeconds)
    : refs_(refs), settings_(settings), random_(seed ^ 0x5EEDB0770000ull), frameSeconds_(frameSeconds) {
    settings_.skill = std::clamp(settings_.skill, 0.0f, 1.0f);
    target_.samples.reserve(kSamples);
    bonus_.samples.reserve(kSamples);
    pouchScreen_.reserve(kPouchSamples);
}

void Autoplay::ReadLaunchModel() {
    const game::Projectile& p = *refs_.projectile;
    model_.magnitudeBase = p.magnitudeBase;
    model_.magnitudeMultiplier = p.magnitudeMultiplier;
    model_.forceVectorMultiplier = p.forceVectorMultiplier;
    model_.forceVectorCorr = p.forceVectorCorr;
    model_.fixedDeltaTime = p.scene().time().fixedDeltaTime;
    if (refs_.physics) model_.gravity = refs_.physics->gravity;
    if (refs_.stonePool && !refs_.stonePool->pooledObjects.empty()) {
        if (const auto* body = refs_.stonePool->pooledObjects.front()->GetComponent<engine::Rigidbody>()) {
            model_.stoneMass = body->mass;
            model_.stoneDrag = body->drag;
            model_.stoneUsesGravity = body->useGravity;
            modelRead_ = true;
        }
    }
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
    if (track.object != object || (!track.samples.empty() && glm::length(seen - track.samples.back().position) > 3.0f)) {
        // A new target, or a pooled one put up again somewhere else.
        track.object = object;
        track.samples.clear();
        track.firstSeen = time;
        track.stillSince = -1.0;
    }
    if (track.samples.size() == kSamples) track.samples.erase(track.samples.begin());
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

glm::vec3 Autoplay::Predict(const Track& track, float ahead) const {
    const std::size_t n = track.samples.size();
    const glm::vec3 now = track.samples.back().position;
    if (n < 3) return now;
    // Velocity and acceleration from three samples about 0.1 s apart.
    const std::size_t gap = std::min<std::size_t>((n - 1) / 2, std::max<std::size_t>(1, static_cast<std::size_t>(0.1f / frameSeconds_)));
    const Sample& a = track.samples[n - 1 - 2 * gap];
    const Sample& b = track.samples[n - 1 - gap];
    const Sample& c = track.samples[n - 1];
    const float h1 = static_cast<float>(b.time - a.time);
    const float h2 = static_cast<float>(c.time - b.time);
    if (h1 <= 0.0f || h2 <= 0.0f) return now;
    const glm::vec3 v1 = (b.position - a.position) / h1;
    const glm::vec3 v2 = (c.position - b.position) / h2;
    const glm::vec3 accel = (v2 - v1) / (0.5f * (h1 + h2));
    const glm::vec3 velocity = v2 + accel * (0.5f * h2);
    glm::vec3 p = now + velocity * ahead + 0.5f * accel * ahead * ahead;
    // Targets keep to the field; a swing turns back at its edge.
    if (const game::TargetSpawner* s = refs_.spawner) {
        p.x = std::clamp(p.x, std::min(s->minX, s->maxX), std::max(s->minX, s->maxX));
        p.y = std::clamp(p.y, std::min(s->minY, s->maxY), std::max(s->minY, s->maxY));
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
    if (pouchScreen_.size() < 4) return false;
    for (std::size_t i = pouchScreen_.size() - 3; i < pouchScreen_.size(); ++i)
        if (glm::length(pouchScreen_[i] - pouchScreen_[i - 1]) > 0.5f) return false;
    return true;
}

bool Autoplay::TryShoot(double time, InputFeed& feed, const Track& track, float planeZ) {
    const engine::Camera& camera = *refs_.camera;
    const glm::vec3 pouch = refs_.projectile->transform().position();
    const glm::vec2 press = glm::vec2(camera.WorldToScreenPoint(pouch));
    const glm::vec2 screenMax(static_cast<float>(engine::Screen::width - 1), static_cast<float>(engine::Screen::height - 1));

    float pullSeconds = settings_.minPullSeconds +
                        static_cast<float>(random_.Uniform()) * (settings_.maxPullSeconds - settings_.minPullSeconds);
    const int steps = std::max(1, static_cast<int>(std::lround(pullSeconds / frameSeconds_)));
    pullSeconds = static_cast<float>(steps) * frameSeconds_;
    // Press, the drag steps, the release, then the first physics step that moves the stone.
    const float untilLaunch = static_cast<float>(steps + 2) * frameSeconds_;

    // The aim wanders by skill: a fixed slip of the eye for this shot.
    const float spread = settings_.aimSpread * (1.0f - settings_.skill);
    const glm::vec2 slip(static_cast<float>(random_.Gaussian()) * spread, static_cast<float>(random_.Gaussian()) * spread);

    AimResult result;
    float flight = 0.6f;
    for (int pass = 0; pass < 3; ++pass) {
        glm::vec3 aim = Predict(track, untilLaunch + flight);
        aim.x += slip.x;
        aim.y += slip.y;
        aim.z = planeZ;
        result = SolvePull(model_, camera, pouch, press, aim, glm::vec2(0.0f), screenMax);
        if (!result.ok) break;
        if (std::fabs(result.seconds - flight) < 0.005f) break;
        flight = result.seconds;
    }
    (void)time;
    if (!result.ok && result.miss > 0.5f) return false;  // out of reach: a player would not try
    feed.Pull(result.drag, pullSeconds);
    ++pulls_;
    return true;
}

void Autoplay::BeforeFrame(double time, InputFeed& feed) {
    if (!refs_.camera || !refs_.projectile || !refs_.menuController) return;
    if (!modelRead_) ReadLaunchModel();

    const glm::vec2 pouch = glm::vec2(refs_.camera->WorldToScreenPoint(refs_.projectile->transform().position()));
    if (pouchScreen_.size() == kPouchSamples) pouchScreen_.erase(pouchScreen_.begin());
    pouchScreen_.push_back(pouch);
    Observe(target_, CurrentTarget(), time);
    Observe(bonus_, refs_.bonus, time);

    const game::MenuController& menu = *refs_.menuController;
    if (Up(menu.mainPanel)) {
        if (panelSince_ < 0.0) {
            panelSince_ = time;
            clickedThisShowing_ = false;
        }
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
    if (Up(menu.pausedPanel) || feed.Busy()) return;

    const Track* aimAt = bonus_.object ? &bonus_ : target_.object ? &target_ : nullptr;
    if (!aimAt || aimAt->samples.empty()) return;
    const float planeZ = aimAt->samples.back().position.z;
    if (StoneInFlight(planeZ)) {
        lastStoneSeen_ = time;
        return;
    }
    if (lastStoneSeen_ >= 0.0 && time - lastStoneSeen_ < settings_.pauseAfterShot) return;
    if (!PouchSettled()) return;
    // Let a target finish gliding in: shoot once it has stood still a moment or been watched long enough.
    const bool still = aimAt->stillSince >= 0.0 && time - aimAt->stillSince >= 3.0 * frameSeconds_;
    if (!still && time - aimAt->firstSeen < settings_.settleSeconds) return;
    if (aimAt->samples.size() < 3) return;
    if (TryShoot(time, feed, *aimAt, planeZ)) lastStoneSeen_ = time;
}

}  // namespace app::headless
