/*
 * Turns queued pointer and key events into state that can be polled and into hooks on scene
 * objects. The feeding methods only append to a queue; the scene's input phase drains it in order,
 * updating a slot per pointer and a state per key, and then sends drags. A press either goes to
 * the pointer layer or is ray cast to an object, which keeps the pointer until release. Presses
 * and releases are stamped with the scene's frame number, so the "this frame" queries need no
 * reset step.
 */
#include "engine/input/input_system.h"

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "platform/log/log.h"

namespace engine {

namespace {

// Starting capacities that spare early allocations, not limits: the vectors still grow past them.
constexpr std::size_t kQueueReserve = 256;
constexpr std::size_t kPointerReserve = 16;

}  // namespace

InputSystem::InputSystem(Scene& scene) : scene_(&scene), sceneSerial_(scene.serial()) {
    // When the scene has a system already, this one stays out of the frame: its queue is never
    // applied by the scene, and Of() keeps returning the first.
    registered_ = scene.RegisterSystem(*this);
    if (!registered_) platform::Log::Error("Input: a second input system was made for one scene; the first one keeps it.");
    queue_.reserve(kQueueReserve);
    applying_.reserve(kQueueReserve);
    pointers_.reserve(kPointerReserve);
    dragOrder_.reserve(kPointerReserve);
}

InputSystem::~InputSystem() {
    // The serial is checked along with the pointer because the scene may be gone by now. A system
    // that was refused has nothing to remove.
    if (registered_ && Scene::IsLive(scene_, sceneSerial_)) scene_->RemoveSystem(*this);
}

InputSystem* InputSystem::Of(const Scene& scene) { return scene.GetSystem<InputSystem>(); }

void InputSystem::PointerDown(int pointerId, glm::vec2 screenPos) {
    // Pointer events carry Key::Back only as a filler, which has to be a valid key to pass the
    // check in Queue.
    Queue({InputEvent::Kind::PointerDown, pointerId, screenPos, Key::Back});
}
void InputSystem::PointerMove(int pointerId, glm::vec2 screenPos) {
    Queue({InputEvent::Kind::PointerMove, pointerId, screenPos, Key::Back});
}
void InputSystem::PointerUp(int pointerId, glm::vec2 screenPos) {
    Queue({InputEvent::Kind::PointerUp, pointerId, screenPos, Key::Back});
}
void InputSystem::KeyDown(Key key) { Queue({InputEvent::Kind::KeyDown, 0, glm::vec2(0.0f), key}); }
void InputSystem::KeyUp(Key key) { Queue({InputEvent::Kind::KeyUp, 0, glm::vec2(0.0f), key}); }

void InputSystem::Queue(const InputEvent& event) {
    // Checked on entry because Apply uses the key as an index into keys_.
    if (static_cast<std::size_t>(event.key) >= KEY_COUNT) {
        platform::Log::Warning("Input: ignored an event for an unknown key");
        return;
    }
    queue_.push_back(event);
}

std::uint64_t InputSystem::frame() const { return scene_->time().frameCount; }

const InputSystem::Pointer* InputSystem::Find(int pointerId) const {
    for (const Pointer& p : pointers_)
        if (p.id == pointerId) return &p;
    return nullptr;
}

// Suppose touch 5 goes up in frame 10. A new touch 6 in that same frame cannot have its slot, but
// a new touch 7 in frame 11 can.
InputSystem::Pointer& InputSystem::Slot(int pointerId) {
    for (Pointer& p : pointers_)
        if (p.id == pointerId) return p;
    // Touch ids are handed out afresh for every touch, so a slot whose touch ended (and not in
    // this frame, which GetPointerUp still reports) is given to the new one. The mouse keeps its slot.
    for (Pointer& p : pointers_) {
        if (p.id != 0 && !p.down && p.upFrame != frame()) {
            // A full reset, so the new touch inherits no stamps, press order or capture.
            p = Pointer{};
            p.id = pointerId;
            return p;
        }
    }
    Pointer fresh;
    fresh.id = pointerId;
    // Growing the vector can move the slots, so a Pointer reference must not be kept across a call
    // to Slot.
    pointers_.push_back(fresh);
    return pointers_.back();
}

glm::vec2 InputSystem::pointerPosition(int pointerId) const {
    const Pointer* p = Find(pointerId);
    return p ? p->position : glm::vec2(0.0f);
}

// One object can hold several pointers; the lowest pressOrder wins, wherever the slots lie. With
// presses 4 and 7 held, the answer is 4 until it is released, then 7.
const InputSystem::Pointer* InputSystem::Capturing(const GameObject* object) const {
    if (!object) return nullptr;
    const Pointer* best = nullptr;
    for (const Pointer& p : pointers_)
        if (p.capture.get() == object && (!best || p.pressOrder < best->pressOrder)) best = &p;
    return best;
}

int InputSystem::capturingPointer(const GameObject* object) const {
    const Pointer* p = Capturing(object);
    // Ids start at 0 for the mouse, which leaves -1 free to mean no pointer.
    return p ? p->id : -1;
}

glm::vec2 InputSystem::capturePosition(const GameObject* object) const {
    const Pointer* p = Capturing(object);
    return p ? p->position : mousePosition();
}

bool InputSystem::GetPointer(int pointerId) const {
    const Pointer* p = Find(pointerId);
    return p && p->down;
}
bool InputSystem::GetPointerDown(int pointerId) const {
    const Pointer* p = Find(pointerId);
    return p && p->downFrame == frame();
}
bool InputSystem::GetPointerUp(int pointerId) const {
    const Pointer* p = Find(pointerId);
    return p && p->upFrame == frame();
}

bool InputSystem::GetKey(Key key) const { return keys_[static_cast<std::size_t>(key)].held; }
bool InputSystem::GetKeyDown(Key key) const {
    const KeyState& k = keys_[static_cast<std::size_t>(key)];
    // A key taken through UseKeyDown stays taken for the whole frame, even if a second KeyDown
    // arrives in it.
    return k.downFrame == frame() && k.usedFrame != frame();
}
bool InputSystem::UseKeyDown(Key key) {
    if (!GetKeyDown(key)) return false;
    keys_[static_cast<std::size_t>(key)].usedFrame = frame();
    return true;
}
bool InputSystem::GetKeyUp(Key key) const { return keys_[static_cast<std::size_t>(key)].upFrame == frame(); }

void InputSystem::Input(Scene& scene) {
    // Ignores other scenes, since the frame stamps and ray casts all belong to scene_.
    if (&scene != scene_) return;
    // Handlers may feed events; those wait in queue_ for the next frame.
    applying_.swap(queue_);
    for (const InputEvent& event : applying_) Apply(event);
    applying_.clear();
    // Runs after all events, so a drag handler sees the frame's final positions and a pointer
    // released in this frame sends none.
    SendDrags();
}

void InputSystem::Apply(const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::Kind::PointerDown: {
            Pointer& p = Slot(event.pointerId);
            // The release uses the old position and must come before Press overwrites the capture.
            // Two downs in a row for one pointer therefore give Down, Up, Down.
            if (p.down) Release(p, InputEvent{InputEvent::Kind::PointerUp, p.id, p.position, Key::Back});
            Press(p, event);
            break;
        }
        case InputEvent::Kind::PointerMove: {
            // A pointer that has not been seen before gets a slot from its first move, so hovering
            // is tracked without a press.
            Pointer& p = Slot(event.pointerId);
            p.position = event.position;
            Notify("PointerMove", event, nullptr);
            if (p.down && p.layerHolds && pointerLayer) pointerLayer->PointerMove(p.id, event.position);
            break;
        }
        case InputEvent::Kind::PointerUp: {
            Pointer& p = Slot(event.pointerId);
            p.position = event.position;
            if (p.down) {
                Release(p, event);
            } else {
                // No press was held, so upFrame is left alone and GetPointerUp does not report
                // this event.
                Notify("PointerUp", event, nullptr);
            }
            break;
        }
        case InputEvent::Kind::KeyDown: {
            KeyState& k = keys_[static_cast<std::size_t>(event.key)];
            k.held = true;
            // A repeated KeyDown while the key is held stamps the frame again, so GetKeyDown is
            // true in that frame too.
            k.downFrame = frame();
            Notify("KeyDown", event, nullptr);
            break;
        }
        case InputEvent::Kind::KeyUp: {
            KeyState& k = keys_[static_cast<std::size_t>(event.key)];
            k.held = false;
            k.upFrame = frame();
            Notify("KeyUp", event, nullptr);
            break;
        }
    }
}

// The pointer's state is complete before the layer, the observer or a hook is called, so each can
// already query this press.
void InputSystem::Press(Pointer& pointer, const InputEvent& event) {
    pointer.position = event.position;
    pointer.down = true;
    pointer.downFrame = frame();
    pointer.pressOrder = nextPressOrder_++;
    pointer.capture = ObjectHandle();
    pointer.layerHolds = false;
    if (pointerLayer && pointerLayer->PointerDown(pointer.id, event.position)) {
        pointer.layerHolds = true;
        Notify("PointerDownUI", event, nullptr);
        return;
    }
    GameObject* hit = HitObject(event.position);
    // Captured before the hook is sent, so that capturePosition finds this pointer inside
    // OnPointerDown.
    pointer.capture = ObjectHandle(hit);
    Notify("PointerDown", event, hit);
    Send(hit, Hook::Down);
}

void InputSystem::Release(Pointer& pointer, const InputEvent& event) {
    pointer.position = event.position;
    pointer.down = false;
    // Stamped before the hooks, so GetPointerUp is already true inside OnPointerUp.
    pointer.upFrame = frame();
    if (pointer.layerHolds) {
        // Cleared whether or not a layer is still set, so a layer taken away in mid-press leaves
        // no hold behind.
        pointer.layerHolds = false;
        Notify("PointerUp", event, nullptr);
        if (pointerLayer) pointerLayer->PointerUp(pointer.id, event.position);
        return;
    }
    // The capture lasts through OnPointerUp, so that capturePosition still finds this pointer.
    GameObject* target = pointer.capture.get();
    Notify("PointerUp", event, target);
    Send(target, Hook::Up);
    pointer.capture = ObjectHandle();
}

void InputSystem::SendDrags() {
    dragOrder_.clear();
    // The slot addresses stay valid while the hooks run, because events fed by handlers only join
    // queue_ and add no slot.
    for (Pointer& p : pointers_)
        if (p.down && p.downFrame != frame() && p.capture) dragOrder_.push_back(&p);
    // Slot order is not press order: the mouse in the first slot with press 5 must drag after a
    // touch in the second with press 4.
    std::sort(dragOrder_.begin(), dragOrder_.end(),
              [](const Pointer* a, const Pointer* b) { return a->pressOrder < b->pressOrder; });
    // The capture is looked up at each send, since an earlier handler may have changed what it
    // refers to.
    for (Pointer* p : dragOrder_) Send(p->capture.get(), Hook::Drag);
    dragOrder_.clear();
}

GameObject* InputSystem::HitObject(glm::vec2 screenPos) {
    Camera* camera = Camera::MainIn(*scene_);
    if (!camera) {
        // Each warning is given once per input system, or every press would repeat it.
        if (!warnedNoCamera_) platform::Log::Warning("Input: no main camera; presses reach no collider");
        warnedNoCamera_ = true;
        return nullptr;
    }
    PhysicsWorld* physics = PhysicsWorld::Of(*scene_);
    if (!physics) {
        if (!warnedNoPhysics_) platform::Log::Warning("Input: no physics world; presses reach no collider");
        warnedNoPhysics_ = true;
        return nullptr;
    }
    const Ray ray = camera->ScreenPointToRay(screenPos);
    RaycastHit hit;
    // The ray's length is the depth between the clip planes: near 1 and far 100 give 99.
    if (!physics->Raycast(ray, camera->farClipPlane - camera->nearClipPlane, hit) || !hit.collider) return nullptr;
    return &hit.collider->gameObject();
}

void InputSystem::Notify(std::string_view op, const InputEvent& event, const GameObject* target) {
    if (observer) observer->OnInput(op, event, target);
}

void InputSystem::Send(GameObject* object, Hook hook) {
    if (!object) return;
    // By index and re-checked after each call: a handler may add components or switch the object off.
    for (std::size_t i = 0; i < object->components().size(); ++i) {
        // Inactive ends the whole send, while a disabled component below is merely skipped.
        if (!object->activeInHierarchy()) return;
        Component* c = object->components()[i].get();
        if (!c->enabled()) continue;
        switch (hook) {
            case Hook::Down: c->OnPointerDown(); break;
            case Hook::Drag: c->OnPointerDrag(); break;
            case Hook::Up: c->OnPointerUp(); break;
        }
    }
}

}  // namespace engine
