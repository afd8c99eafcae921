/*
 * Works out which drag on the pouch sends a stone through a chosen point, by flying trial stones.
 * ReadLaunchModel copies the numbers from the scene; SolvePull turns each trial drag into a launch
 * with LaunchFromPull, carries it to the aim's depth with FlyToPlane and compares the crossing
 * with the aim in x and y. Launch and flight call the slingshot's and the rigidbody's own
 * functions, so a prediction matches the game only while order and step length stay the same as
 * there.
 */
#include "app/headless/aim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "game/foundation/objects_pooler.h"
#include "game/round/projectile.h"
#include "game/scene/game_scene.h"

namespace app::headless {

// Needs refs.projectile; without physics or a pooled stone the defaults of LaunchModel stand. The
// first stone in the pool speaks for the rest.
LaunchModel ReadLaunchModel(const game::GameSceneRefs& refs) {
    LaunchModel model;
    const game::Projectile& p = *refs.projectile;
    model.slingshot = p.pullRule();
    model.fixedDeltaTime = p.scene().time().fixedDeltaTime;
    if (refs.physics) model.gravity = refs.physics->gravity;
    if (refs.stonePool && !refs.stonePool->pooledObjects.empty()) {
        if (const auto* body = refs.stonePool->pooledObjects.front()->GetComponent<engine::Rigidbody>()) {
            model.stoneMass = body->mass;
            model.stoneDrag = body->drag;
            model.stoneUsesGravity = body->useGravity;
        }
    }
    return model;
}

Launch LaunchFromPull(const LaunchModel& model, const engine::Camera& camera, glm::vec3 pouch, glm::vec2 press,
                      glm::vec2 drag) {
    // The pouch's own steps: the press, a drag step to the end of the drag, the release.
    const float depth = camera.WorldToScreenPoint(pouch).z;
    const glm::vec3 offset = game::PullRule::PressOffset(camera, pouch, depth, press);
    const glm::vec3 dragged = game::PullRule::DragPosition(camera, depth, offset, press + drag);
    // The pull is the vector from the end of the drag back to the pouch, the reverse of the drag.
    const game::PullRule::Release release = model.slingshot.ReleaseOf(pouch - dragged);
    Launch launch;
    launch.position = model.slingshot.StoneStart(dragged);
    launch.velocity = engine::Rigidbody::VelocityChange(release.impulse, model.stoneMass);
    return launch;
}

// Forward is +z. A stone that starts at or past the plane counts as crossing after zero seconds;
// one that does not get there returns its last position with `reached` false.
Crossing FlyToPlane(const LaunchModel& model, const Launch& launch, float planeZ, float maxSeconds) {
    Crossing c;
    glm::vec3 p = launch.position;
    glm::vec3 v = launch.velocity;
    if (p.z >= planeZ) {
        c.reached = true;
        c.point = p;
        return c;
    }
    const float dt = model.fixedDeltaTime;
    const glm::vec3 gravity = model.stoneUsesGravity ? model.gravity : glm::vec3(0.0f);
    const int steps = static_cast<int>(maxSeconds / dt);
    float t = 0.0f;
    for (int i = 0; i < steps; ++i) {
        glm::vec3 next = p;
        engine::Rigidbody::StepLinear(next, v, gravity, model.stoneDrag, dt);
        if (next.z >= planeZ) {
            // The crossing falls between two steps, so it is interpolated: from z 9 to 11 with the
            // plane at 10.5, frac is 0.75 and a 0.02 s step adds 0.015 s. The divisor is positive,
            // as p.z is still below the plane and next.z is not.
            const float frac = (planeZ - p.z) / (next.z - p.z);
            c.reached = true;
            c.point = p + (next - p) * frac;
            c.seconds = t + frac * dt;
            return c;
        }
        t += dt;
        p = next;
        if (v.z <= 0.0f && gravity.z <= 0.0f) break;  // it will not come forward again
    }
    c.point = p;
    c.seconds = t;
    return c;
}

namespace {

// One trial shot. The residual is the signed x and y miss at the plane and counts only when
// `valid` is true; its zero default would otherwise pass for a perfect hit.
struct Evaluation {
    bool valid = false;
    glm::vec2 residual{0.0f};
    float seconds = 0.0f;
};

}  // namespace

AimResult SolvePull(const LaunchModel& model, const engine::Camera& camera, glm::vec3 pouch, glm::vec2 press,
                    glm::vec3 aim, glm::vec2 screenMin, glm::vec2 screenMax, float tolerance) {
    // Limits on the drag, not on its end point: a press at x 400 on a screen from 0 to 799 allows
    // -400 to 399.
    const glm::vec2 lo = screenMin - press;
    const glm::vec2 hi = screenMax - press;
    auto clampDrag = [&](glm::vec2 u) { return glm::clamp(u, lo, hi); };
    auto evaluate = [&](glm::vec2 u) {
        Evaluation e;
        const Crossing c = FlyToPlane(model, LaunchFromPull(model, camera, pouch, press, u), aim.z);
        if (!c.reached) return e;
        e.valid = true;
        e.residual = glm::vec2(c.point) - glm::vec2(aim);
        e.seconds = c.seconds;
        return e;
    };

    // Pixels per world unit at the pouch's depth sets the scale of the search.
    const float depth = camera.WorldToScreenPoint(pouch).z;
    const float unitsPerPixel =
        std::max(glm::length(camera.ScreenToWorldPoint(glm::vec3(press + glm::vec2(1.0f, 0.0f), depth)) -
                             camera.ScreenToWorldPoint(glm::vec3(press, depth))),
                 1e-6f);
    // Four times magnitudeBase, in pixels: a base of 1 at 0.01 units per pixel gives 400.
    const float reach = std::min(4.0f * model.slingshot.magnitudeBase / unitsPerPixel, 4000.0f);

    // A coarse look over the drags first: Newton's method needs a start on the right arc.
    struct Candidate {
        glm::vec2 drag;
        float miss;
    };
    constexpr int kGrid = 15;
    // Fixed room, so that aiming allocates nothing and leaves the game's counts alone.
    std::array<Candidate, kGrid * kGrid> candidates;
    std::size_t count = 0;
    // A reach of 700 puts the drags 100 pixels apart, with the zero drag in the middle; those
    // beyond the screen are clamped to its edge.
    for (int i = 0; i < kGrid; ++i) {
        for (int j = 0; j < kGrid; ++j) {
            const glm::vec2 u =
                clampDrag(glm::vec2(-reach + 2.0f * reach * i / (kGrid - 1), -reach + 2.0f * reach * j / (kGrid - 1)));
            const Evaluation e = evaluate(u);
            if (e.valid) candidates[count++] = {u, glm::length(e.residual)};
        }
    }
    AimResult best;
    if (count == 0) return best;
    std::sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(count),
              [](const Candidate& a, const Candidate& b) { return a.miss < b.miss; });

    bool haveBest = false;
    const std::size_t starts = std::min<std::size_t>(count, 4);
    // Several starts are refined, because different arcs can hit the same point and Newton's
    // method tends to settle on one nearby.
    for (std::size_t s = 0; s < starts; ++s) {
        glm::vec2 u = candidates[s].drag;
        Evaluation e = evaluate(u);
        for (int iteration = 0; iteration < 40 && glm::length(e.residual) > tolerance * 0.1f; ++iteration) {
            constexpr float h = 0.5f;
            glm::vec2 columns[2];
            bool jacobianOk = true;
            for (int axis = 0; axis < 2; ++axis) {
                glm::vec2 step(0.0f);
                step[axis] = h;
                // The probes are not clamped and may stand half a pixel past the edge. If one side
                // does not reach the plane, the other is compared with the current point; if both
                // fail, this start ends.
                const Evaluation plus = evaluate(u + step);
                const Evaluation minus = evaluate(u - step);
                if (plus.valid && minus.valid)
                    columns[axis] = (plus.residual - minus.residual) / (2.0f * h);
                else if (plus.valid)
                    columns[axis] = (plus.residual - e.residual) / h;
                else if (minus.valid)
                    columns[axis] = (e.residual - minus.residual) / h;
                else
                    jacobianOk = false;
            }
            if (!jacobianOk) break;
            const float det = columns[0].x * columns[1].y - columns[1].x * columns[0].y;
            // Near zero, both drag directions move the crossing along almost the same line, and
            // the division below would blow up.
            if (std::fabs(det) < 1e-12f) break;
            // delta = -J⁻¹ r, with J's columns being d(residual)/d(drag.x) and d/d(drag.y).
            glm::vec2 delta((columns[1].y * e.residual.x - columns[1].x * e.residual.y) / det,
                            (-columns[0].y * e.residual.x + columns[0].x * e.residual.y) / det);
            delta = -delta;
            const float limit = reach * 0.25f;
            if (glm::length(delta) > limit) delta *= limit / glm::length(delta);
            bool accepted = false;
            // A full Newton step can overshoot, so it is halved until the miss shrinks; the
            // twelfth and last try is 1/2048 of it. As only a smaller miss is accepted, refining
            // cannot make a start worse.
            for (int halving = 0; halving < 12 && !accepted; ++halving) {
                const glm::vec2 next = clampDrag(u + delta);
                const Evaluation n = evaluate(next);
                if (n.valid && glm::length(n.residual) < glm::length(e.residual)) {
                    u = next;
                    e = n;
                    accepted = true;
                }
                delta *= 0.5f;
            }
            if (!accepted) break;
        }
        const float miss = glm::length(e.residual);
        const bool ok = miss <= tolerance;
        // Prefer a pull that hits; among those, the quicker flight; otherwise the nearer miss.
        const bool better = !haveBest || (ok && !best.ok) || (ok && best.ok && e.seconds < best.seconds) ||
                            (!ok && !best.ok && miss < best.miss);
        // With a tolerance of 0.01, a pull missing by 0.006 after 0.7 s replaces one missing by
        // 0.004 after 0.9 s.
        if (better) {
            best.ok = ok;
            best.drag = u;
            best.miss = miss;
            best.seconds = e.seconds;
            haveBest = true;
        }
    }
    return best;
}

}  // namespace app::headless
