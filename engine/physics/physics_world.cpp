/*
 * Moves the rigidbodies of one scene in fixed steps, reports when trigger volumes begin to touch,
 * and answers ray casts. Colliders and bodies sit in lists sorted by creation index, and the
 * contact search relies on that order. A step integrates the bodies, snapshots the participating
 * colliders, tests them in pairs against the pairs that touched at the end of the last step, and
 * then calls the handlers. Handlers run last because they may change the objects that the earlier
 * stages read.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "platform/log/log.h"

namespace engine {

namespace {

// GatherMembers follows this point from the start to the end of a step to get a volume's
// displacement.
glm::vec3 ReferencePoint(const Shape& shape) {
    if (const auto* s = std::get_if<SphereShape>(&shape)) return s->center;
    if (const auto* b = std::get_if<BoxShape>(&shape)) return b->center;
    const auto& c = std::get<CapsuleShape>(shape);
    return 0.5f * (c.a + c.b);
}

Shape Translated(const Shape& shape, glm::vec3 offset) {
    Shape moved = shape;
    if (auto* s = std::get_if<SphereShape>(&moved)) {
        s->center += offset;
    } else if (auto* b = std::get_if<BoxShape>(&moved)) {
        b->center += offset;
    } else {
        auto& c = std::get<CapsuleShape>(moved);
        c.a += offset;
        c.b += offset;
    }
    return moved;
}

// The axis-aligned box around a volume, grown a little so that rounding never makes it smaller
// than what the exact tests accept as touching.
void Bounds(const Shape& shape, glm::vec3& lo, glm::vec3& hi) {
    constexpr float MARGIN = 1e-4f;
    glm::vec3 reach;
    glm::vec3 center;
    if (const auto* s = std::get_if<SphereShape>(&shape)) {
        center = s->center;
        reach = glm::vec3(std::abs(s->radius));
    } else if (const auto* b = std::get_if<BoxShape>(&shape)) {
        const glm::mat3 turn = glm::mat3_cast(glm::normalize(b->rotation));
        center = b->center;
        reach = glm::vec3(0.0f);
        // Each box axis adds its absolute extent to the world axes: half extents of 1 turned 45
        // degrees about z reach 0.707 + 0.707 = 1.414 along x and y.
        for (int axis = 0; axis < 3; ++axis) reach += glm::abs(turn[axis]) * std::abs(b->halfExtents[axis]);
    } else {
        const auto& c = std::get<CapsuleShape>(shape);
        center = 0.5f * (c.a + c.b);
        reach = 0.5f * glm::abs(c.b - c.a) + glm::vec3(std::abs(c.radius));
    }
    lo = center - reach - glm::vec3(MARGIN);
    hi = center + reach + glm::vec3(MARGIN);
}

// A gap on one axis is enough to separate the boxes. The comparison is strict, so boxes that just
// touch go on to the exact test.
bool BoundsApart(glm::vec3 aMin, glm::vec3 aMax, glm::vec3 bMin, glm::vec3 bMax) {
    return glm::any(glm::greaterThan(aMin, bMax)) || glm::any(glm::greaterThan(bMin, aMax));
}

template <class T>
void InsertByCreation(std::vector<T*>& list, T& item) {
    // An item already in the list is left alone, so no collider is paired with itself.
    if (std::find(list.begin(), list.end(), &item) != list.end()) return;
    auto at = std::upper_bound(list.begin(), list.end(), item.creationIndex(),
                               [](std::uint64_t index, const T* other) { return index < other->creationIndex(); });
    list.insert(at, &item);
}

template <class T>
void EraseItem(std::vector<T*>& list, T& item) {
    list.erase(std::remove(list.begin(), list.end(), &item), list.end());
}

void SendEnter(GameObject& object, Collider& other) {
    // Tested for each receiving object just before its handlers, since an earlier handler of the
    // same contact may have deactivated it.
    if (!object.activeInHierarchy()) return;
    // By index: a handler may add components to its own object.
    for (std::size_t i = 0; i < object.components().size(); ++i) object.components()[i]->OnTriggerEnter(other);
}

// The collider's own object first, then the object of the body it belongs to, if that is another.
void SendSide(Collider& self, Collider& other) {
    GameObject& own = self.gameObject();
    SendEnter(own, other);
    if (Rigidbody* body = self.attachedRigidbody(); body && &body->gameObject() != &own)
        SendEnter(body->gameObject(), other);
}

}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(&scene), sceneSerial_(scene.serial()) {
    registered_ = scene.RegisterSystem(*this);
    if (!registered_)
        platform::Log::Error("Physics: a second physics world was made for one scene; the first one keeps it.");
    colliders_.reserve(256);
    bodies_.reserve(64);
    for (const auto& object : scene.objects()) {
        for (const auto& component : object->components()) {
            // Catches components that woke before this world existed. Register skips those that
            // already belong to a world, so a second world does not take them over.
            if (auto* collider = dynamic_cast<Collider*>(component.get()); collider && collider->awake_)
                Register(*collider);
            else if (auto* body = dynamic_cast<Rigidbody*>(component.get()); body && body->awake_)
                Register(*body);
        }
    }
    ReserveForColliders();
}

PhysicsWorld::~PhysicsWorld() {
    // Clearing the back pointers keeps a collider that outlives the world from calling Unregister
    // on it in its destructor.
    for (Collider* c : colliders_) c->world_ = nullptr;
    for (Rigidbody* b : bodies_) b->world_ = nullptr;
    if (registered_ && Scene::IsLive(scene_, sceneSerial_)) scene_->RemoveSystem(*this);
}

PhysicsWorld* PhysicsWorld::Of(const Scene& scene) { return scene.GetSystem<PhysicsWorld>(); }

void PhysicsWorld::Register(Collider& collider) {
    if (collider.world_) return;
    collider.world_ = this;
    InsertByCreation(colliders_, collider);
    ReserveForColliders();
}

void PhysicsWorld::Register(Rigidbody& body) {
    if (body.world_) return;
    body.world_ = this;
    InsertByCreation(bodies_, body);
}

void PhysicsWorld::Unregister(Collider& collider) {
    EraseItem(colliders_, collider);
    collider.world_ = nullptr;
}

void PhysicsWorld::Unregister(Rigidbody& body) {
    EraseItem(bodies_, body);
    body.world_ = nullptr;
}

void PhysicsWorld::ReserveForColliders() {
    const std::size_t n = colliders_.size();
    // Every unordered pair is counted once, up to the cap: 4 colliders give 4 * 3 / 2 = 6.
    // FindContacts uses the resulting capacities as hard limits, so these reserves decide how many
    // pairs it can record. Both touching lists need the same room because they are swapped every
    // step.
    const std::size_t pairs = std::min(n * (n > 0 ? n - 1 : 0) / 2, MAX_TOUCHING_PAIRS);
    members_.reserve(colliders_.capacity());
    touching_.reserve(pairs);
    wasTouching_.reserve(pairs);
    contacts_.reserve(pairs);
}

void PhysicsWorld::PhysicsStep(Scene& scene) {
    // A repeated call for the same fixed time does nothing, so a step is not integrated twice.
    if (&scene != scene_ || scene.time().fixedTime == lastStepTime_) return;
    lastStepTime_ = scene.time().fixedTime;
    Step(scene.time().fixedDeltaTime);
}

void PhysicsWorld::Step(float dt) {
    Integrate(dt);
    GatherMembers();
    FindContacts();
    Deliver();
}

void PhysicsWorld::Integrate(float dt) {
    for (Rigidbody* b : bodies_) {
        b->steppedThisStep_ = false;
        if (!b->gameObject().activeInHierarchy()) {
            // Dropped rather than kept, so that forces do not pile up while the object is
            // inactive. A pending position, by contrast, waits until it is active again.
            b->force_ = glm::vec3(0.0f);
            continue;
        }
        Transform& t = b->transform();
        if (b->hasPendingPosition_) {
            // Applied before the start pose is read, so this jump is not part of the swept path.
            t.SetPosition(b->pendingPosition_);
            b->hasPendingPosition_ = false;
        }
        const glm::vec3 start = t.position();
        const glm::quat startRotation = t.rotation();
        glm::vec3 end = start;
        glm::quat endRotation = startRotation;
        if (!b->isKinematic) {
            // Gravity is added as an acceleration, so it does not depend on the mass.
            const glm::vec3 acceleration = b->force_ * b->InverseMass() + (b->useGravity ? gravity : glm::vec3(0.0f));
            Rigidbody::StepLinear(end, b->velocity, acceleration, b->drag, dt);
            t.SetPosition(end);
            // Dividing by 1 + drag * dt slows the spin without ever reversing it, however large
            // the step: drag 2 and dt 0.02 give a factor of 1 / 1.04, about 0.96.
            b->angularVelocity *= 1.0f / (1.0f + std::max(b->angularDrag, 0.0f) * dt);
            const float speed = glm::length(b->angularVelocity);
            // Without spin there is no axis, and the division by speed would give NaN. The turn is
            // multiplied on the left, so the axis is in world space; normalizing stops rounding
            // errors from building up over many steps.
            if (speed > 0.0f) {
                endRotation = glm::normalize(glm::angleAxis(speed * dt, b->angularVelocity / speed) * startRotation);
                t.SetRotation(endRotation);
            }
            b->steppedThisStep_ = true;
        }
        b->force_ = glm::vec3(0.0f);
        b->stepStartPosition_ = start;
        b->stepStartRotation_ = startRotation;
        b->stepEndPosition_ = end;
        b->stepEndRotation_ = endRotation;
    }
}

void PhysicsWorld::GatherMembers() {
    members_.clear();
    for (Collider* c : colliders_) {
        if (!c->Participates()) continue;
        Member m{.collider = c,
                 .body = c->attachedRigidbody(),
                 .shape = c->WorldShape(),
                 .delta = glm::vec3(0.0f),
                 .swept = false,
                 .startSphere = {},
                 .boundsMin = {},
                 .boundsMax = {}};
        Bounds(m.shape, m.boundsMin, m.boundsMax);
        // Colliders on static, kinematic or inactive bodies fail this test and keep a zero delta.
        if (m.body && m.body->world_ == this && m.body->steppedThisStep_) {
            // Where the volume was at the start: its offset from the body, carried back by the body's
            // own motion (turn included), so a collider on a child object is swept correctly too.
            const Rigidbody& b = *m.body;
            const glm::vec3 endPoint = ReferencePoint(m.shape);
            const glm::vec3 startPoint = b.stepStartPosition_ + b.stepStartRotation_ *
                                                                    (glm::conjugate(b.stepEndRotation_) *
                                                                     (endPoint - b.stepEndPosition_));
            // For a body that stays at the origin and turns 90 degrees about z, a collider ending
            // at (0, 1, 0) started at (1, 0, 0), so delta is (-1, 1, 0). This is the straight line
            // between both ends, not the arc.
            m.delta = endPoint - startPoint;
            // Subtracting delta gives the bounds at the start, and the union covers the whole
            // path: an end range of [1, 2] with delta 2 becomes [-1, 2].
            m.boundsMin = glm::min(m.boundsMin, m.boundsMin - m.delta);
            m.boundsMax = glm::max(m.boundsMax, m.boundsMax - m.delta);
            // Only spheres are swept. A moving box or capsule is tested along its path only
            // against a swept sphere, otherwise just at its end pose.
            if (const auto* s = std::get_if<SphereShape>(&m.shape)) {
                m.swept = true;
                m.startSphere = SphereShape{.center = startPoint, .radius = s->radius};
            }
        }
        members_.push_back(m);
    }
}

void PhysicsWorld::NoteFull() {
    if (reportedFull_) return;
    reportedFull_ = true;
    platform::Log::Error("Physics: more than " + std::to_string(MAX_TOUCHING_PAIRS) +
                         " touching pairs; the extra ones get no trigger enter.");
}

void PhysicsWorld::FindContacts() {
    // The swap keeps both buffers and their capacity, so last step's pairs are kept without
    // copying.
    std::swap(touching_, wasTouching_);
    touching_.clear();
    contacts_.clear();
    // members_ are in creation order, so keys come out sorted and touching_ stays searchable.
    const std::size_t n = members_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Member& a = members_[i];
        for (std::size_t j = i + 1; j < n; ++j) {
            const Member& b = members_[j];
            if (!a.collider->isTrigger && !b.collider->isTrigger) continue;
            // Two static colliders both have a null body, so this one comparison covers them as
            // well.
            if (a.body == b.body) continue;  // the same body, or both static
            if (BoundsApart(a.boundsMin, a.boundsMax, b.boundsMin, b.boundsMax)) continue;

            float time = 1.0f;
            bool touchedInStep = false;
            bool touchingAtEnd = false;
            if (a.swept || b.swept) {
                // Only relative motion matters, so either sphere can be the mover: deltas of (4,
                // 0, 0) and (1, 0, 0) make a sweep of (3, 0, 0).
                const Member& mover = a.swept ? a : b;
                const Member& other = a.swept ? b : a;
                // In the frame of the other volume, which moves by its own delta in the step.
                const auto t = SweepSphere(mover.startSphere, mover.delta - other.delta, Translated(other.shape, -other.delta));
                // Tested apart from the sweep, because a fast sphere can pass right through. Such
                // a pair gets a contact but is not stored as touching, so touching again in the
                // next step counts as a new enter.
                touchingAtEnd = Overlap(mover.shape, other.shape);
                touchedInStep = t.has_value() || touchingAtEnd;
                if (t) time = *t;
            } else {
                touchingAtEnd = touchedInStep = Overlap(a.shape, b.shape);
            }
            if (!touchedInStep) continue;

            const PairKey key{a.collider->creationIndex(), b.collider->creationIndex()};
            if (touchingAtEnd) {
                // Stopping at capacity keeps the list from growing during a step. The pair is
                // skipped entirely, contact included.
                if (touching_.size() == touching_.capacity()) {
                    NoteFull();
                    continue;
                }
                touching_.push_back(key);
            }
            // Pairs still touching from the last step send nothing. A collider that sat out a step
            // is missing from that list, so it enters again on its return.
            if (std::binary_search(wasTouching_.begin(), wasTouching_.end(), key)) continue;
            if (contacts_.size() == contacts_.capacity()) {
                NoteFull();
                continue;
            }
            contacts_.push_back({.time = time, .key = key, .first = a.collider, .second = b.collider});
        }
    }
}

void PhysicsWorld::Deliver() {
    // Earlier touches come first, and the creation indices break ties, which makes the order
    // repeatable.
    std::sort(contacts_.begin(), contacts_.end(), [](const Contact& x, const Contact& y) {
        if (x.time != y.time) return x.time < y.time;
        return x.key < y.key;
    });
    // By index and by copy: a handler may make colliders, which can grow the tables.
    for (std::size_t i = 0; i < contacts_.size(); ++i) {
        const Contact contact = contacts_[i];
        // Checked again here because a handler of an earlier contact may have disabled either
        // collider.
        if (!contact.first->Participates() || !contact.second->Participates()) continue;
        Collider* lead = contact.first;
        Collider* follow = contact.second;
        // When only one of the two is a trigger, its side is notified first; otherwise creation
        // order stands.
        if (!lead->isTrigger && follow->isTrigger) std::swap(lead, follow);
        SendSide(*lead, *follow);
        SendSide(*follow, *lead);
    }
    contacts_.clear();
}

// Reads the current transforms rather than the last step's snapshot, and hits triggers and other
// colliders alike. On a miss, hit is left unchanged.
bool PhysicsWorld::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    bool found = false;
    float best = std::max(maxDistance, 0.0f);
    for (Collider* c : colliders_) {
        if (!c->Participates()) continue;
        const auto distance = engine::Raycast(ray, c->WorldShape(), best);
        // Each hit shortens the range for the colliders after it. The first one may lie exactly at
        // maxDistance; later ones must be strictly nearer, so at equal distance the earliest
        // created collider wins.
        if (distance && (!found || *distance < best)) {
            found = true;
            best = *distance;
            hit.collider = c;
        }
    }
    if (!found) return false;
    const float lengthSquared = glm::dot(ray.direction, ray.direction);
    // The distance is measured along the unit direction, so the point must be too. A zero
    // direction yields the origin itself.
    const glm::vec3 unit = lengthSquared > 0.0f ? ray.direction / std::sqrt(lengthSquared) : glm::vec3(0.0f);
    hit.distance = best;
    hit.point = ray.origin + unit * best;
    return true;
}

}  // namespace engine
